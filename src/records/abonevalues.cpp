#include "abonevalues.h"

namespace {
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds a digit to a magnitude that must stay within `max`; false once above.
bool addDigit(qint64& magnitude, QChar digit, qint64 max) {
    magnitude = magnitude * 10 + (digit.unicode() - '0');
    return magnitude <= max;
}
}  // namespace

std::optional<qint64> ReadCarpan(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qint64 v = 0;
    for (QChar c : t)
        if (!isDigit(c) || !addDigit(v, c, kMaxCarpan)) return std::nullopt;
    if (v < kMinCarpan) return std::nullopt;
    return v;
}

std::optional<qint64> ReadBakiyeKurus(const QString& typed) {
    const QString t = typed.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 kurus = 0;
    int digits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i, ++digits)
        if (!addDigit(kurus, t[i], kMaxBakiyeKurus / 100)) return std::nullopt;
    kurus *= 100;
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        ++i;
        qint64 place = 10;
        for (; i < t.size() && isDigit(t[i]); ++i, ++digits) {
            if (place == 0) return std::nullopt;  // a third decimal
            kurus += place * (t[i].unicode() - '0');
            place /= 10;
        }
    }
    if (i != t.size() || digits == 0 || kurus > kMaxBakiyeKurus) return std::nullopt;
    // Balances are whole lira, as the sums paid are: a load could leave no
    // whole number of units after a balance with kuruş.
    if (kurus % 100 != 0) return std::nullopt;
    return negative ? -kurus : kurus;
}

QString KurusText(qint64 kurus) {
    const qint64 magnitude = kurus < 0 ? -kurus : kurus;
    return QStringLiteral("%1%2.%3")
        .arg(kurus < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

qsizetype CharacterCount(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    return n;
}
