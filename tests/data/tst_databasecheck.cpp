// The start-up check of the database file on real files: sound, damaged in
// a page, no database at all, missing; a sound file that cannot be used now
// (held by another program, on a full disk, read-only), which is no damage;
// and the backups found beside it.
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "database.h"
#include "databasebackup.h"
#include "databasecheck.h"
#include "databaseschema.h"
#include "dbfixture.h"
#include "filefaults.h"
#include "tdm.h"

namespace {
using Kind = DatabaseError::Kind;

QString kindName(Kind k) {
    switch (k) {
        case Kind::Other:
            return "Other";
        case Kind::Busy:
            return "Busy";
        case Kind::ReadOnly:
            return "ReadOnly";
        case Kind::Full:
            return "Full";
        case Kind::Corrupt:
            return "Corrupt";
        case Kind::Missing:
            return "Missing";
        case Kind::Refused:
            return "Refused";
        case Kind::Newer:
            return "Newer";
        case Kind::Server:
            return "Server";
        case Kind::Forbidden:
            return "Forbidden";
    }
    return "?";
}

// What `f` throws: "Kind: text"; "-" when it throws nothing.
QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const DatabaseError& e) {
        return kindName(e.kind()) + ": " + e.text();
    }
    return "-";
}
}  // namespace

class TestDatabaseCheck : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // A closed database with enough rows for several pages of ISLEMLER;
    // returns the page number of the table's root.
    int makeDatabase(const QString& path) {
        RemoveDatabaseFiles(path);
        CreateDatabase(path, "Op", "1");
        TDbConnection con("fill", path);
        QSqlQuery q(con.database());
        q.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO ISLEMLER (ISIM, ADRES, KONTOR) SELECT 'Ayşe ' || i, 'Gül Sokak ' || "
            "i, i FROM n");
        q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'ISLEMLER'");
        q.next();
        const int root = q.value(0).toInt();
        q.finish();
        con.close();  // the write-ahead log goes into the file
        return root;
    }

    static void overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(offset));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

  private slots:
    void findings_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << "none" << true << false;
        QTest::newRow("a table page overwritten") << "page" << true << true;
        QTest::newRow("no database at all") << "header" << true << true;
        QTest::newRow("missing") << "missing" << false << false;
    }
    void findings() {
        QFETCH(QString, damage);
        QFETCH(bool, opened);
        QFETCH(bool, damaged);
        const QString path = dir.filePath("check.mdb");
        const int root = makeDatabase(path);
        if (damage == "page") overwrite(path, qint64(root - 1) * 4096 + 8, QByteArray(64, '\xA5'));
        if (damage == "header") overwrite(path, 0, QByteArray(100, 'x'));
        if (damage == "missing") RemoveDatabaseFiles(path);
        const TDatabaseCheck c = QuickCheckDatabase(path);
        QCOMPARE(c.opened, opened);
        QVERIFY2(c.damaged() == damaged, qPrintable(c.problems.join('|')));
        QVERIFY(c.problems.size() <= 10);
    }

    // A sound file that cannot be used now. The start-up check does not take
    // it for damaged but says what kept it from checking; opening it for use,
    // checking it as orvexa-db does and backing it up each fail with the
    // cause, and never as a damaged file; the file keeps every byte, and once
    // the cause is gone all of it works.
    void soundFileNotUsableNow_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("check");      // "sound", or what kept it from checking
        QTest::addColumn<QString>("open");       // "-" (opened), or the kind of the failure
        QTest::addColumn<QString>("integrity");  // "ok", or the kind of the failure
        QTest::addColumn<QString>("backup");     // "-" (made), or the kind of the failure
        QTest::addColumn<QString>("openSays");   // the cause, in the words of the failure
        QTest::newRow("held by another program") << "held"
                                                 << "Busy"
                                                 << "Busy"
                                                 << "Busy"
                                                 << "Busy"
                                                 << "is in use by another program";
        QTest::newRow("folder read-only") << "folder"
                                          << "ReadOnly"
                                          << "ReadOnly"
                                          << "ReadOnly"
                                          << "ReadOnly"
                                          << "that holds the database file cannot "
                                             "be written";
        // Not checked at start-up: nothing can be written into it.
        QTest::newRow("file read-only") << "file"
                                        << "ReadOnly"
                                        << "ReadOnly"
                                        << "ok"
                                        << "-"
                                        << "is write-protected";
        // Left by a program of another user, say: read, but never written.
        QTest::newRow("log files read-only")
            << "logs"
            << "sound"
            << "ReadOnly"
            << "ok"
            << "-"
            << "The log files \"orvexa.mdb-wal\" and \"orvexa.mdb-shm\" beside the database "
               "file";
        QTest::newRow("disk full") << "full"
                                   << "Full"
                                   << "Full"
                                   << "Full"
                                   << "Full"
                                   << "is full";
    }
    void soundFileNotUsableNow() {
        QFETCH(QString, cause);
        QFETCH(QString, check);
        QFETCH(QString, open);
        QFETCH(QString, integrity);
        QFETCH(QString, backup);
        QFETCH(QString, openSays);
        QTemporaryDir work;
        const QString folder = work.filePath("site");
        std::optional<FullDisk> disk;
        if (cause == "full") {
            disk.emplace(folder);
            if (!disk->failure().isEmpty()) QSKIP(qPrintable(disk->failure()));
        }
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/orvexa.mdb";
        makeDatabase(path);
        const QByteArray before = FileBytes(path);

        std::optional<ExclusiveHolder> holder;
        std::optional<ReadOnlyPath> readOnly, readOnlyShm;
        if (cause == "held") holder.emplace(path);
        if (cause == "folder") readOnly.emplace(folder);
        if (cause == "file") readOnly.emplace(path);
        if (cause == "logs") {
            // As SQLite leaves them; an empty one its owner's SQLite would
            // make writable again.
            for (const char* log : {"-wal", "-shm"}) {
                QFile f(path + log);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(32768, '\0'));
            }
            readOnly.emplace(path + "-wal");
            readOnlyShm.emplace(path + "-shm");
        }
        if (cause == "full") disk->fill();
        if (holder && !holder->failure().isEmpty()) QFAIL(qPrintable(holder->failure()));
        for (const auto* ro : {&readOnly, &readOnlyShm})
            if (*ro && !(*ro)->failure().isEmpty()) QSKIP(qPrintable((*ro)->failure()));

        const TDatabaseCheck c = QuickCheckDatabase(path);
        QVERIFY2(!c.damaged(), qPrintable(c.problems.join('|')));
        QCOMPARE(c.notChecked ? kindName(c.notChecked->kind()) : QString("sound"), check);

        const auto kindOf = [](const QString& failed) { return failed.section(':', 0, 0); };
        TDM dm(nullptr, path);
        dm.adoCon.setBusyTimeoutMs(200);
        const QString opened = failure([&] { dm.CheckConnection(); });
        QCOMPARE(kindOf(opened), open);
        QVERIFY2(opened.contains(openSays), qPrintable(opened));
        const QString checked = failure([&] {
            const TIntegrityReport r = CheckDatabaseIntegrity(path);
            QVERIFY2(r.ok(), qPrintable(r.findings.join('|')));
        });
        QCOMPARE(checked == "-" ? QString("ok") : kindOf(checked), integrity);
        const QString copy = work.filePath("copy.mdb");
        const QString backedUp = failure([&] { BackupDatabase(path, copy); });
        QCOMPARE(kindOf(backedUp), backup);
        QCOMPARE(QFile::exists(copy), backup == "-");
        for (const QString& said : {opened, checked, backedUp})
            QVERIFY2(!said.contains("not a usable database") && !said.contains("damaged"),
                     qPrintable(said));
        QVERIFY(FileBytes(path) == before);

        // The cause gone, the same file is sound and takes a row: nothing
        // that the attempts left behind stands in the way.
        holder.reset();
        readOnly.reset();
        readOnlyShm.reset();
        if (disk) disk->makeRoom();
        QVERIFY(!QuickCheckDatabase(path).notChecked);
        QVERIFY(!QuickCheckDatabase(path).damaged());
        dm.CheckConnection();
        dm.AppendIslem(SampleIslem());
        QCOMPARE(dm.FindIslemlerMaxId(), 3001);
    }

    // A cause that arises while the file is in use: the row is refused with
    // the cause and the file keeps what it held.
    void causeArisesInUse_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("write");
        QTest::newRow("another program takes the file") << "held"
                                                        << "Busy";
        QTest::newRow("the disk fills") << "full"
                                        << "Full";
    }
    void causeArisesInUse() {
        QFETCH(QString, cause);
        QFETCH(QString, write);
        QTemporaryDir work;
        const QString folder = work.filePath("site");
        std::optional<FullDisk> disk;
        if (cause == "full") {
            disk.emplace(folder);
            if (!disk->failure().isEmpty()) QSKIP(qPrintable(disk->failure()));
        }
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/orvexa.mdb";
        makeDatabase(path);
        TDM dm(nullptr, path);
        dm.adoCon.setBusyTimeoutMs(200);
        dm.CheckConnection();
        dm.adoCon.open();
        std::optional<ExclusiveHolder> holder;
        if (cause == "held") holder.emplace(path, ExclusiveHolder::Hold::Writes);
        if (cause == "full") disk->fill();
        if (holder && !holder->failure().isEmpty()) QFAIL(qPrintable(holder->failure()));
        IslemRow row = SampleIslem();
        row.ADRES = QString(200000, QChar(0x15F));  // more than a full disk takes
        const QString said = failure([&] { dm.AppendIslem(row); });
        QCOMPARE(said.section(':', 0, 0), write);
        holder.reset();
        if (disk) disk->makeRoom();
        QCOMPARE(dm.FindIslemlerMaxId(), 3000);
        dm.AppendIslem(row);
        QCOMPARE(dm.FindIslemlerMaxId(), 3001);
    }

    void backupsNewestFirst() {
        const QString path = dir.filePath("site/orvexa.mdb");
        QVERIFY(QDir().mkpath(dir.filePath("site/Yedek")));
        QCOMPARE(DatabaseBackups(path), QStringList());
        const QDateTime now = QDateTime::currentDateTime();
        int age = 3;
        for (const char* name :
             {"orvexa-2026-12-09.mdb", "orvexa-2026-12-10.mdb", "orvexa-2026-12-11.mdb"}) {
            QFile f(dir.filePath(QString("site/Yedek/") + name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();  // else closing writes, and stamps the file now
            f.setFileTime(now.addDays(-age--), QFileDevice::FileModificationTime);
        }
        QFile other(dir.filePath("site/Yedek/notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        const QStringList found = DatabaseBackups(path);
        QCOMPARE(found.size(), 3);
        QVERIFY(found[0].endsWith("orvexa-2026-12-11.mdb"));
        QVERIFY(found[2].endsWith("orvexa-2026-12-09.mdb"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseCheck)
#include "tst_databasecheck.moc"
