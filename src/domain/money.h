#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// An amount of money in kuruş (hundredths of a lira), exact. There is no
// constructor from a floating-point number: amounts come from text, read
// digit by digit, from whole lira or from kuruş. Sums that would overflow
// are refused, never wrapped.
class TMoney {
  public:
    constexpr TMoney() = default;
    static constexpr TMoney FromKurus(qint64 kurus) { return TMoney(kurus); }
    // Whole lira; nothing when the amount does not fit.
    static std::optional<TMoney> FromLira(qint64 lira);
    // "123", "-12.5", "0,75", "1234.50": an optional sign, digits, at most two
    // decimals after "." or ","; blanks around it are allowed. Nothing for any
    // other text (an empty one, a third decimal, a group separator, garbage).
    static std::optional<TMoney> Parse(const QString& text);
    // A stored REAL column: the value must be a whole number of kuruş (as a
    // value written from text with at most two decimals is); nothing when it is
    // not, or is not finite, or does not fit.
    static std::optional<TMoney> FromStoredReal(double value);

    constexpr qint64 kurus() const { return kurus_; }
    constexpr bool isZero() const { return kurus_ == 0; }
    constexpr bool isNegative() const { return kurus_ < 0; }
    constexpr bool isWholeLira() const { return kurus_ % 100 == 0; }
    // The whole lira of a whole amount (the caller checks isWholeLira()).
    constexpr qint64 wholeLira() const { return kurus_ / 100; }
    // For storing in a REAL column: the nearest double to the exact amount,
    // which FromStoredReal reads back to the same kuruş.
    double toStoredReal() const;

    // Exact; nothing on overflow.
    std::optional<TMoney> plus(TMoney other) const;
    std::optional<TMoney> minus(TMoney other) const;

    // "1234.50", "-0.75": "." and two decimals, no group separator.
    QString toPlainText() const;
    // "#,##0.00" with `groupSeparator` between groups of thousands.
    QString toGroupedText(const QString& groupSeparator) const;

    friend constexpr bool operator==(TMoney a, TMoney b) { return a.kurus_ == b.kurus_; }
    friend constexpr auto operator<=>(TMoney a, TMoney b) { return a.kurus_ <=> b.kurus_; }

  private:
    constexpr explicit TMoney(qint64 kurus) : kurus_(kurus) {}
    qint64 kurus_ = 0;
};

// How many credit units `amount` buys at `multiplier` whole lira per unit:
// nothing unless the amount is a whole, non-negative multiple of the price of
// one unit (the multiplier at least 1).
std::optional<qint64> UnitsFor(TMoney amount, qint64 multiplier);
