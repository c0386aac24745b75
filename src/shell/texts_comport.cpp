#include "texttable_data.h"

namespace {
using enum TextSection;

// English, Turkish; the third column is empty throughout.
const TextRow kRows[] = {
    {"TComPortForm", stCaptions, "TComPortForm", "Select COM Port", "COM Port Seçimi"},
    {"TComPortForm", stCaptions, "btOK", "&OK", "&TAMAM"},
    // %s: what went wrong.
    {"TComPortForm", stStrings, "PORTS_UNREADABLE",
     "The list of ports cannot be read; the port setting is left as it was.\n%s",
     "Port listesi okunamadı; port ayarı değiştirilmedi.\n%s"},
};
}  // namespace

const std::span<const TextRow> kComPortTexts(kRows);
