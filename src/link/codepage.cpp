/*
 * Converts between text and single-byte Windows-1254 using one 256-entry decode table, built from
 * toUnicode on first use. Decoding indexes the table directly. Encoding searches the table's upper
 * half for the character, so only characters the table yields encode to a byte above 0x7F.
 */
#include "codepage.h"

#include <array>

namespace {
// Windows-1254 bytes 0x80-0x9F; 0 marks the five undefined ones.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};

char16_t toUnicode(unsigned char b) {
    // A zero entry falls back to the byte's own value, which keeps those five bytes reversible.
    if (b >= 0x80 && b <= 0x9F) return kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b);
    switch (b) {
        case 0xD0:
            return 0x011E;  // Ğ
        case 0xDD:
            return 0x0130;  // İ
        case 0xDE:
            return 0x015E;  // Ş
        case 0xF0:
            return 0x011F;  // ğ
        case 0xFD:
            return 0x0131;  // ı
        case 0xFE:
            return 0x015F;  // ş
        default:
            return char16_t(b);
    }
}

const std::array<char16_t, 256>& decodeTable() {
    static const auto table = [] {
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = toUnicode(static_cast<unsigned char>(i));
        return t;
    }();
    return table;
}
}  // namespace

QByteArray ToCp1254(const QString& text) {
    const auto& table = decodeTable();
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // A character the table cannot produce becomes '?'. An example is U+00D0, whose byte
        // decodes to a Turkish letter instead.
        char byte = '?';
        if (u < 0x80) {
            byte = char(u);
        } else {
            // Searches the 128 upper entries linearly for each non-ASCII character and stops at
            // the first match.
            for (int i = 0x80; i < 256; ++i) {
                if (table[i] == u) {
                    byte = char(i);
                    break;
                }
            }
        }
        out.append(byte);
    }
    return out;
}

QString FromCp1254(const QByteArray& bytes) {
    const auto& table = decodeTable();
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
    return out;
}
