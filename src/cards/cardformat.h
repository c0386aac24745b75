#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

#include "cardtypes.h"
#include "localclock.h"
#include "receiptdata.h"

// The reading and formatting rules that the loading form and its card
// commands share.

// The nearest whole number, a half going to the even neighbour.
qint64 AsWholeNumber(double v);
// A price row's text: "," read as ".", 655.35 (the card's "tariff unused")
// when it is not a number.
double ReadPrice(const QString& text);
// A number typed into a row: "," read as "."; nothing when it is not one.
std::optional<double> ReadNumber(const QString& text);
// A whole decimal number (digits, optionally signed) or nothing.
std::optional<qint64> ReadDecimalInteger(const QString& text);
// v as "#,##0.00": the user's thousands separator, "." and two decimals.
QString Money(double v);
// A stored field as the receipts show it: empty when null.
QString FieldText(const QVariant& v);

// A card text as the reading view shows it: blanks and control characters
// removed at both ends.
QString TrimCardText(const QString& text);

// The rows of the card reading view for one card, in display order.
struct TCardRowTexts {
    QString Kontor, FaturaNo, T0, T1, T2, T3, T4, TahsilatYeri;
    bool CokluTarife = false;
    QString DusukAlarm, TarifeYapisi, YuklenmeTarihi;
};
TCardRowTexts CardRowTexts(const TRFIDPARAM& card);
