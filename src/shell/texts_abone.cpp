#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    {"TAboneForm", stCaptions, "TAboneForm", "Define new customer", "Yeni Abone Tanımlama Formu"},
};
}  // namespace

const std::span<const TextRow> kAboneTexts(kRows);
