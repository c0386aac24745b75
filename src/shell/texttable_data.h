#pragma once

#include <span>

#include "texttable.h"

// The built-in text rows, one table per group of windows (texts_*.cpp).
// Adding a window's texts means adding rows to one of them.
extern const std::span<const TextRow> kMainFormTexts;  // main window, dialog words, navigator
extern const std::span<const TextRow> kRecordsTexts;   // login, operators
extern const std::span<const TextRow> kCardsTexts;     // card reading and loading forms
extern const std::span<const TextRow> kAboneTexts;     // subscriber registry
extern const std::span<const TextRow> kIslemlerTexts;  // operations list and its report
extern const std::span<const TextRow> kComPortTexts;   // port selection
