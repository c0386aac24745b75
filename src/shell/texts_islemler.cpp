#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    {"TIslemlerForm", stCaptions, "TIslemlerForm", "Operations", "İşlemler"},
    {"TIslemlerForm", stStrings, "CUSTOMER_NAME", "Customer Name:", "Abone İsmi:"},
};
}  // namespace

const std::span<const TextRow> kIslemlerTexts(kRows);
