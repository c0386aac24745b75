// The data layer on both engines: the same cases on a site's SQLite file and
// on a site on the tests' PostgreSQL server. Creating a site (and refusing
// one that exists), subscribers with their refusals, look-ups by meter and
// by folded name, operations with the numbers of their own rows, pending
// entries, operators, the demo site; and a server that cannot be reached.
#include <QTemporaryDir>
#include <QtTest>

#include "databaseabone.h"
#include "databasecopy.h"
#include "databaseschema.h"
#include "databasesite.h"
#include "databaseusers.h"
#include "journal.h"
#include "pgserver.h"
#include "tdm.h"

// Runs the same data-layer cases against a SQLite site file and a PostgreSQL site, taking the
// engine as a data row; the Postgres row skips when initTestCase found no server. Each case gets a
// new site from newSite, creates it with CreateDatabase and then opens one or more TDM connections
// to it, so no two cases share rows. Every database made on the server is listed in made and
// dropped in cleanupTestCase once all cases have run. The last few cases run only with a server:
// they compare the operations list on both engines, copy a file onto a server, hold a row in an
// open transaction, and try a port where nothing listens.
Q_DECLARE_METATYPE(TDatabaseSite::Engine)

class TestEngines : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Set only when PgTestServerFromEnv finds a server. Without one, every Postgres row becomes a
    // skip, not a failure.
    std::optional<PgTestServer> server;
    QStringList made;  // databases made on the server, dropped at the end

    // A new, empty site of the engine: a file name or a database name that
    // does not exist yet.
    TDatabaseSite newSite(TDatabaseSite::Engine engine) {
        // A single counter for the whole run, so each SQLite site gets a new file in the one
        // temporary folder: site1.mdb, then site2.mdb, and so on.
        static int n = 0;
        if (engine == TDatabaseSite::Engine::Sqlite)
            return TDatabaseSite::File(dir.filePath(QStringLiteral("site%1.mdb").arg(++n)));
        // Without a server the Postgres row gets a default site. Callers check skipWithoutServer
        // before they reach this point.
        if (!server) return {};
        const QString name = UniqueTestDatabaseName();
        // Listed before the database is created, so cleanupTestCase drops it whatever the case
        // does next.
        made << name;
        return TDatabaseSite::Server(server->host, server->port, name, server->user);
    }
    // The shared body of every _data slot that calls it: that case runs twice, under the row names
    // sqlite and postgres.
    void engines() {
        QTest::addColumn<TDatabaseSite::Engine>("engine");
        QTest::newRow("sqlite") << TDatabaseSite::Engine::Sqlite;
        QTest::newRow("postgres") << TDatabaseSite::Engine::Postgres;
    }
    // True only for the Postgres row when no server was found. The SQLite row always runs.
    bool skipWithoutServer(TDatabaseSite::Engine engine) {
        return engine == TDatabaseSite::Engine::Postgres && !server;
    }

    // Runs f and returns the kind of the DatabaseError it throws. If f returns normally, the
    // result is Kind(-1), so comparing it with any expected kind fails. Exceptions of other types
    // are not caught here.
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
        // A missing server is accepted only when PgTestServerFromEnv left why empty. Any text in
        // why fails the whole run with that text.
        QVERIFY2(server || why.isEmpty(), qPrintable(why));
        // Points PostgreSQL clients at the server's password file, so connections opened later
        // through TDM find their password there.
        if (server) qputenv("PGPASSFILE", QFile::encodeName(server->passFile));
    }
    void cleanupTestCase() {
        // Runs once, after every case. The file sites go away with the temporary folder; only the
        // server databases need dropping.
        if (!server) return;
        for (const QString& name : std::as_const(made)) DropTestDatabase(*server, name, nullptr);
    }

    void createRefusesAnExistingSite_data() { engines(); }
    void createRefusesAnExistingSite() {
        QFETCH(TDatabaseSite::Engine, engine);
        if (skipWithoutServer(engine)) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(engine);
        // The first create leaves a single operator, Yönetici, with password 1234.
        CreateDatabase(site, "Yönetici", "1234");
        // A second create on a site that exists throws with kind Other, not Refused.
        QCOMPARE(failureKind([&] { CreateDatabase(site, "Başka", "5678"); }),
                 DatabaseError::Kind::Other);
        // The site still holds only the first create's operator and password, so the refused
        // create changed nothing.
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
        // The address holds a single quote, a double quote and a line break. It is read back
        // unchanged further down.
        QVERIFY(dm.dbAboneEkle("IŞIL Çınar", "Gül Sok. 'A' \"B\"\nİzmir", "(0232) 1", "",
                               "00012345", "B Blok", "3", "12", 20.5, 10));
        QVERIFY(dm.dbAboneEkle("Ali Öz", "", "", "", "00000009", "", "", "", 0, 1));
        // The same meter again: refused, with the kind that names a refusal.
        QVERIFY(!dm.dbAboneEkle("Başka", "", "", "", "00012345", "", "", "", 0, 1));
        // dbAboneEkle only returns false; the kind of the refusal is read through
        // LastAboneEkleError.
        QCOMPARE(dm.LastAboneEkleError()->kind(), DatabaseError::Kind::Refused);
        // The meter check matches even with spaces around the number.
        QVERIFY(dm.CheckSayacNoExists(" 00012345 "));

        // A partial number finds the subscriber: 12345 matches the stored 00012345, and the result
        // lands in dsAboneBul.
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
        // Two subscribers exist, so finding none shows that % is compared as a letter.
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
        // Milliseconds included, so the comparison of the pending entry's row below shows the time
        // survives to the millisecond.
        r.YUKLENME_TS = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250));
        r.PESIN_ODEME = false;
        r.KWH = 114.29;
        dm.AppendIslem(r);
        // The first operation on a new site gets number 1.
        QCOMPARE(dm.FindIslemlerMaxId(), 1);

        TPendingIslem p;
        p.kind = TPendingIslem::Kind::Refund;
        p.created = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
        p.creditBefore = 40;
        p.creditAfter = 0;
        p.carpan = 10;
        p.bakiye = TMoney::FromKurus(250);
        p.row = r;
        // The refund row moves the 40 units from KONTOR to RKONTOR and makes TKONTOR negative. It
        // is read back as -400.
        p.row.KONTOR = 0;
        p.row.RKONTOR = 40;
        p.row.TKONTOR = -400;
        // BeginPending returns the same id that PendingIslemler reports for the entry.
        const qint64 id = dm.BeginPending(p);
        const QList<TPendingIslem> pending = dm.PendingIslemler();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0].id, id);
        QCOMPARE(pending[0].kind, TPendingIslem::Kind::Refund);
        QCOMPARE(pending[0].created, p.created);
        QVERIFY(pending[0].bakiye == TMoney::FromKurus(250));
        QCOMPARE(pending[0].row.ISIM, QString("Ayşe Çınar"));
        QCOMPARE(pending[0].row.TKONTOR, -400);
        QCOMPARE(pending[0].row.YUKLENME_TS, r.YUKLENME_TS);
        QVERIFY(pending[0].row.COKLU_TARIFE && !pending[0].row.PESIN_ODEME);
        QCOMPARE(pending[0].row.KWH, 114.29);

        // Recorded once, with the number of its own row; never twice.
        QCOMPARE(dm.CompletePending(id, p.row), 2);
        // Completing an entry removes it from the pending list.
        QVERIFY(dm.PendingIslemler().isEmpty());
        // A second completion of the same id throws with kind Other, and the highest number stays
        // 2, so no second row was written.
        QCOMPARE(failureKind([&] { dm.CompletePending(id, p.row); }), DatabaseError::Kind::Other);
        QCOMPARE(dm.FindIslemlerMaxId(), 2);
        // A row the schema refuses leaves nothing behind.
        IslemRow bad = r;
        // This invoice number makes the schema refuse the row, which the completion below reports
        // as Refused.
        bad.FATURA_NO = "1234567";
        // The same p is begun again as a new entry with its own id.
        const qint64 other = dm.BeginPending(p);
        QCOMPARE(failureKind([&] { dm.CompletePending(other, bad); }),
                 DatabaseError::Kind::Refused);
        // After the refused completion the entry is still pending and no operation row was added.
        // It stays until DiscardPending removes it.
        QCOMPARE(dm.PendingIslemler().size(), 1);
        dm.DiscardPending(other);
        QVERIFY(dm.PendingIslemler().isEmpty());
        QCOMPARE(dm.FindIslemlerMaxId(), 2);
    }

    // Two desks on one site, each with its connection: the registry's grid
    // edits, a meter registered at both, an operator renamed at one while the
    // other uses the name.
    void twoDesks_data() { engines(); }
    void twoDesks() {
        QFETCH(TDatabaseSite::Engine, engine);
        if (skipWithoutServer(engine)) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(engine);
        CreateDatabase(site, "Yönetici", "1234");
        TDM one(nullptr, site), two(nullptr, site);
        QVERIFY(one.dbAboneEkle("Ayşe", "", "", "", "00000001", "", "", "", 0, 1));
        // The second desk asks for the meter the first desk registered and is refused with kind
        // Refused.
        QVERIFY(!two.dbAboneEkle("Ali", "", "", "", "00000001", "", "", "", 0, 1));
        QCOMPARE(two.LastAboneEkleError()->kind(), DatabaseError::Kind::Refused);
        QVERIFY(two.dbAboneEkle("Ali", "", "", "", "00000002", "", "", "", 5.5, 2));

        // A registry over the second desk's connection. The test expects Ali second in List's
        // order, after Ayşe.
        TAboneler grid(two.adoCon);
        std::vector<TAboneRecord> rows = grid.List();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[1].text[TAboneRecord::ISIM], QString("Ali"));
        QCOMPARE(rows[1].Bakiye, std::optional<double>(5.5));
        grid.SetField(rows[1].ID, TAboneRecord::ADRES, QString("Çarşı 1\nİzmir"));
        grid.SetField(rows[1].ID, TAboneRecord::CARPAN, 3.0);
        // Changing a meter number to one another row holds throws Refused.
        QCOMPARE(failureKind([&] {
                     grid.SetField(rows[1].ID, TAboneRecord::SAYAC_NO, QString("00000001"));
                 }),
                 DatabaseError::Kind::Refused);
        // SayacNoTaken reports the number as held by a row other than the given ID.
        QVERIFY(grid.SayacNoTaken("00000001", rows[1].ID));
        // The first desk reads the second desk's grid edits: 2 finds meter 00000002.
        one.FindAboneBySeriNo("2");
        QCOMPARE(one.dsAboneBul.fieldByName("ADRES").toString(), QString("Çarşı 1\nİzmir"));
        QCOMPARE(one.dsAboneBul.fieldByName("CARPAN").toDouble(), 3.0);
        // Removing Ayşe at the second desk leaves a single row when listed at the first.
        grid.Remove(rows[0].ID);
        QCOMPARE(TAboneler(one.adoCon).List().size(), size_t(1));

        TKullanicilar atOne(one.adoCon), atTwo(two.adoCon);
        atOne.Add("Demo", "demodemo", 1);
        // Renamed at the first desk; the second desk sees only the new name from here on.
        atOne.Rename("Demo", "Kasa");
        try {
            // Renaming another operator to a name already in use throws NameTaken.
            atTwo.Rename("Yönetici", "Kasa");
            QFAIL("two operators of one name");
        } catch (const OperatorError& e) {
            QCOMPARE(e.reason(), OperatorError::Reason::NameTaken);
        }
        try {
            // Using the old name of a renamed operator throws NoSuchOperator.
            atTwo.SetYetki("Demo", 2);
            QFAIL("a renamed operator changed under its old name");
        } catch (const OperatorError& e) {
            QCOMPARE(e.reason(), OperatorError::Reason::NoSuchOperator);
        }
        // The password moves with the rename.
        QVERIFY(atTwo.CheckSifre("Kasa", "demodemo"));
    }

    void demoSiteSums_data() { engines(); }
    void demoSiteSums() {
        QFETCH(TDatabaseSite::Engine, engine);
        if (skipWithoutServer(engine)) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(engine);
        CreateDatabase(site, "Yönetici", "1234");
        // The sums below are what FillDemo writes from this time onto a new site: 20 operations,
        // TKONTOR 4510 and RKONTOR 40.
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
        // Two operators: the one CreateDatabase made and the Demo operator that FillDemo adds.
        QCOMPARE(TKullanicilar(dm.adoCon).List().size(), 2);
    }

    // The operations list reads the same on both engines: filters, sums,
    // orders with null values, groups and their rows, page by page.
    void operationsListReadsAlike() {
        // Runs only with a server, since it compares a file site with a server site.
        if (!server) QSKIP("no PostgreSQL server: run the tests with ctest");
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0));
        // Builds the same content on each site: the demo rows, then 40 more operations.
        const auto fill = [&](const TDatabaseSite& site) {
            CreateDatabase(site, "Yönetici", "1234");
            FillDemo(site, now);
            TDM dm(nullptr, site);
            // A name left null, one empty; the demo rows have addresses,
            // these none.
            const char* names[] = {"ILIK Işık", nullptr, "ılık ırmak", "", "İlknur"};
            // The rows follow fixed patterns in i. Names repeat every 5. KONTOR is 0 whenever i is
            // a multiple of 5, otherwise (i * 37) % 90: i = 1 gives 37 and i = 3 gives 21. Every
            // row except each third is paid in cash. Every sixth row has no time; the others step
            // back 7 hours per i.
            for (int i = 0; i < 40; ++i) {
                IslemRow r;
                r.ISIM = names[i % 5] ? QString::fromUtf8(names[i % 5]) : QString();
                r.KONTOR = (i * 7) % 5 == 0 ? 0 : (i * 37) % 90;
                r.TKONTOR = r.KONTOR * 2;
                r.PESIN_ODEME = i % 3 != 0;
                if (i % 6 != 0) r.YUKLENME_TS = now.addSecs(-3600 * 7 * i);
                dm.AppendIslem(r);
            }
        };
        const TDatabaseSite file = newSite(TDatabaseSite::Engine::Sqlite);
        const TDatabaseSite onServer = newSite(TDatabaseSite::Engine::Postgres);
        fill(file);
        fill(onServer);
        TDM a(nullptr, file), b(nullptr, onServer);

        // Everything a list shows, in order, as text.
        const auto read = [](TIslemlerList& l) {
            QStringList out;
            const TIslemSums s = l.sums();
            out << QStringLiteral("sums %1 %2 %3 %4")
                       .arg(s.count)
                       .arg(s.kontor)
                       .arg(s.rkontor)
                       .arg(s.tkontor);
            const auto line = [](const TIslemRecord& r) {
                return QStringLiteral("%1 %2 %3")
                    .arg(r[TIslemCol::ISLEM_ID].toString(), r[TIslemCol::ISIM].toString(),
                         r[TIslemCol::KONTOR].toString());
            };
            if (l.groupColumns().isEmpty()) {
                // Pages of 7 over the whole count, so reads cross page boundaries. The last page
                // may be short.
                for (int first = 0; first < l.count(); first += 7)
                    for (const TIslemRecord& r : l.rows(first, 7)) out << line(r);
                // The last row and the middle row, read by position after the pages.
                out << line(l.row(l.count() - 1)) << line(l.row(l.count() / 2));
                return out;
            }
            for (const TIslemGroup& g : l.groups()) {
                out << QStringLiteral("group %1 %2 %3")
                           .arg(g.key.toString())
                           .arg(g.sums.count)
                           .arg(g.sums.kontor);
                // Each top-level group's rows, up to 1000, asked for by the group's key path.
                for (const TIslemRecord& r : l.groupRows({g.key}, 0, 1000)) out << line(r);
            }
            // Every fifth line of the grouped display, read by position.
            for (qint64 i = 0; i < l.displayedCount(); i += 5) out << line(l.displayedRow(i));
            return out;
        };
        struct Case {
            const char* name;
            TIslemlerFilter filter;
            int sort;
            Qt::SortOrder order;
            QList<int> groups;
        };
        // A filter is from, to and name prefix. A period case sets both dates; a name case sets
        // only the prefix.
        const Case cases[] = {
            {"all", {}, TIslemCol::ISLEM_ID, Qt::AscendingOrder, {}},
            {"name ılı",
             {{}, {}, QStringLiteral("ılı")},
             TIslemCol::ISLEM_ID,
             Qt::AscendingOrder,
             {}},
            {"period",
             {QDate(2026, 4, 1), QDate(2026, 5, 1), {}},
             TIslemCol::YUKLENME_TS,
             Qt::DescendingOrder,
             {}},
            {"by units, descending", {}, TIslemCol::KONTOR, Qt::DescendingOrder, {}},
            {"by time, nulls", {}, TIslemCol::YUKLENME_TS, Qt::AscendingOrder, {}},
            {"by name", {}, TIslemCol::ISIM, Qt::AscendingOrder, {}},
            {"by address", {}, TIslemCol::ADRES, Qt::AscendingOrder, {}},
            {"by address, descending", {}, TIslemCol::ADRES, Qt::DescendingOrder, {}},
            {"grouped by address", {}, TIslemCol::ISLEM_ID, Qt::AscendingOrder, {TIslemCol::ADRES}},
            {"grouped by name", {}, TIslemCol::KONTOR, Qt::AscendingOrder, {TIslemCol::ISIM}},
            {"grouped by cash",
             {},
             TIslemCol::ISLEM_ID,
             Qt::DescendingOrder,
             {TIslemCol::PESIN_ODEME}},
            {"grouped by day",
             {QDate(2026, 3, 1), QDate(2026, 5, 2), {}},
             TIslemCol::ISLEM_ID,
             Qt::AscendingOrder,
             {TIslemCol::YUKLENME_TS}},
        };
        for (const Case& c : cases) {
            // Each case is set up on both lists before either is read. open() runs again for every
            // case.
            for (TDM* dm : {&a, &b}) {
                TIslemlerList& l = dm->dsIslemlerList;
                l.open();
                l.setFilter(c.filter);
                l.setSort(c.sort, c.order);
                l.setGroupColumns(c.groups);
            }
            const QStringList onFile = read(a.dsIslemlerList);
            // More than three lines means the file list shows rows, not just sums, so two empty
            // readings cannot pass as agreement.
            QVERIFY2(onFile.size() > 3, c.name);
            QCOMPARE(read(b.dsIslemlerList), onFile);
        }
    }

    // A single desk's file copied onto a server: everything there, the sums
    // agree, numbers go on after the highest, a second copy is refused.
    void copyOntoAServer() {
        if (!server) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite file = newSite(TDatabaseSite::Engine::Sqlite);
        CreateDatabase(file, "Yönetici", "1234");
        FillDemo(file, QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
        {
            TDM dm(nullptr, file);
            TPendingIslem p;
            p.created = QDateTime(QDate(2026, 5, 1), QTime(11, 0));
            p.row.ISIM = "Bekleyen Ödeme";
            p.row.KONTOR = 7;
            // One pending entry, to see that pending entries are copied too.
            dm.BeginPending(p);
        }
        const TDatabaseSite site = newSite(TDatabaseSite::Engine::Postgres);
        const TSiteCopyReport r = CopySiteToServer(file.path, site);
        // Counts per table. Then the sums read on the server equal those read on the file.
        QCOMPARE(r.islemler, 20);
        QCOMPARE(r.kullanicilar, 2);
        QCOMPARE(r.bekleyen, 1);
        QVERIFY(r.aboneler >= 8);
        QCOMPARE(r.server, r.file);
        QCOMPARE(r.server.tkontor, 4510);

        TDM dm(nullptr, site);
        // The demo operator's password works on the server.
        QVERIFY(TKullanicilar(dm.adoCon).CheckSifre("Demo", "demo"));
        QCOMPARE(dm.PendingIslemler().value(0).row.ISIM, QString("Bekleyen Ödeme"));
        // Search by folded name works on copied rows.
        dm.FindAboneByIsim("hüsey");
        QCOMPARE(dm.dsAboneBul.recordCount(), 1);
        // The next new row gets 21, after the 20 copied operations.
        dm.AppendIslem(IslemRow{});
        QCOMPARE(dm.FindIslemlerMaxId(), 21);
        QVERIFY(dm.dbAboneEkle("Yeni", "", "", "", "99999999", "", "", "", 0, 1));
        // Copying onto the same database a second time throws with kind Other.
        QCOMPARE(failureKind([&] { CopySiteToServer(file.path, site); }),
                 DatabaseError::Kind::Other);
    }

    // A row another desk holds in an open transaction: waited for, then
    // refused as busy (the clerk's "in use" message), nothing changed.
    void rowHeldByAnotherDesk() {
        if (!server) QSKIP("no PostgreSQL server: run the tests with ctest");
        const TDatabaseSite site = newSite(TDatabaseSite::Engine::Postgres);
        CreateDatabase(site, "Yönetici", "1234");
        TDM holder(nullptr, site), waiter(nullptr, site);
        QVERIFY(holder.dbAboneEkle("Ayşe", "", "", "", "00000001", "", "", "", 0, 1));
        const qint64 id = TAboneler(holder.adoCon).List().front().ID;
        // The transaction is opened on the holder's database, so the holder's edit below stays
        // uncommitted while held is open.
        TDbTransaction held(holder.adoCon.database(), "holding");
        TAboneler(holder.adoCon).SetField(id, TAboneRecord::ISIM, QString("Ayşe Hanım"));
        // The waiter's edit of that row throws with kind Busy.
        QCOMPARE(failureKind([&] {
                     TAboneler(waiter.adoCon).SetField(id, TAboneRecord::ISIM, QString("Başka"));
                 }),
                 DatabaseError::Kind::Busy);
        // After the commit the waiter reads the holder's name, so its own attempt left nothing.
        held.commit();
        QCOMPARE(TAboneler(waiter.adoCon).List().front().text[TAboneRecord::ISIM],
                 QString("Ayşe Hanım"));
    }

    // Nothing listens on the port: the message names the server.
    void serverNotReached() {
        // Port 1 on the local host, where the test expects nothing to listen. The database and
        // user names are never reached.
        const TDatabaseSite site = TDatabaseSite::Server("127.0.0.1", 1, "orvexa", "masa");
        TDM dm(nullptr, site);
        try {
            // The failure comes at CheckConnection, not when TDM is built.
            dm.CheckConnection();
            QFAIL("connected to nothing");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.kind(), DatabaseError::Kind::Server);
            QVERIFY2(e.text().contains("127.0.0.1:1"), qPrintable(e.text()));
        }
    }
};

// Runs the cases with no GUI application.
QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
