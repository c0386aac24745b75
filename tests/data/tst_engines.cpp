// The data layer on both engines: the same cases on a site's SQLite file and
// on a site on the tests' PostgreSQL server. Creating a site (and refusing
// one that exists), subscribers with their refusals, look-ups by meter and
// by folded name, operations with the numbers of their own rows, pending
// entries, operators, the demo site; and a server that cannot be reached.
#include <QTemporaryDir>
#include <QtTest>

#include "databaseschema.h"
#include "databasesite.h"
#include "databaseusers.h"
#include "journal.h"
#include "pgserver.h"
#include "tdm.h"

Q_DECLARE_METATYPE(TDatabaseSite::Engine)

class TestEngines : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::optional<PgTestServer> server;
    QStringList made;  // databases made on the server, dropped at the end

    // A new, empty site of the engine: a file name or a database name that
    // does not exist yet.
    TDatabaseSite newSite(TDatabaseSite::Engine engine) {
        static int n = 0;
        if (engine == TDatabaseSite::Engine::Sqlite)
            return TDatabaseSite::File(dir.filePath(QStringLiteral("site%1.mdb").arg(++n)));
        if (!server) return {};
        const QString name = UniqueTestDatabaseName();
        made << name;
        return TDatabaseSite::Server(server->host, server->port, name, server->user);
    }
    void engines() {
        QTest::addColumn<TDatabaseSite::Engine>("engine");
        QTest::newRow("sqlite") << TDatabaseSite::Engine::Sqlite;
        QTest::newRow("postgres") << TDatabaseSite::Engine::Postgres;
    }
    bool skipWithoutServer(TDatabaseSite::Engine engine) {
        return engine == TDatabaseSite::Engine::Postgres && !server;
    }

    static DatabaseError::Kind failureKind(const std::function<void()>& f) {
        try {
            f();
        } catch (const DatabaseError& e) {
            return e.kind();
        }
        return DatabaseError::Kind(-1);
    }

  private slots:
    void initTestCase() {
        QString why;
        server = PgTestServerFromEnv(&why);
        QVERIFY2(server || why.isEmpty(), qPrintable(why));
        if (server) qputenv("PGPASSFILE", QFile::encodeName(server->passFile));
    }
    void cleanupTestCase() {
        if (!server) return;
        for (const QString& name : std::as_const(made)) DropTestDatabase(*server, name, nullptr);
    }

    void createRefusesAnExistingSite_data() { engines(); }
    void createRefusesAnExistingSite() {
        QFETCH(TDatabaseSite::Engine, engine);
        if (skipWithoutServer(engine)) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(engine);
        CreateDatabase(site, "Yönetici", "1234");
        QCOMPARE(failureKind([&] { CreateDatabase(site, "Başka", "5678"); }),
                 DatabaseError::Kind::Other);
        TDM dm(nullptr, site);
        dm.CheckConnection();
        TKullanicilar users(dm.adoCon);
        QCOMPARE(users.List().size(), 1);
        QVERIFY(users.CheckSifre("Yönetici", "1234"));
        QVERIFY(!users.CheckSifre("Yönetici", "5678"));
    }

    void subscribersAndLookups_data() { engines(); }
    void subscribersAndLookups() {
        QFETCH(TDatabaseSite::Engine, engine);
        if (skipWithoutServer(engine)) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(engine);
        CreateDatabase(site, "Yönetici", "1234");
        TDM dm(nullptr, site);
        QVERIFY(dm.dbAboneEkle("IŞIL Çınar", "Gül Sok. 'A' \"B\"\nİzmir", "(0232) 1", "",
                               "00012345", "B Blok", "3", "12", 20.5, 10));
        QVERIFY(dm.dbAboneEkle("Ali Öz", "", "", "", "00000009", "", "", "", 0, 1));
        // The same meter again: refused, with the kind that names a refusal.
        QVERIFY(!dm.dbAboneEkle("Başka", "", "", "", "00012345", "", "", "", 0, 1));
        QCOMPARE(dm.LastAboneEkleError()->kind(), DatabaseError::Kind::Refused);
        QVERIFY(dm.CheckSayacNoExists(" 00012345 "));

        dm.FindAboneBySeriNo("12345");
        QCOMPARE(dm.dsAboneBul.recordCount(), 1);
        QCOMPARE(dm.dsAboneBul.fieldByName("ADRES").toString(),
                 QString("Gül Sok. 'A' \"B\"\nİzmir"));
        QCOMPARE(dm.dsAboneBul.fieldByName("BAKIYE").toDouble(), 20.5);
        // The Turkish i's are one letter, case does not count, % is no wildcard.
        for (const char* typed : {"ışıl", "IŞIL", "işil", "çın"}) {
            dm.FindAboneByIsim(QString::fromUtf8(typed));
            QCOMPARE(dm.dsAboneBul.recordCount(), 1);
            QCOMPARE(dm.dsAboneBul.fieldByName("SAYAC_NO").toString(), QString("00012345"));
        }
        dm.FindAboneByIsim("%");
        QCOMPARE(dm.dsAboneBul.recordCount(), 0);
    }

    void operationsAndPendingEntries_data() { engines(); }
    void operationsAndPendingEntries() {
        QFETCH(TDatabaseSite::Engine, engine);
        if (skipWithoutServer(engine)) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(engine);
        CreateDatabase(site, "Yönetici", "1234");
        TDM dm(nullptr, site);
        IslemRow r;
        r.ISIM = "Ayşe Çınar";
        r.SAYAC_NO = "12345";
        r.KONTOR = 40;
        r.TKONTOR = 400;
        r.T0 = 0.35;
        r.FATURA_NO = "A1234";
        r.COKLU_TARIFE = true;
        r.DUSUK_ALARM = 10;
        r.KART_SERINO = "04A1B2C3D4";
        r.YUKLENME_TS = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250));
        r.PESIN_ODEME = false;
        r.KWH = 114.29;
        dm.AppendIslem(r);
        QCOMPARE(dm.FindIslemlerMaxId(), 1);

        TPendingIslem p;
        p.kind = TPendingIslem::Kind::Refund;
        p.created = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
        p.creditBefore = 40;
        p.creditAfter = 0;
        p.carpan = 10;
        p.bakiye = 2.5;
        p.row = r;
        p.row.KONTOR = 0;
        p.row.RKONTOR = 40;
        p.row.TKONTOR = -400;
        const qint64 id = dm.BeginPending(p);
        const QList<TPendingIslem> pending = dm.PendingIslemler();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].id, id);
        QCOMPARE(pending[0].kind, TPendingIslem::Kind::Refund);
        QCOMPARE(pending[0].created, p.created);
        QCOMPARE(pending[0].bakiye, 2.5);
        QCOMPARE(pending[0].row.ISIM, QString("Ayşe Çınar"));
        QCOMPARE(pending[0].row.TKONTOR, -400);
        QCOMPARE(pending[0].row.YUKLENME_TS, r.YUKLENME_TS);
        QVERIFY(pending[0].row.COKLU_TARIFE && !pending[0].row.PESIN_ODEME);
        QCOMPARE(pending[0].row.KWH, 114.29);

        // Recorded once, with the number of its own row; never twice.
        QCOMPARE(dm.CompletePending(id, p.row), 2);
        QVERIFY(dm.PendingIslemler().isEmpty());
        QCOMPARE(failureKind([&] { dm.CompletePending(id, p.row); }), DatabaseError::Kind::Other);
        QCOMPARE(dm.FindIslemlerMaxId(), 2);
        // A row the schema refuses leaves nothing behind.
        IslemRow bad = r;
        bad.FATURA_NO = "1234567";
        const qint64 other = dm.BeginPending(p);
        QCOMPARE(failureKind([&] { dm.CompletePending(other, bad); }),
                 DatabaseError::Kind::Refused);
        QCOMPARE(dm.PendingIslemler().size(), 1);
        dm.DiscardPending(other);
        QVERIFY(dm.PendingIslemler().isEmpty());
        QCOMPARE(dm.FindIslemlerMaxId(), 2);
    }

    void demoSiteSums_data() { engines(); }
    void demoSiteSums() {
        QFETCH(TDatabaseSite::Engine, engine);
        if (skipWithoutServer(engine)) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(engine);
        CreateDatabase(site, "Yönetici", "1234");
        FillDemo(site, QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
        TDM dm(nullptr, site);
        TQueryDataSet sums(dm.adoCon);
        sums.setCommandText(
            "SELECT COUNT(*) AS N, SUM(KONTOR) AS K, SUM(RKONTOR) AS R, SUM(TKONTOR) AS T, "
            "COUNT(DISTINCT ISIM_ARAMA) AS A FROM ISLEMLER");
        sums.open();
        QCOMPARE(sums.fieldByName("N").toInt(), 20);
        QCOMPARE(sums.fieldByName("T").toInt(), 4510);
        QCOMPARE(sums.fieldByName("R").toInt(), 40);
        QCOMPARE(TKullanicilar(dm.adoCon).List().size(), 2);
    }

    // Nothing listens on the port: the message names the server.
    void serverNotReached() {
        const TDatabaseSite site = TDatabaseSite::Server("127.0.0.1", 1, "orvexa", "masa");
        TDM dm(nullptr, site);
        try {
            dm.CheckConnection();
            QFAIL("connected to nothing");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.kind(), DatabaseError::Kind::Server);
            QVERIFY2(e.text().contains("127.0.0.1:1"), qPrintable(e.text()));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
