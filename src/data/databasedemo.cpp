/*
 * Fills a site with demo data in one transaction: a demo operator, the ten kAboneler through the
 * stored query spAboneEkle, and twenty operations through spIslemEkle, with every field derived
 * from the loop index. The path overload wraps the file as a site. check turns a failed step into
 * a DatabaseError, and the catch rolls everything back, so a failed fill leaves none of its rows.
 */
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cmath>

#include "database.h"
#include "databaseschema.h"
#include "databaseusers.h"
#include "password.h"
#include "sqldialect.h"

namespace {

// One subscriber in spAboneEkle's order: eight texts in UTF-8, then bakiye and carpan as numbers.
struct DemoAbone {
    const char* isim;
    const char* adres;
    const char* tel1;
    const char* tel2;
    const char* sayacNo;
    const char* apartman;
    const char* kat;
    const char* daire;
    double bakiye;
    double carpan;
};

// carpan is 1 except in one entry, where it is 2; the operations loop divides loads by it.
const DemoAbone kAboneler[] = {
    {"Ayşe Yılmaz", "Gül Bahçesi Sitesi A Blok\nAtatürk Bulvarı No: 112\nÇankaya / Ankara",
     "(0312) 555 12 34", "(0532) 412 45 67", "10482731", "A Blok", "1", "2", 0, 1},
    {"Mehmet Öztürk", "Gül Bahçesi Sitesi A Blok\nAtatürk Bulvarı No: 112\nÇankaya / Ankara",
     "(0312) 555 12 35", "", "10482744", "A Blok", "2", "5", 0, 1},
    {"Fatma Çelik", "Gül Bahçesi Sitesi A Blok\nAtatürk Bulvarı No: 112\nÇankaya / Ankara",
     "(0312) 555 20 11", "(0505) 318 22 90", "10482758", "A Blok", "3", "9", 0, 1},
    {"Ali Şahin", "Gül Bahçesi Sitesi B Blok\nAtatürk Bulvarı No: 114\nÇankaya / Ankara",
     "(0312) 555 31 47", "", "10483016", "B Blok", "Zemin", "1", 25, 1},
    {"Zeynep Doğan", "Gül Bahçesi Sitesi B Blok\nAtatürk Bulvarı No: 114\nÇankaya / Ankara",
     "(0312) 555 31 52", "(0544) 761 03 28", "10483023", "B Blok", "1", "4", 0, 1},
    {"Mustafa Kılıç", "Gül Bahçesi Sitesi B Blok\nAtatürk Bulvarı No: 114\nÇankaya / Ankara",
     "(0312) 555 40 08", "", "10483037", "B Blok", "4", "15", 0, 1},
    {"Emine Aydın", "Gül Bahçesi Sitesi C Blok\nAtatürk Bulvarı No: 116\nÇankaya / Ankara",
     "(0312) 555 47 63", "(0533) 209 84 15", "00483920", "C Blok", "2", "6", 0, 1},
    {"Hüseyin Gönül", "Gül Bahçesi Sitesi C Blok\nAtatürk Bulvarı No: 116\nÇankaya / Ankara",
     "(0312) 555 52 19", "", "10484102", "C Blok", "5", "18", 0, 1},
    {"İbrahim Koç", "Gül Bahçesi Sitesi Çarşı\nAtatürk Bulvarı No: 118\nÇankaya / Ankara",
     "(0312) 555 60 70", "(0312) 555 60 71", "10484119", "Çarşı", "Zemin", "D-1", 0, 2},
    {"Gülşen Ünal", "Gül Bahçesi Sitesi C Blok\nAtatürk Bulvarı No: 116\nÇankaya / Ankara",
     "(0312) 555 68 24", "(0535) 670 11 93", "10484126", "C Blok", "3", "11", 0, 1},
};

// TKONTOR of the non-refund operations, taken as kLoads[i % 6]: i = 0..5 take 100 through 500, and
// i = 6 starts over at 100.
const int kLoads[] = {100, 150, 200, 250, 300, 500};

// Throws only on failure, carrying `what` and the driver's error text.
void check(bool ok, const QString& what, const QSqlError& err) {
    if (!ok) throw DatabaseError(QStringLiteral("%1: %2").arg(what, err.text()), err);
}

}  // namespace

void FillDemo(const QString& path, const QDateTime& now) {
    FillDemo(TDatabaseSite::File(path), now);
}

void FillDemo(const TDatabaseSite& site, const QDateTime& now) {
    TDbConnection con(QStringLiteral("orvexa-demo-") + QUuid::createUuid().toString(), site);
    QSqlDatabase db = con.database();
    // Begun before the try, so failing to begin throws without rolling back a transaction that
    // never started.
    check(db.transaction(), QStringLiteral("Filling the demo site failed"), db.lastError());
    try {
        // The demo's documented operator keeps its short password: a demo
        // site is for trying the program, not for a site's money.
        {
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES (?, ?, 1)"));
            q.addBindValue(QStringLiteral("Demo"));
            q.addBindValue(HashPassword(QStringLiteral("demo")));
            check(q.exec(), QStringLiteral("Filling the demo site failed"), q.lastError());
        }

        TQueryDataSet aboneEkle(con);
        aboneEkle.setStoredQuery(QStringLiteral("spAboneEkle"));
        for (const DemoAbone& a : kAboneler) {
            aboneEkle.clearParameters();
            for (const char* text :
                 {a.isim, a.adres, a.tel1, a.tel2, a.sayacNo, a.apartman, a.kat, a.daire})
                aboneEkle.addParameter(QString::fromUtf8(text));
            aboneEkle.addParameter(a.bakiye);
            aboneEkle.addParameter(a.carpan);
            aboneEkle.execSQL();
        }

        // About twenty operations over the last two months, oldest first, so
        // that operation numbers follow time; number 15 is a refund.
        TQueryDataSet islemEkle(con);
        islemEkle.setStoredQuery(QStringLiteral("spIslemEkle"));
        const QDate today = now.date();
        for (int i = 0; i < 20; ++i) {
            // (i * 3) % 10 visits all ten subscribers for i = 0..9 (0, 3, 6, 9, 2, 5, 8, 1, 4, 7)
            // and again for i = 10..19, giving each exactly two operations.
            const DemoAbone& a = kAboneler[(i * 3) % 10];
            const int carpan = int(a.carpan);
            // i = 14 is the fifteenth operation; it takes index 2, whose carpan is 1, so it
            // records RKONTOR 40 and TKONTOR -40.
            const bool refund = i == 14;
            IslemRow r;
            r.ISIM = QString::fromUtf8(a.isim);
            r.ADRES = QString::fromUtf8(a.adres);
            r.TEL1 = QString::fromUtf8(a.tel1);
            r.TEL2 = QString::fromUtf8(a.tel2);
            // Going through toUInt drops leading zeros, e.g. "00483920" becomes "483920".
            r.SAYAC_NO = QString::number(QString::fromLatin1(a.sayacNo).toUInt());
            r.APARTMAN = QString::fromUtf8(a.apartman);
            r.KAT = QString::fromUtf8(a.kat);
            r.DAIRE_NO = QString::fromUtf8(a.daire);
            r.T0 = 2.60;
            r.T1 = 2.60;
            r.T2 = 3.90;
            r.T3 = 1.45;
            r.T4 = 0.00;
            int units;
            if (refund) {
                units = 40;
                r.RKONTOR = units;
                r.TKONTOR = -units * carpan;
            } else {
                r.TKONTOR = kLoads[i % 6];
                // Integer division by carpan: i = 6 takes index 8 with carpan 2 and load 100,
                // giving KONTOR 50 against TKONTOR 100.
                units = r.TKONTOR / carpan;
                r.KONTOR = units;
            }
            // Units over T0, rounded to one decimal: 50 / 2.60 = 19.23... gives KWH 19.2.
            r.KWH = std::round(units / r.T0 * 10.0) / 10.0;
            // Six digits with leading zeros: i = 0 gives "001001", and i = 19 gives "001020".
            r.FATURA_NO = QStringLiteral("%1").arg(1001 + i, 6, 10, QLatin1Char('0'));
            r.TAHSILAT_YERI = QStringLiteral("0001");
            r.COKLU_TARIFE = false;
            r.DUSUK_ALARM = 10;
            r.TARIFE_YAPISI = 1;
            // Derived from the subscriber index alone, so both operations of one subscriber carry
            // the same serial, written as ten uppercase hex digits.
            r.KART_SERINO =
                QStringLiteral("%1")
                    .arg(0x04A1B2C300ULL + quint64((i * 3) % 10) * 0x1111, 10, 16, QLatin1Char('0'))
                    .toUpper();
            r.CIHAZ_ID = 0;
            // i = 0 falls 58 days before today and i = 19 one day before, three days apart, at
            // hours from 9 to 16.
            r.YUKLENME_TS = QDateTime(today.addDays(-(58 - i * 3)),
                                      QTime(9 + (i * 5) % 8, (i * 17) % 60, (i * 7) % 60));
            r.SITE_ADI = QString::fromUtf8(kDemoSiteName);
            // False for i = 3, 7, 11, 15 and 19.
            r.PESIN_ODEME = i % 4 != 3;
            // "Yönetici" for i = 2, 7, 12 and 17.
            r.OPERATOR = i % 5 == 2 ? QStringLiteral("Yönetici") : QStringLiteral("Demo");
            islemEkle.clearParameters();
            for (const QVariant& v : r.spIslemEkleParameters()) islemEkle.addParameter(v);
            islemEkle.execSQL();
        }
        // The server folds the names itself.
        QSqlQuery fold(db);
        const QString foldSql = DialectOf(db).foldNamesSql(QStringLiteral("1 = 1"));
        // An empty statement means the dialect has nothing to fold, and the step is skipped.
        if (!foldSql.isEmpty())
            check(fold.exec(foldSql), QStringLiteral("Filling the demo site failed"),
                  fold.lastError());
        check(db.commit(), QStringLiteral("Filling the demo site failed"), db.lastError());
    } catch (...) {
        // Undoes every row written above, then rethrows the same exception.
        db.rollback();
        throw;
    }
}
