#pragma once

#include <QString>
#include <optional>

// The values a clerk types into the subscriber registry: what each field
// takes, read exactly. A value outside these is refused, never rounded,
// clamped or cut.

// The multiplier (CARPAN) is the price of one credit unit in whole lira. A
// load is at most 300000 TL, so a larger multiplier could never buy a unit.
inline constexpr qint64 kMinCarpan = 1;
inline constexpr qint64 kMaxCarpan = 300000;

// The past balance (BAKIYE) in kuruş: a debt (positive) or a credit in the
// subscriber's favour (negative) of at most the largest load, 300000.00 TL.
// A larger debt would stop every load; the bound keeps both sides alike.
inline constexpr qint64 kMaxBakiyeKurus = 300000'00;

// The name is copied into every operation row, and a server indexes those
// names in entries of at most 2704 bytes: 500 characters take at most 2000
// bytes in UTF-8, which leaves room for the entry's other columns.
inline constexpr qsizetype kMaxIsimLength = 500;

// A whole number from kMinCarpan to kMaxCarpan, decimal digits only, blanks
// around allowed. "1.5", "2.0", "-1", "" and "1e3" are none.
std::optional<qint64> ReadCarpan(const QString& typed);

// A whole amount of lira, in kuruş, read digit by digit: an optional sign,
// the lira digits, then optionally "." or "," and at most two kuruş digits,
// which must be zeros (balances are whole lira, as the sums paid are); blanks
// around allowed. At most kMaxBakiyeKurus either way. "1.000" (three
// decimals, a thousand to a Turkish eye) is refused rather than read as one
// lira.
std::optional<qint64> ReadBakiyeKurus(const QString& typed);

// An amount in kuruş with "." and both kuruş digits: "-300000.00".
QString KurusText(qint64 kurus);

// Characters (code points) in a text, as the clerk counts them.
qsizetype CharacterCount(const QString& text);
