/*
 * Keeps amounts as whole kuruş and converts them to and from text, whole lira and stored doubles.
 * Parse reads the whole part and up to two decimals digit by digit, so no floating-point rounding
 * enters. FromLira, Parse and FromStoredReal refuse magnitudes that go past kLimit, keeping the
 * double round trip exact. plus and minus check for overflow before adding, and toGroupedText
 * formats the magnitude.
 */
#include "money.h"

#include <cmath>
#include <limits>

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// Amounts beyond this many kuruş are no money this program handles; it keeps
// every amount exact in a double (below 2^53) for the REAL columns.
constexpr qint64 kLimit = (qint64(1) << 53) - 1;
}  // namespace

std::optional<TMoney> TMoney::FromLira(qint64 lira) {
    // kLimit / 100 is 90071992547409, so the largest accepted lira gives 9007199254740900 kuruş.
    if (lira > kLimit / 100 || lira < -(kLimit / 100)) return std::nullopt;
    return TMoney(lira * 100);
}

std::optional<TMoney> TMoney::Parse(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i) {
        whole = whole * 10 + (t.at(i).unicode() - '0');
        // Checked after each digit, so whole * 10 and the later whole * 100 stay within qint64.
        if (whole > kLimit / 100) return std::nullopt;
        ++wholeDigits;
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('.') || t.at(i) == QLatin1Char(','))) {
        ++i;
        for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i) {
            if (++fractionDigits > 2) return std::nullopt;
            fraction = fraction * 10 + (t.at(i).unicode() - '0');
        }
        // A single decimal means tenths: "0,5" gives fraction 5, scaled to 50 kuruş.
        if (fractionDigits == 1) fraction *= 10;
    }
    // Rejects trailing characters and a lone sign or separator such as "-" or ".", while "5." is
    // 500 kuruş.
    if (i != t.size() || (wholeDigits == 0 && fractionDigits == 0)) return std::nullopt;
    const qint64 kurus = whole * 100 + fraction;
    return TMoney(negative ? -kurus : kurus);
}

std::optional<TMoney> TMoney::FromStoredReal(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double scaled = value * 100.0;
    if (std::fabs(scaled) > double(kLimit)) return std::nullopt;
    const double nearest = std::nearbyint(scaled);
    // A value written from two decimals lands within a rounding error of a
    // whole number of kuruş; anything further off holds fractions of a kuruş.
    if (std::fabs(scaled - nearest) > 1e-6 * std::max(1.0, std::fabs(scaled))) return std::nullopt;
    return TMoney(qint64(nearest));
}

double TMoney::toStoredReal() const {
    // The decimal text read as a double is the nearest double to the amount.
    return toPlainText().toDouble();
}

std::optional<TMoney> TMoney::plus(TMoney other) const {
    const qint64 a = kurus_, b = other.kurus_;
    // Tested before adding, so a + b never overflows and stays within ±kLimit.
    if ((b > 0 && a > kLimit - b) || (b < 0 && a < -kLimit - b)) return std::nullopt;
    return TMoney(a + b);
}

std::optional<TMoney> TMoney::minus(TMoney other) const {
    // Negating kMin itself would overflow.
    if (other.kurus_ == kMin) return std::nullopt;
    return plus(TMoney(-other.kurus_));
}

QString TMoney::toPlainText() const {
    return toGroupedText(QString());
}

QString TMoney::toGroupedText(const QString& groupSeparator) const {
    // Avoids negating kMin: -5 gives -(-4) + 1 = 5.
    const quint64 magnitude = kurus_ < 0 ? quint64(-(kurus_ + 1)) + 1 : quint64(kurus_);
    QString whole = QString::number(magnitude / 100);
    // From the right every three digits: "1234567" with "," becomes "1,234,567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, groupSeparator);
    const QString cents = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (kurus_ < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char('.') + cents;
}

std::optional<qint64> UnitsFor(TMoney amount, qint64 multiplier) {
    // The limit keeps multiplier * 100 from overflowing.
    if (multiplier < 1 || amount.isNegative() || multiplier > kMax / 100) return std::nullopt;
    const qint64 unitPrice = multiplier * 100;
    // Amount 50000 at multiplier 5: price 500, 100 units; 50050 gives nothing.
    if (amount.kurus() % unitPrice != 0) return std::nullopt;
    return amount.kurus() / unitPrice;
}
