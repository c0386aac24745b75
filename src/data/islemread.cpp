/*
 * Reads one stored operation row by ISLEM_ID into a TStoredIslem, and from its credits derives
 * whether it was a refund and which multiplier it used. ReadIslem copies each column by name;
 * BAKIYE and CARPAN stay raw QVariants, so a null remains distinguishable from zero.
 */
#include "islemread.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

bool TStoredIslem::isRefund() const {
    // RKONTOR above 0, a negative TKONTOR, or KONTOR and TKONTOR both 0 marks a refund.
    return row.RKONTOR > 0 || row.TKONTOR < 0 || (row.KONTOR == 0 && row.TKONTOR == 0);
}

qint64 TStoredIslem::multiplier() const {
    // A stored CARPAN of at least 1 wins, rounded to the nearest integer; a null or smaller value
    // falls back to the credits.
    if (!carpan.isNull() && carpan.toDouble() >= 1) return std::llround(carpan.toDouble());
    if (isRefund()) {
        // A refund's multiplier is -TKONTOR over RKONTOR only when it divides exactly: -300 and
        // 100 give 3, while -250 and 100 give 1.
        if (row.RKONTOR > 0 && -row.TKONTOR % row.RKONTOR == 0 && row.TKONTOR < 0)
            return -row.TKONTOR / row.RKONTOR;
        return 1;
    }
    // A load's multiplier is TKONTOR over KONTOR when it divides and TKONTOR is at least KONTOR:
    // 500 and 100 give 5, while 250 and 100 give 1.
    if (row.KONTOR > 0 && row.TKONTOR % row.KONTOR == 0 && row.TKONTOR >= row.KONTOR)
        return row.TKONTOR / row.KONTOR;
    return 1;
}

std::optional<TStoredIslem> ReadIslem(TDbConnection& con, int islemId) {
    QSqlQuery q(con.database());
    q.prepare(QStringLiteral("SELECT * FROM ISLEMLER WHERE ISLEM_ID = ?"));
    q.addBindValue(islemId);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("Operation %1 cannot be read: %2")
                                .arg(islemId)
                                .arg(q.lastError().text()),
                            q.lastError());
    // No row with this number is not an error; the caller gets nullopt.
    if (!q.next()) return std::nullopt;
    auto v = [&q](const char* name) { return q.value(QLatin1String(name)); };
    TStoredIslem s;
    s.id = islemId;
    IslemRow& r = s.row;
    r.ISIM = v("ISIM").toString();
    r.ADRES = v("ADRES").toString();
    r.TEL1 = v("TEL1").toString();
    r.TEL2 = v("TEL2").toString();
    r.SAYAC_NO = v("SAYAC_NO").toString();
    r.APARTMAN = v("APARTMAN").toString();
    r.KAT = v("KAT").toString();
    r.DAIRE_NO = v("DAIRE_NO").toString();
    r.KONTOR = v("KONTOR").toInt();
    r.RKONTOR = v("RKONTOR").toInt();
    r.TKONTOR = v("TKONTOR").toInt();
    r.FATURA_NO = v("FATURA_NO").toString();
    r.T0 = v("T0").toDouble();
    r.T1 = v("T1").toDouble();
    r.T2 = v("T2").toDouble();
    r.T3 = v("T3").toDouble();
    r.T4 = v("T4").toDouble();
    r.TAHSILAT_YERI = v("TAHSILAT_YERI").toString();
    r.COKLU_TARIFE = v("COKLU_TARIFE").toBool();
    r.DUSUK_ALARM = quint8(v("DUSUK_ALARM").toUInt());
    r.TARIFE_YAPISI = quint8(v("TARIFE_YAPISI").toUInt());
    r.KART_SERINO = v("KART_SERINO").toString();
    r.CIHAZ_ID = quint8(v("CIHAZ_ID").toUInt());
    r.YUKLENME_TS = IslemTimestampFromText(v("YUKLENME_TS").toString());
    r.SITE_ADI = v("SITE_ADI").toString();
    r.PESIN_ODEME = v("PESIN_ODEME").toBool();
    r.OPERATOR = v("OPERATOR").toString();
    r.KWH = v("KWH").toDouble();
    s.bakiye = v("BAKIYE");
    s.carpan = v("CARPAN");
    return s;
}
