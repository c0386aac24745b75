// Database figures:
//  (a) appending an operation through spIslemEkle + FindIslemlerMaxId against
//      a bare prepared INSERT of the same row (both WAL, synchronous=FULL);
//  (b) FindIslemlerMaxId and the look-up by serial on 1,000,000 operations
//      and 100,000 subscribers, against bare prepared queries;
//  (c) checking an operator's password at login.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchtools.h"
#include "database.h"
#include "databaseschema.h"
#include "databaseusers.h"
#include "password.h"
#include "tdm.h"

namespace {

QSqlDatabase rawConnection(const QString& name, const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    db.open();
    QSqlQuery q(db);
    for (const char* p : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                          "PRAGMA foreign_keys=ON", "PRAGMA busy_timeout=5000"})
        must(q.exec(p), q);
    return db;
}

// Uses two separate fresh databases, one driven through TDM and one through a bare prepared
// INSERT, so neither side's rows affect the other's timings.
void benchAppend(const QString& folder) {
    const int n = 300;
    const QString spPath = folder + "/append-sp.mdb", barePath = folder + "/append-bare.mdb";
    CreateDatabase(spPath, "Demo", "demo");
    CreateDatabase(barePath, "Demo", "demo");
    TDM dm(nullptr, spPath);
    {
        QSqlDatabase bare = rawConnection("bare", barePath);
        QSqlQuery ins(bare);
        QStringList marks;
        // The placeholder count must match the 28 columns taken from IslemlerColumns and the 28
        // values taken from spIslemEkleParameters, or the bound values land in the wrong columns.
        for (int i = 0; i < 28; ++i) marks << "?";
        must(ins.prepare(QString("INSERT INTO ISLEMLER (%1) VALUES (%2)")
                             .arg(IslemlerColumns().mid(0, 28).join(", "), marks.join(", "))),
             ins);
        std::vector<double> sp, raw;
        int lastId = 0;
        for (int i = 0; i < n; ++i) {  // interleaved: both sides see the same disk
            const IslemRow row = sampleRow(i);
            sp.push_back(timeMs([&] {
                dm.AppendIslem(row);
                lastId = dm.FindIslemlerMaxId();
            }));
            const QVariantList values = row.spIslemEkleParameters().mid(0, 28);
            raw.push_back(timeMs([&] {
                for (int k = 0; k < values.size(); ++k) ins.bindValue(k, values[k]);
                must(ins.exec(), ins);
            }));
        }
        // One row per append starting from id 1 leaves the last id equal to n. Any other value is
        // only reported; the figures still print.
        if (lastId != n) std::fprintf(stderr, "unexpected last id %d\n", lastId);
        // For example, medians of 0.9 ms and 0.6 ms give a ratio of 1.50, right at the goal's
        // limit.
        const double a = median(sp), b = median(raw);
        std::printf("(a) append one operation, %d each, WAL + synchronous=FULL\n", n);
        std::printf("    spIslemEkle + FindIslemlerMaxId  median %8.3f ms\n", a);
        std::printf("    bare prepared INSERT             median %8.3f ms\n", b);
        std::printf("    ratio %.2f (goal <= 1.5)\n", a / b);
    }
    QSqlDatabase::removeDatabase("bare");
}

// Both recursive inserts run in one transaction. Subscriber x gets SAYAC_NO printf('%08d', x*7),
// so x=3 gives "00000021". Operation x refers to subscriber x % 100000 + 1.
void fillLarge(const QString& path) {
    QSqlDatabase db = rawConnection("fill", path);
    QSqlQuery q(db);
    QElapsedTimer t;
    t.start();
    must(db.transaction(), q);
    must(q.exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
                "INSERT INTO ABONE (ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, "
                "BAKIYE, CARPAN) SELECT 'Abone ' || x, 'Adres ' || x, '(0312) 555 12 34', '', "
                "printf('%08d', x * 7), 'A Blok', '1', x, 0, 1 FROM c"),
         q);
    must(q.exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
                "INSERT INTO ISLEMLER (ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, "
                "KONTOR, RKONTOR, TKONTOR, FATURA_NO, T0, T1, T2, T3, T4, TAHSILAT_YERI, "
                "COKLU_TARIFE, DUSUK_ALARM, TARIFE_YAPISI, KART_SERINO, CIHAZ_ID, YUKLENME_TS, "
                "SITE_ADI, PESIN_ODEME, OPERATOR, KWH) SELECT 'Abone ' || (x % 100000 + 1), "
                "'Adres', '(0312) 555 12 34', '', (x % 100000 + 1) * 7, 'A Blok', '1', '2', 100, "
                "0, 100, printf('%06d', x % 1000000), 2.6, 2.6, 0, 0, 0, '0001', 0, 10, 1, "
                "printf('%010X', x), 0, strftime('%Y-%m-%dT%H:%M:%S.000', 1600000000 + x * 60, "
                "'unixepoch'), 'Gül Sitesi', 1, 'Demo', 38.5 FROM c"),
         q);
    must(db.commit(), q);
    q.finish();
    std::printf("    (built in %.1f s)\n", t.elapsed() / 1000.0);
    // The connection is closed here, but it is removed only by the caller, after this function's
    // handle has been destroyed.
    db.close();
}

void benchLarge(const QString& folder) {
    const QString path = folder + "/large.mdb";
    CreateDatabase(path, "Demo", "demo");
    std::printf("(b) 1,000,000 operations, 100,000 subscribers\n");
    fillLarge(path);
    QSqlDatabase::removeDatabase("fill");

    TDM dm(nullptr, path);
    const int rounds = 500;
    std::vector<double> maxId, seri, seriSp, bareMax, bareSeri;
    QSqlDatabase bare = rawConnection("bare-large", path);
    {
        QSqlQuery qMax(bare), qSeri(bare);
        // Forward-only, so the bare queries just step through their rows once.
        qMax.setForwardOnly(true);
        qSeri.setForwardOnly(true);
        must(qMax.prepare("SELECT MAX(ISLEM_ID) FROM ISLEMLER"), qMax);
        must(qSeri.prepare("SELECT * FROM ABONE WHERE SAYAC_NO = ?"), qSeri);
        int found = 0;
        for (int i = 0; i < rounds; ++i) {
            // x stays within 1..100000, so every round targets an existing subscriber. For i=1,
            // x=7920 and typed is "55440", which the bare query pads to "00055440".
            const int x = 1 + (i * 7919) % 100000;
            const QString typed = QString::number(x * 7);  // padded to 8 by the look-up
            maxId.push_back(timeMs([&] { dm.FindIslemlerMaxId(); }));
            seri.push_back(timeMs([&] { dm.FindAboneBySeriNo(typed); }));
            // Each x*7 is distinct, so each serial matches exactly one subscriber, and found is
            // expected to equal rounds.
            found += dm.dsAboneBul.recordCount();
            seriSp.push_back(
                timeMs([&] { dm.spAboneListeleSeriNoIleSorgulaAc(typed.rightJustified(8, '0')); }));
            bareMax.push_back(timeMs([&] {
                must(qMax.exec(), qMax);
                qMax.next();
                // finish leaves no statement active between rounds, so each exec starts from a
                // reset query.
                qMax.finish();
            }));
            bareSeri.push_back(timeMs([&] {
                qSeri.bindValue(0, typed.rightJustified(8, '0'));
                must(qSeri.exec(), qSeri);
                while (qSeri.next()) {
                }
                // The loop only drains the rows, which matches the work of reading the matching
                // record without using it.
                qSeri.finish();
            }));
        }
        if (found != rounds) std::fprintf(stderr, "look-ups found %d of %d\n", found, rounds);
        // With 1,000,000 operations inserted into the new database, the highest ISLEM_ID is
        // expected to be 1,000,000.
        if (dm.FindIslemlerMaxId() != 1000000) std::fprintf(stderr, "unexpected MAX_ID\n");
        std::printf(
            "    FindIslemlerMaxId                 median %7.3f ms (goal < 5), bare "
            "%7.3f ms, ratio %.2f\n",
            median(maxId), median(bareMax), median(maxId) / median(bareMax));
        std::printf(
            "    FindAboneBySeriNo (dsAboneBul)    median %7.3f ms (goal < 5), bare "
            "%7.3f ms, ratio %.2f\n",
            median(seri), median(bareSeri), median(seri) / median(bareSeri));
        std::printf(
            "    spAboneListeleSeriNoIleSorgulaAc  median %7.3f ms (goal < 5), bare "
            "%7.3f ms, ratio %.2f\n",
            median(seriSp), median(bareSeri), median(seriSp) / median(bareSeri));
        std::vector<double> isim;
        // The names probed are "Abone 0" through "Abone 94981". Names start at "Abone 1", so the
        // first probe measures a miss.
        for (int i = 0; i < 20; ++i)
            isim.push_back(timeMs([&] { dm.FindAboneByIsim(QString("Abone %1").arg(i * 4999)); }));
        std::printf("    FindAboneByIsim (full scan)       median %7.3f ms\n", median(isim));
    }
    // The handle is closed and then replaced with an empty one, so no copy remains when the name
    // is removed.
    bare.close();
    bare = QSqlDatabase();
    QSqlDatabase::removeDatabase("bare-large");
}

// Times CheckSifre against a bare VerifyPassword on a hash made once outside the loop. Their ratio
// is what CheckSifre adds beyond the verification itself, taken over 15 rounds.
void benchPassword(const QString& folder) {
    const QString path = folder + "/users.mdb";
    CreateDatabase(path, "Yönetici", "1234");
    TDbConnection con("users", path);
    TKullanicilar users(con);
    std::vector<double> check, bare;
    const QString hash = HashPassword("1234");
    for (int i = 0; i < 15; ++i) {
        check.push_back(timeMs([&] { users.CheckSifre("Yönetici", "1234"); }));
        bare.push_back(timeMs([&] { VerifyPassword(hash, "1234"); }));
    }
    std::printf("(c) login password check (Argon2id, interactive limits)\n");
    std::printf(
        "    TKullanicilar::CheckSifre median %.1f ms, bare VerifyPassword %.1f ms, "
        "ratio %.2f\n",
        median(check), median(bare), median(check) / median(bare));
}

}  // namespace

// All three benches share one temporary folder, which is deleted when dir is destroyed. A
// DatabaseError from any of them prints its message, skips the remaining benches and exits with
// status 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    try {
        benchAppend(dir.path());
        benchLarge(dir.path());
        benchPassword(dir.path());
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
