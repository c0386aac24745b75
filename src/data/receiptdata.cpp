/*
 * Holds the run's single receipt record, fills it from a stored operation row and hands its fields
 * out by name to the receipt documents. FillReceiptFromRow clears the record, copies the row's
 * texts, then builds the counter, kWh, date and payment sentence differently for a refund and for
 * a load. fr_uds_MakbuzGetValue only reads what the last fill left. KwhFor, KwhText and ShortPrice
 * turn the figures into the text forms the receipt prints.
 */
#include "receiptdata.h"

#include <QLocale>

#include "database.h"
#include "localclock.h"
#include "sayi2str.h"

// A function-local static, built on the first call and shared by every caller, so each fill
// overwrites what the feed serves.
MakbuzData& Makbuz() {
    static MakbuzData data;
    return data;
}

void fr_uds_MakbuzGetValue(const QString& VarName, QVariant& Value) {
    const MakbuzData& m = Makbuz();
    struct Field {
        const char* name;
        const QString MakbuzData::*text;
    };
    // Built once and scanned in order with a case-insensitive compare. The name "ODEME" reads the
    // member Odeme.
    static const Field kFields[] = {
        {"SITE_ISMI", &MakbuzData::SITE_ISMI},
        {"TAHSIL_EDILEN_PARA", &MakbuzData::TAHSIL_EDILEN_PARA},
        {"KONTOR", &MakbuzData::KONTOR},
        {"UnitePrice", &MakbuzData::UnitePrice},
        {"KWH", &MakbuzData::KWH},
        {"ABONE_ISMI", &MakbuzData::ABONE_ISMI},
        {"APARTMAN", &MakbuzData::APARTMAN},
        {"KAT", &MakbuzData::KAT},
        {"DAIRE", &MakbuzData::DAIRE},
        {"ADRES", &MakbuzData::ADRES},
        {"TEL1", &MakbuzData::TEL1},
        {"TEL2", &MakbuzData::TEL2},
        {"SAYAC_SERINO", &MakbuzData::SAYAC_SERINO},
        {"YUKLENME_TARIHI", &MakbuzData::YUKLENME_TARIHI},
        {"FATURA_NO", &MakbuzData::FATURA_NO},
        {"ODEME", &MakbuzData::Odeme},
        {"BAKIYE", &MakbuzData::BAKIYE},
    };
    for (const Field& f : kFields) {
        if (VarName.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            Value = m.*f.text;
            return;
        }
    }
    // Carpan is an integer, so it cannot sit among the QString member pointers, and Value then
    // holds an int.
    if (VarName.compare(QLatin1String("CARPAN"), Qt::CaseInsensitive) == 0) {
        Value = m.Carpan;
        return;
    }
    Value = QStringLiteral("HATA");
}

double KwhFor(qint64 amount, qint64 multiplier, double price) {
    // The negated test also rejects a NaN price.
    if (!(price > 0) || amount == 0 || multiplier == 0) return 0;
    // For example, amount 100, multiplier 2 and price 0.5 give 100 * 2 * 0.5 = 100 kWh.
    return double(amount) * (1.0 / price) * (1.0 / double(multiplier));
}

QString KwhText(double kwh) {
    // The negated test also rejects NaN. For 12.34 the width of 5 gives " 12.3 kWh".
    if (!(kwh > 0 && kwh < 100000000)) return {};
    return QString::asprintf("%5.1f kWh", kwh);
}

QString ShortPrice(double price) {
    // The C locale always gives a dot, whatever the user's locale. With 15 significant digits in
    // 'g' form, 0.25 stays "0.25" and 1.0 becomes "1".
    return QLocale::c().toString(price, 'g', 15);
}

namespace {
// "%s" placeholders filled in order.
QString FormatReceiptText(const QString& format, const QStringList& args) {
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size() &&
            format.at(i + 1) == QLatin1Char('s')) {
            // args.value gives an empty string when the placeholders outnumber the arguments, and
            // extra arguments are ignored. A lone '%' or any other "%x" is copied unchanged.
            out += args.value(next++);
            ++i;
        } else {
            out += format.at(i);
        }
    }
    return out;
}
}  // namespace

QString ReceiptBalanceText(std::optional<TMoney> deducted) {
    return deducted && !deducted->isZero() ? deducted->toPlainText() : QString();
}

void FillReceiptFromRow(MakbuzData& m, const IslemRow& row, bool refund, qint64 carpan, int islemId,
                        const TReceiptTexts& texts, std::optional<TMoney> deducted) {
    // Clears the record so that fields a branch does not set stay empty instead of keeping the
    // previous operation's, for example BAKIYE on a refund.
    m = MakbuzData{};
    m.SITE_ISMI = row.SITE_ADI;
    m.UnitePrice = ShortPrice(row.T0);
    m.ABONE_ISMI = row.ISIM;
    m.APARTMAN = row.APARTMAN;
    m.KAT = row.KAT;
    m.DAIRE = row.DAIRE_NO;
    m.ADRES = row.ADRES;
    m.TEL1 = row.TEL1;
    m.TEL2 = row.TEL2;
    m.SAYAC_SERINO = row.SAYAC_NO;
    m.FATURA_NO = QString::number(islemId);
    m.Odeme = row.PESIN_ODEME ? texts.cash : texts.card;
    m.Carpan = qint32(carpan);
    if (refund) {
        // For example, RKONTOR 5 with carpan 20 is 100 returned, and KwhFor(100, 20, T0) then
        // gives 5 / T0 kWh.
        const qint64 returned = qint64(row.RKONTOR) * carpan;
        m.KONTOR = QString::number(row.RKONTOR);
        const QString kwh = KwhText(KwhFor(returned, carpan, row.T0));
        // A refund shows "0 kWh" where the kWh figure is empty. A load leaves the cell empty.
        m.KWH = kwh.isEmpty() ? QStringLiteral("0 kWh") : kwh;
        m.YUKLENME_TARIHI = DateTimeText(row.YUKLENME_TS, false);
        // The placeholders take, in order, the date, the kWh, the amount in figures and the same
        // amount in words.
        m.TAHSIL_EDILEN_PARA = FormatReceiptText(
            texts.returned,
            {m.YUKLENME_TARIHI, m.KWH, QString::number(returned), Sayi2Str(returned)});
    } else {
        // The sentence and the kWh use TKONTOR as the amount paid, while the KONTOR cell shows
        // row.KONTOR.
        const qint64 paid = row.TKONTOR;
        m.KONTOR = QString::number(row.KONTOR);
        m.KWH = KwhText(KwhFor(paid, carpan, row.T0));
        m.YUKLENME_TARIHI = DateTimeText(row.YUKLENME_TS, true);
        m.TAHSIL_EDILEN_PARA = FormatReceiptText(
            texts.collected, {m.YUKLENME_TARIHI, m.KWH, QString::number(paid), Sayi2Str(paid)});
        // Only a load carries a balance. It stays empty when none or zero was deducted.
        m.BAKIYE = ReceiptBalanceText(deducted);
    }
}
