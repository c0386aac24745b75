#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

#include "money.h"

// The receipt record: filled by a load or a refund, read by both receipt
// documents through fr_uds_MakbuzGetValue. Every field is overwritten by the
// next operation.
struct MakbuzData {
    QString SITE_ISMI;
    QString TAHSIL_EDILEN_PARA;  // the payment sentence
    QString KONTOR;
    QString KWH;
    QString UnitePrice;
    QString ABONE_ISMI;
    QString APARTMAN;
    QString KAT;
    QString DAIRE;
    QString ADRES;
    QString TEL1;
    QString TEL2;
    QString SAYAC_SERINO;
    QString YUKLENME_TARIHI;
    QString FATURA_NO;
    QString Odeme;
    qint32 Carpan = 0;
    // The past balance a load deducted from the sum paid, "20.00"; empty when
    // none was (the receipt then has no cell for it).
    QString BAKIYE;
};

// The kWh that `amount` lira buy at `multiplier` lira per unit and `price`
// per kWh; 0 unless the price is above 0 and neither figure is 0.
double KwhFor(qint64 amount, qint64 multiplier, double price);
// "%5.1f kWh" of that figure, or empty unless it is above 0 and below 10^8.
QString KwhText(double kwh);
// A price in its shortest decimal form: 0.25, 1.
QString ShortPrice(double price);

// The texts of a receipt in the active language (the loading form's
// IDS_6, IDS_17, IDS_7, IDS_8).
struct TReceiptTexts {
    QString collected;  // " %s tarihinde, %s karşılığı, %s (%s) TL tahsil edilmiştir."
    QString returned;   // "... TL iade edilmiştir."
    QString cash;       // "Peşin"
    QString card;       // "Kredi Kartı"
};

struct IslemRow;
// The receipt record of a stored operation row, for a receipt made again
// later or after a settlement: a load's or a refund's, with `carpan` the
// multiplier the operation used and `islemId` its number.
// `deducted`: the past balance the load deducted, when it did.
void FillReceiptFromRow(MakbuzData& m, const IslemRow& row, bool refund, qint64 carpan, int islemId,
                        const TReceiptTexts& texts, std::optional<TMoney> deducted = std::nullopt);
// A deducted balance as the receipt shows it: "20.00", "-5.50"; empty for
// none or zero.
QString ReceiptBalanceText(std::optional<TMoney> deducted);

// The one record of the run; starts empty.
MakbuzData& Makbuz();

// The receipts' data feed "fr_uds_Makbuz": sets Value to the field asked for by
// VarName (any case), the integer Carpan for "CARPAN", else the text "HATA".
void fr_uds_MakbuzGetValue(const QString& VarName, QVariant& Value);
