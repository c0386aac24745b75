/*
 * Reads the numbers a clerk types into the loading form's rows and formats money and card contents
 * for display. Typed text goes through ReadNumber, which takes a comma as the decimal point and
 * parses in the C locale, and ReadPrice falls back to the unused-tariff value when that fails.
 * ReadDecimalInteger accepts only plain signed digit strings. CardRowTexts turns a card record
 * into the reading view's row texts, using TrimCardText for the card's texts and ShortPrice for
 * its prices.
 */
#include "cardformat.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

qint64 AsWholeNumber(double v) {
    // NaN and infinities give 0.
    if (!std::isfinite(v)) return 0;
    // Banker's rounding: std::nearbyint under the default rounding mode.
    const double r = std::nearbyint(v);
    // Clamps near the qint64 bounds so the cast below never overflows.
    if (r >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (r <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(r);
}

std::optional<double> ReadNumber(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double ReadPrice(const QString& text) {
    return ReadNumber(text).value_or(655.35);
}

std::optional<qint64> ReadDecimalInteger(const QString& text) {
    // At most 18 digits always fits in qint64, so toLongLong cannot overflow. Text such as "1.0"
    // or "1e3" is refused, while " 42 " passes after trimming.
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString Money(double v) {
    // The absolute value in the C locale, so the decimal point is always "."; grouping and the
    // sign are added by hand below. Example: -1234567.891 gives "1234567.89", then "1,234,567.89"
    // with a "," separator, then "-1,234,567.89".
    const QString digits = QLocale::c().toString(std::fabs(v), 'f', 2);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(dot);
    const QString group = QLocale::system().groupSeparator();
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, group);
    // No minus sign when the value rounds to zero, e.g. -0.004 shows as "0.00".
    const bool negative = v < 0 && digits != QLatin1String("0.00");
    return (negative ? QStringLiteral("-") : QString()) + whole + digits.mid(dot);
}

QString FieldText(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

QString TrimCardText(const QString& text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20) ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

TCardRowTexts CardRowTexts(const TRFIDPARAM& card) {
    TCardRowTexts r;
    r.Kontor = QString::number(card.Kontor);
    // The invoice is cut to 5 characters after trimming.
    r.FaturaNo = TrimCardText(card.FaturaNo).left(5);
    r.T0 = ShortPrice(card.T0);
    r.T1 = ShortPrice(card.T1);
    r.T2 = ShortPrice(card.T2);
    r.T3 = ShortPrice(card.T3);
    r.T4 = ShortPrice(card.T4);
    r.TahsilatYeri = TrimCardText(card.TahsilatYeri);
    r.CokluTarife = card.CokluTarifeAktif;
    r.DusukAlarm = QString::number(card.DusukAlarm);
    // The tariff-structure row shows the card's TekTarife field.
    r.TarifeYapisi = QString::number(card.TekTarife);
    r.YuklenmeTarihi = DateTimeText(card.TarihSaat, true);
    return r;
}
