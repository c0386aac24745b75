#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    {"TComPortForm", stCaptions, "TComPortForm", "Select COM Port", "COM Port Seçimi"},
};
}  // namespace

const std::span<const TextRow> kComPortTexts(kRows);
