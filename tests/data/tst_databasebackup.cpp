// Backups of a database in use, the integrity check, the daily backups and
// the modes of the files the program creates, on real files.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include "databasebackup.h"
#include "databaseschema.h"
#include "dbfixture.h"
#include "filemode.h"
#include "receipt.h"
#include "receiptdata.h"
#include "tdm.h"
#include "xlswriter.h"

// Registering the enum lets `refused_data` store `DatabaseError::Kind` in a QTest column and
// `refused` read it back with QFETCH; without it `addColumn<DatabaseError::Kind>` does not
// compile.
Q_DECLARE_METATYPE(DatabaseError::Kind)

namespace {

// A connection of the test's own to any SQLite file; closed at the end.
class RawFile {
  public:
    // Each instance gets its own connection name from a fresh UUID, so two RawFile objects, even
    // on the same path, never share an entry in Qt's global connection list. A failed open ends
    // the whole test run through qFatal, not just the current test.
    explicit RawFile(const QString& path) : name_("test-" + QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        if (!db.open()) qFatal("cannot open %s", qPrintable(path));
    }
    // The connection is fetched without reopening it and closed before it is removed; callers must
    // let every `db()` copy and query go first, which is why `copy` in
    // copyIsSnapshotOfCommittedRows lives in its own block.
    ~RawFile() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    void exec(const QString& sql) {
        QSqlQuery q(db());
        if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // Runs a query that must give at least one row and returns that row's first column; an error
    // or an empty result is fatal.
    QVariant value(const QString& sql) {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.value(0);
    }

  private:
    QString name_;
};

// Truncates any earlier content. A failed open records a test failure and returns from this helper
// only.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a before/after comparison on a missing
// target compares two empty arrays.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The connection lives only for the count and is closed on return, so the file is not held open
// afterwards.
int rows(const QString& path, const QString& table) {
    RawFile f(path);
    return f.value("SELECT count(*) FROM " + table).toInt();
}

// The part files a backup writes beside its target before the rename.
QStringList partFiles(const QString& folder) {
    // Hidden is included so that part files whose names start with a dot are also counted.
    return QDir(folder).entryList({"*.part-*"}, QDir::Files | QDir::Hidden);
}

// The mask keeps the permission bits plus setuid, setgid and sticky and drops the file type; a
// failed stat gives 0, which never equals an expected mode such as 0660.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace

class TestDatabaseBackup : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void copyIsSnapshotOfCommittedRows();
    void refused_data();
    void refused();
    void replaceOnlyWhenTold();
    void integrity_data();
    void integrity();
    void daily_data();
    void daily();
    void dailyOncePerDay();
    void dailyFolderUnwritable();
    void filesAreForOwnerAndGroup();
};

// Runs once before every other slot, so each file and folder the tests create is made under the
// restricted mode that filesAreForOwnerAndGroup checks.
void TestDatabaseBackup::initTestCase() {
    // As the programs' main functions do first.
    RestrictNewFilesToOwnerAndGroup();
}

// Committed rows still in the write-ahead log are in the copy, a
// transaction another connection has open is not, and it does not stop the
// backup. The copy stands alone: no log beside it, rollback journal mode.
void TestDatabaseBackup::copyIsSnapshotOfCommittedRows() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    for (int n = 0; n < 3; ++n)
        QVERIFY(dm.dbAboneEkle(QString("Abone %1").arg(n), "", "", "", QString("1000000%1").arg(n),
                               "", "", "", 0, 1));
    // The log must already hold the three rows; otherwise the test could not show that committed
    // rows still in the log reach the copy.
    QVERIFY(QFileInfo(f.path() + "-wal").size() > 0);
    QSqlDatabase writer = f.raw();
    QSqlQuery q(writer);
    // BEGIN IMMEDIATE takes the write lock and keeps it for the whole backup, with one row
    // inserted but not committed.
    QVERIFY(q.exec("BEGIN IMMEDIATE"));
    QVERIFY(
        q.exec("INSERT INTO ABONE (ISIM, SAYAC_NO, BAKIYE, CARPAN) "
               "VALUES ('Yarım', '20000000', 0, 1)"));

    const QString dest = f.folder() + "/kopya.mdb";
    BackupDatabase(f.path(), dest);
    // Committing only after the backup: the copy has the 3 committed rows, the source then has 4.
    QVERIFY(q.exec("COMMIT"));

    QCOMPARE(rows(dest, "ABONE"), 3);
    QCOMPARE(rows(f.path(), "ABONE"), 4);
    QVERIFY(!QFile::exists(dest + "-wal"));
    QVERIFY(partFiles(f.folder()).isEmpty());
    {
        RawFile copy(dest);
        // "delete" shows the copy is not in WAL mode, so it opens on its own with no log beside
        // it.
        QCOMPARE(copy.value("PRAGMA journal_mode").toString(), QString("delete"));
        QCOMPARE(copy.value("PRAGMA user_version").toInt(), SchemaVersion());
    }
    QVERIFY(CheckDatabaseIntegrity(dest).ok());
    // The program opens the copy as its database.
    TDM restored(nullptr, dest);
    restored.CheckConnection();
    QCOMPARE(restored.FindIslemlerMaxId(), 1);
}

// `setup` is a comma-separated list of steps that `refused` carries out; `message` is a substring
// expected in the error text.
void TestDatabaseBackup::refused_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("message");
    QTest::addColumn<DatabaseError::Kind>("kind");
    using K = DatabaseError::Kind;
    QTest::newRow("target exists") << "dest" << false << "already exists" << K::Other;
    // These rows pass replace = true, so the refusal comes from the file left beside the target,
    // not from the target existing.
    QTest::newRow("target in use (log)") << "dest,dest-wal" << true << "in use" << K::Busy;
    QTest::newRow("target in use (shared memory)")
        << "dest,dest-shm" << true << "in use" << K::Busy;
    QTest::newRow("target with a hot journal")
        << "dest,dest-journal" << true << "in use" << K::Busy;
    QTest::newRow("target is the database") << "self" << true << "onto itself" << K::Other;
    QTest::newRow("target is a folder") << "folder" << true << "is a folder" << K::Other;
    QTest::newRow("target's folder missing")
        << "nofolder" << false << "does not exist" << K::Missing;
    QTest::newRow("database missing") << "nosource" << false << "does not exist" << K::Missing;
    QTest::newRow("database is no database")
        << "garbage" << false << "not a database" << K::Corrupt;
    QTest::newRow("database damaged: copy fails its check")
        << "damaged" << false << "integrity check" << K::Corrupt;
}

// Each refusal says why, leaves an existing target as it was and no file of
// the copy behind.
void TestDatabaseBackup::refused() {
    QFETCH(QString, setup);
    QFETCH(bool, replace);
    QFETCH(QString, message);
    QFETCH(DatabaseError::Kind, kind);
    const QStringList steps = setup.split(',');
    // The flag is false for the garbage, damaged and nosource setups, which either write the
    // database file themselves or expect it absent.
    DbFixture f(!steps.contains("garbage") && !steps.contains("damaged") &&
                !steps.contains("nosource"));
    QString dest = f.folder() + "/kopya.mdb";
    if (steps.contains("garbage")) writeFile(f.path(), QByteArray(5000, 'x'));
    if (steps.contains("damaged")) MakeDamagedDatabase(f.path());
    if (steps.contains("dest")) writeFile(dest, "older backup");
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (steps.contains(QString("dest") + suffix)) writeFile(dest + suffix, "log");
    // `dest` is redirected before `before` is read, so for "self" the comparison covers the
    // database's own bytes.
    if (steps.contains("self")) dest = f.path();
    if (steps.contains("folder")) QVERIFY(QDir().mkpath(dest));
    // The last check of this test shows the backup does not create a missing target folder.
    if (steps.contains("nofolder")) dest = f.folder() + "/Yok/kopya.mdb";
    const QByteArray before = readFile(dest);
    const QByteArray database = readFile(f.path());

    // Reaching QFAIL means BackupDatabase returned normally; a refusal must come as a
    // DatabaseError.
    try {
        BackupDatabase(f.path(), dest, replace);
        QFAIL("the backup was not refused");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        QCOMPARE(e.kind(), kind);
    }
    // Both the target and the source must be byte-for-byte as they were, and no part file may
    // remain.
    QCOMPARE(readFile(dest), before);
    QCOMPARE(readFile(f.path()), database);
    QVERIFY(partFiles(f.folder()).isEmpty());
    QVERIFY(!QFile::exists(f.folder() + "/Yok"));
}

void TestDatabaseBackup::replaceOnlyWhenTold() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    QVERIFY(dm.dbAboneEkle("Eski", "", "", "", "10000001", "", "", "", 0, 1));
    const QString dest = f.folder() + "/kopya.mdb";
    BackupDatabase(f.path(), dest);
    QVERIFY(dm.dbAboneEkle("Yeni", "", "", "", "10000002", "", "", "", 0, 1));
    // Without the replace flag an existing target is refused, so the copy still has only the first
    // row.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, BackupDatabase(f.path(), dest));
    QCOMPARE(rows(dest, "ABONE"), 1);
    BackupDatabase(f.path(), dest, true);
    QCOMPARE(rows(dest, "ABONE"), 2);
    QVERIFY(partFiles(f.folder()).isEmpty());
}

void TestDatabaseBackup::integrity_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("finding");
    // `version` is the expected `schemaVersion` of the report: -1 for the file that is no
    // database, 0 for the damaged one.
    QTest::newRow("sound") << "sound" << true << SchemaVersion() << "ok";
    QTest::newRow("older version") << "v1" << true << 1 << "ok";
    QTest::newRow("index disagrees with table") << "damaged" << false << 0 << "missing from index";
    QTest::newRow("no database") << "garbage" << false << -1 << "not a database";
}

void TestDatabaseBackup::integrity() {
    QFETCH(QString, file);
    QFETCH(bool, ok);
    QFETCH(int, version);
    QFETCH(QString, finding);
    // False here because each row writes the database file itself.
    DbFixture f(false);
    if (file == "sound") CreateDatabase(f.path(), "Yönetici", "1234");
    if (file == "v1") CreateDatabase(f.path(), "Yönetici", "1234", 1);
    if (file == "damaged") MakeDamagedDatabase(f.path());
    if (file == "garbage") writeFile(f.path(), QByteArray(5000, 'x'));
    const QByteArray before = readFile(f.path());
    const TIntegrityReport report = CheckDatabaseIntegrity(f.path());
    QCOMPARE(report.ok(), ok);
    QCOMPARE(report.schemaVersion, version);
    QVERIFY2(report.findings.join('\n').contains(finding), qPrintable(report.findings.join('\n')));
    // Checking changes nothing, an older file is not brought up to date.
    QCOMPARE(readFile(f.path()), before);
}

void TestDatabaseBackup::daily_data() {
    // Each number is an age in days, counted back from `today`, of a backup present before the
    // call.
    QTest::addColumn<QList<int>>("before");  // backups of so many days ago
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QList<int>>("after");
    QList<int> month, month0;
    for (int d = 1; d <= 30; ++d) month << d;
    for (int d = 0; d < 30; ++d) month0 << d;
    QTest::newRow("first") << QList<int>{} << 30 << true << QList<int>{0};
    // Ages 1 to 30 plus today's new one make 31 backups; keep 30 removes age 30 and leaves 0 to
    // 29. Removed = 30 + 1 − 30 = 1.
    QTest::newRow("30 kept, the 31st oldest removed") << month << 30 << true << month0;
    QTest::newRow("gaps: fewer than kept")
        << QList<int>{1, 4, 90} << 30 << true << QList<int>{0, 1, 4, 90};
    // 31 backups with keep 3 leave ages 0, 1 and 2; removed = 30 + 1 − 3 = 28.
    QTest::newRow("setting lowered") << month << 3 << true << QList<int>{0, 1, 2};
    QTest::newRow("keep 1: only today's") << QList<int>{1, 2} << 1 << true << QList<int>{0};
    // Keep 0 makes nothing and removes nothing: removed = 30 + 0 − 30 = 0.
    QTest::newRow("0: none made, none removed") << month << 0 << false << month;
    // With today's backup already there, nothing is made, and ages 1 and 2 stay even though keep
    // is 1, so pruning happens only alongside a new backup.
    QTest::newRow("today's there: nothing")
        << QList<int>{0, 1, 2} << 1 << false << QList<int>{0, 1, 2};
}

// Backups are named after the database and the day; the newest `keep` stay,
// files that are not daily backups of this database are never touched.
void TestDatabaseBackup::daily() {
    QFETCH(QList<int>, before);
    QFETCH(int, keep);
    QFETCH(bool, made);
    QFETCH(QList<int>, after);
    DbFixture f;
    // A fixed day makes the expected file names predictable.
    const QDate today(2026, 12, 12);
    const QString folder = f.folder() + "/Yedek";
    QVERIFY(QDir().mkpath(folder));
    const QString sample = f.folder() + "/sample.mdb";
    // Each older backup is a copy of this real database under its past day's name from
    // DailyBackupPath.
    BackupDatabase(f.path(), sample);
    for (int d : before) QVERIFY(QFile::copy(sample, DailyBackupPath(f.path(), today.addDays(-d))));
    // Names that look like daily backups but are not: an impossible day, another base name, an
    // extra suffix, plus a text file; all must survive.
    const QStringList others = {"notlar.txt", "orvexa-2026-13-45.mdb", "site-2020-01-01.mdb",
                                "orvexa-2020-01-01.mdb.bak"};
    for (const QString& o : others) writeFile(folder + "/" + o, "x");

    const TDailyBackup done = DailyBackup(f.path(), today, keep);

    QCOMPARE(done.made.isEmpty(), !made);
    if (made) {
        QCOMPARE(done.made, folder + "/orvexa-2026-12-12.mdb");
        QVERIFY(CheckDatabaseIntegrity(done.made).ok());
    }
    QStringList expected = others;
    // The same name format as the daily backups; sorting matches the name order of the QDir
    // listing.
    for (int d : after) expected << today.addDays(-d).toString("'orvexa-'yyyy-MM-dd'.mdb'");
    expected.sort();
    QCOMPARE(QDir(folder).entryList(QDir::Files), expected);
    // Every file in `before`, plus the new one if made, is either still listed in `after` or
    // counted as removed.
    QCOMPARE(done.removed.size(), before.size() + (made ? 1 : 0) - after.size());
}

void TestDatabaseBackup::dailyOncePerDay() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    const QDate today(2026, 3, 1);
    const TDailyBackup first = DailyBackup(f.path(), today, 30);
    QVERIFY(!first.made.isEmpty());
    QVERIFY(dm.dbAboneEkle("Sonra", "", "", "", "10000009", "", "", "", 0, 1));
    // A second call on the same day makes nothing, and the first backup still has 0 rows, so it
    // was not rewritten.
    QVERIFY(DailyBackup(f.path(), today, 30).made.isEmpty());
    QCOMPARE(rows(first.made, "ABONE"), 0);
    // The next day's has the row.
    const TDailyBackup next = DailyBackup(f.path(), today.addDays(1), 30);
    QCOMPARE(rows(next.made, "ABONE"), 1);
    // The second day's backup makes two in all, well under keep 30, so nothing is removed.
    QVERIFY(next.removed.isEmpty());
}

// A folder that cannot be made: the failure says so and no older backup is
// removed.
void TestDatabaseBackup::dailyFolderUnwritable() {
    DbFixture f;
    // A plain file named like the backup folder, so the folder cannot be created.
    writeFile(f.folder() + "/Yedek", "a file where the folder should be");
    try {
        DailyBackup(f.path(), QDate(2026, 3, 1), 30);
        QFAIL("no failure");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.text().contains("Yedek"), qPrintable(e.text()));
    }
    // The blocking file itself is left untouched.
    QCOMPARE(readFile(f.folder() + "/Yedek"), QByteArray("a file where the folder should be"));
}

// Each file the program's code creates: read and write for owner and group,
// nothing for others; its folders likewise.
void TestDatabaseBackup::filesAreForOwnerAndGroup() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    QVERIFY(dm.dbAboneEkle("Abone", "", "", "", "10000001", "", "", "", 0, 1));
    // While the connection is open its log and shared memory are there.
    const QStringList files = {f.path(), f.path() + "-wal", f.path() + "-shm"};
    for (const QString& file : files) QCOMPARE(modeOf(file), mode_t(0660));

    const QString dest = f.folder() + "/kopya.mdb";
    BackupDatabase(f.path(), dest);
    QCOMPARE(modeOf(dest), mode_t(0660));
    const TDailyBackup daily = DailyBackup(f.path(), QDate(2026, 1, 2), 30);
    QCOMPARE(modeOf(daily.made), mode_t(0660));
    // Folders get 0770: the execute bit lets owner and group enter them.
    QCOMPARE(modeOf(f.folder() + "/Yedek"), mode_t(0770));

    // `Makbuz()` gives something assignable; it is reset to a default MakbuzData before the number
    // is set.
    Makbuz() = MakbuzData{};
    Makbuz().FATURA_NO = "17";
    TReceiptDocument receipt(TReceiptKind::Makbuz);
    receipt.Prepare();
    const QString pdf = MakbuzPdfPath("17");
    QVERIFY(receipt.ExportPdf(pdf, "t", "s").ok);
    QCOMPARE(modeOf(pdf), mode_t(0660));
    QCOMPARE(modeOf(f.folder() + "/Makbuzlar"), mode_t(0770));

    const QString xls = f.folder() + "/islemler.xls";
    TXlsWriter w(xls, {"ISIM"});
    QVERIFY(w.addRow({"Abone"}));
    // The mode is checked only after `finish` has returned true.
    QVERIFY(w.finish());
    QCOMPARE(modeOf(xls), mode_t(0660));
}

// QTEST_MAIN creates the application object and runs each private slot in order, each `_data` slot
// supplying rows to its test.
QTEST_MAIN(TestDatabaseBackup)
#include "tst_databasebackup.moc"
