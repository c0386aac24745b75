// Schema versions and their migrations, the pending operations journal and
// the kinds of database failure, on real files.
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <vector>

#include "databasemigrations.h"
#include "databaseschema.h"
#include "databaseusers.h"
#include "dbfixture.h"
#include "localclock.h"
#include "password.h"
#include "rights.h"
#include "tdm.h"

// Registers TPendingIslem with QVariant, so that pendingRoundTrip_data can add a column of that
// type and pendingRoundTrip can fetch it with QFETCH.
Q_DECLARE_METATYPE(TPendingIslem)

namespace {

using Kind = DatabaseError::Kind;

// Child modes of this test program; the file's path is in kChildPathEnv.
constexpr char kChildEnv[] = "ORVEXA_TEST_JOURNAL_CHILD";
// startChild sets both variables before it starts this same executable again. main reads them, and
// when a child mode is set it runs that mode instead of the tests.
constexpr char kChildPathEnv[] = "ORVEXA_TEST_JOURNAL_PATH";

// The tables that rows() walks, in this order. A migration must leave every row of these tables
// exactly as it found it.
const QStringList kVersion1Tables = {"ABONE", "ISLEMLER", "KULLANICILAR", "ORVEXA_QUERIES"};

// Gives the word that failure() puts before a DatabaseError's text. The expected strings in the
// tests begin with these words, as in "Busy: …". A value outside the listed kinds yields "?".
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

// The error `f` throws: "Kind: text"; empty when it throws none.
QString failure(const std::function<void()>& f) {
    // Only DatabaseError is caught. Any other exception leaves this function and fails the running
    // test instead of turning into text.
    try {
        f();
    } catch (const DatabaseError& e) {
        return kindName(e.kind()) + ": " + e.text();
    }
    return QString();
}

// A setup helper for steps whose failure is not what a test is about. It stops the whole test
// program with qFatal when prepare or exec fails. The values are bound positionally, in list
// order.
void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql))
        qFatal("prepare %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) qFatal("exec %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// A file as the program of version 1 left it, with rows in every table.
void makeVersion1File(DbFixture& f) {
    // Creates the file at schema version 1. It then adds one ABONE row, a second user, and two
    // ISLEMLER rows. The ISLEMLER rows go through the spIslemEkle query stored in the file itself,
    // as the version-1 program wrote them.
    CreateDatabase(f.path(), "Yönetici", "1234", 1);
    QSqlDatabase db = f.raw();
    // The row mixes an address containing a newline, an empty TEL1, a NULL TEL2, a real and an
    // integer. rows() then has several storage classes to compare across a migration.
    exec(db,
         "INSERT INTO ABONE (ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, BAKIYE, "
         "CARPAN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {"Ayşe Yılmaz", "Gül Sok. 3\nAnkara", "", QVariant(), "10482731", "A", "2", "5", 12.5, 2});
    exec(db, "INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES (?, ?, 0)",
         {"Demo", HashPassword("demo")});
    const QString islemEkle =
        f.rawValue("SELECT SQL FROM ORVEXA_QUERIES WHERE NAME = 'spIslemEkle'").toString();
    // Runs the stored SQL once for SampleIslem(1) and once for SampleIslem(2). This gives ISLEMLER
    // rows 1 and 2.
    for (int n = 1; n <= 2; ++n) exec(db, islemEkle, SampleIslem(n).spIslemEkleParameters());
}

// Every row of the version-1 tables in their version-1 columns, with the
// storage class of each value.
QStringList rows(QSqlDatabase db) {
    // Each row becomes "TABLE|col=value(type)" entries joined by '|'. The type is the QVariant's
    // type name, or "null", so a value whose storage class changes no longer compares equal. An
    // example entry is "TEL2=(null)".
    QStringList out;
    for (const QString& t : kVersion1Tables) {
        QSqlQuery q(db);
        // For ISLEMLER it selects ISLEM_ID and IslemlerColumns() by name instead of *. The output
        // therefore depends only on those columns and not on any column a migration adds.
        const QString columns =
            t == "ISLEMLER" ? "ISLEM_ID, " + IslemlerColumns().join(", ") : QString("*");
        // On a query error it returns a one-element list holding the error text. A QCOMPARE then
        // fails and shows the message, rather than comparing empty lists.
        if (!q.exec("SELECT " + columns + " FROM " + t + " ORDER BY rowid"))
            return {q.lastError().text()};
        while (q.next()) {
            QStringList row{t};
            for (int c = 0; c < q.record().count(); ++c)
                row << QString("%1=%2(%3)")
                           .arg(q.record().fieldName(c), q.value(c).toString(),
                                q.value(c).isNull() ? "null" : q.value(c).typeName());
            out << row.join('|');
        }
    }
    return out;
}

QString schema(QSqlDatabase db) {
    // Lists every schema object as "type | name | table | CREATE sql", sorted by type and name.
    // Comparing two dumps compares tables, indexes and triggers textually. A failed query gives an
    // empty string.
    QSqlQuery q(db);
    q.exec("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    QStringList out;
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString()}
                   .join(" | ");
    return out.join('\n');
}

int userVersion(DbFixture& f) {
    return f.rawValue("PRAGMA user_version").toInt();
}

// True only when exactly one sqlite_master entry has this name, whatever its type. It is false if
// the query fails.
bool hasTable(DbFixture& f, const QString& name) {
    QSqlQuery q(f.raw());
    q.prepare("SELECT count(*) FROM sqlite_master WHERE name = ?");
    q.addBindValue(name);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

// Returns an empty array when the file cannot be opened. The tests use it to check that a refused
// open left the file byte for byte as it was.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every field depends on n, so entries made from different n differ everywhere. For n = 1:
// creditBefore 41, creditAfter 191, aboneId 8, cardMeterBefore 12345671, cardInvoiceBefore
// "AB121". The time of creation carries 7·n milliseconds, so millisecond precision is tested on
// the way through the database.
TPendingIslem samplePending(int n = 1) {
    TPendingIslem p;
    p.kind = TPendingIslem::Kind::Load;
    p.created = QDateTime(QDate(2024, 3, 1), QTime(0, 0, 1, 7 * n));
    p.creditBefore = 40 + n;
    p.creditAfter = 190 + n;
    p.carpan = 2.5;
    p.bakiye = TMoney::FromKurus(1234);
    p.aboneId = 7 + n;
    p.writeStamp = QDateTime(QDate(2024, 3, 1), QTime(0, n));
    p.cardStampBefore = QDateTime(QDate(2023, 12, 31), QTime(23, 59));
    p.cardMeterBefore = 12345670 + n;
    p.cardInvoiceBefore = "AB12" + QString::number(n);
    p.row = SampleIslem(n);
    return p;
}

// Every field of an entry, for comparing a stored entry with the one given.
QString describe(const TPendingIslem& p) {
    // Joins every field with " | ". A QCOMPARE of two descriptions then prints the differing
    // field. Doubles use 17 significant digits and times include milliseconds, so any rounding in
    // storage shows up.
    QStringList s{QString::number(p.id),
                  p.kind == TPendingIslem::Kind::Refund ? "IADE" : "YUKLEME",
                  p.created.toString(Qt::ISODateWithMs),
                  QString::number(p.creditBefore),
                  QString::number(p.creditAfter),
                  QString::number(p.carpan, 'g', 17),
                  p.bakiye.toPlainText(),
                  QString::number(p.aboneId),
                  QString::number(int(p.state)),
                  p.writeStamp.toString(Qt::ISODateWithMs),
                  p.cardStampBefore.toString(Qt::ISODateWithMs),
                  QString::number(p.cardMeterBefore),
                  p.cardInvoiceBefore,
                  p.restoreStamp.toString(Qt::ISODateWithMs)};
    const IslemRow& r = p.row;
    s << r.ISIM << r.ADRES << r.TEL1 << r.TEL2 << r.SAYAC_NO << r.APARTMAN << r.KAT << r.DAIRE_NO
      << QString::number(r.KONTOR) << QString::number(r.RKONTOR) << QString::number(r.TKONTOR)
      << r.FATURA_NO;
    for (double t : {r.T0, r.T1, r.T2, r.T3, r.T4}) s << QString::number(t, 'g', 17);
    s << r.TAHSILAT_YERI << QString::number(r.COKLU_TARIFE) << QString::number(r.DUSUK_ALARM)
      << QString::number(r.TARIFE_YAPISI) << r.KART_SERINO << QString::number(r.CIHAZ_ID)
      << r.YUKLENME_TS.toString(Qt::ISODateWithMs) << r.SITE_ADI << QString::number(r.PESIN_ODEME)
      << r.OPERATOR << QString::number(r.KWH, 'g', 17);
    return s.join(" | ");
}

// Are the ISLEMLER rows a and b the same in every column, the file's storage
// class included?
bool sameIslem(DbFixture& f, int a, int b, const QStringList& except = {}) {
    // Builds one null-safe equality per column, leaving out the names in except. On a server this
    // is IS NOT DISTINCT FROM. On a file it is IS plus equal typeof(), so 1 against 1.0 or '1'
    // counts as different.
    QStringList same;
    for (const QString& c : IslemlerColumns())
        if (!except.contains(c))
            same << (f.onServer() ? QString("a.%1 IS NOT DISTINCT FROM b.%1").arg(c)
                                  : QString("a.%1 IS b.%1 AND typeof(a.%1) = typeof(b.%1)").arg(c));
    QSqlQuery q(f.raw());
    // The count is 1 only when both ISLEM_IDs exist and every compared column matches. A missing
    // id gives 0.
    q.prepare(
        "SELECT count(*) FROM ISLEMLER a, ISLEMLER b WHERE a.ISLEM_ID = ? AND b.ISLEM_ID = ? "
        "AND " +
        same.join(" AND "));
    q.addBindValue(a);
    q.addBindValue(b);
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

// The table name is pasted into the SQL. It is only called with fixed names from this file.
int count(DbFixture& f, const QString& table) {
    return f.rawValue("SELECT count(*) FROM " + table).toInt();
}

// Child: store a pending entry, report its id, wait to be killed.
int childBeginAndWait(const QString& path) {
    // The id is printed only after BeginPending has returned. When the parent reads the line,
    // storing has finished. The parent kills the process during the sleep, and the 60 s sleep
    // bounds the wait if it never does.
    TDM dm(nullptr, path);
    const qint64 id = dm.BeginPending(samplePending(7));
    std::printf("PENDING %lld\n", static_cast<long long>(id));
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
}

// The program's migrations and then `last`.
std::vector<TMigration> migrationsAnd(void (*last)(QSqlDatabase&)) {
    // Copies the program's own steps and appends one more targeting SchemaVersion() + 1. The test
    // step therefore runs after every real migration, within the same MigrateDatabase call.
    std::vector<TMigration> steps(Migrations().begin(), Migrations().end());
    steps.push_back({SchemaVersion() + 1, last});
    return steps;
}

// Child: migrate with a last step that writes and then waits to be killed.
int childMigrateAndWait(const QString& path) {
    // The extra step writes a row and then blocks, so the kill lands while the migration is still
    // inside its last step. crashDuringMigrationLeavesOldVersion then expects neither that row nor
    // any earlier migration step to be in the file.
    const std::vector<TMigration> steps = migrationsAnd([](QSqlDatabase& db) {
        QSqlQuery(db).exec("INSERT INTO ABONE (ISIM) VALUES ('half-way')");
        std::printf("MIGRATING\n");
        std::fflush(stdout);
        QThread::sleep(60);
    });
    // A connection of its own, named "child", running MigrateDatabase directly rather than through
    // TDM. Exit code 2 means the file could not be opened.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "child");
    db.setDatabaseName(path);
    if (!db.open()) return 2;
    MigrateDatabase(db, path, steps);
    return 0;
}

// Starts this program in a child mode and returns the first line it prints.
QByteArray startChild(QProcess& child, const char* mode, const QString& path) {
    // Both variables are added to the inherited environment. The child then takes the same branch
    // in main.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, mode);
    env.insert(kChildPathEnv, path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    // An empty result means the child never started. The callers' comparisons then fail.
    if (!child.waitForStarted()) return QByteArray();
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(20000)) line += child.readAll();
    return line.trimmed();
}

void killChild(QProcess& child) {
    child.kill();  // SIGKILL: no clean-up, no rollback, no checkpoint
    // Waiting for the finish sets exitStatus, so the caller can check for CrashExit.
    child.waitForFinished();
}

}  // namespace

// QTest runs the private slots in the order declared. Each *_data slot supplies the rows of the
// slot with the same name.
class TestJournal : public QObject {
    Q_OBJECT
  private slots:
    void migratesVersion1File();
    void newFileHasMigratedSchema();
    void versions_data();
    void versions();
    void failedMigrationLeavesOldVersion_data();
    void failedMigrationLeavesOldVersion();
    void crashDuringMigrationLeavesOldVersion();
    void stockShellUsesMigratedFile();
    void pendingRoundTrip_data();
    void pendingRoundTrip();
    void pendingListAndDiscard();
    void completeOnlyOnce_data();
    void completeOnlyOnce();
    void failedCompleteChangesNothing_data();
    void failedCompleteChangesNothing();
    void pendingSurvivesKill();
    void errorKinds_data();
    void errorKinds();
    void version3SiteMigrates();
    void loadDeductsItsBalanceOnce();
    void decisionsByHand_data();
    void decisionsByHand();
    void pendingForCardOrMeter();
};

void TestJournal::migratesVersion1File() {
    ORVEXA_FILE_CASE();
    DbFixture f(false);
    makeVersion1File(f);
    QCOMPARE(userVersion(f), 1);
    QVERIFY(!hasTable(f, "ISLEM_BEKLEYEN"));
    const QStringList before = rows(f.raw());
    // Counts in kVersion1Tables order: 1 ABONE row, 2 ISLEMLER rows, 2 KULLANICILAR rows and 3
    // ORVEXA_QUERIES rows.
    QCOMPARE(before.size(), 1 + 2 + 2 + 3);

    // The inner block ends dm before the file is inspected through the raw connection.
    // FindIslemlerMaxId returning 2 shows the version-1 rows are readable right after opening.
    qint64 id = 0;
    {
        TDM dm(nullptr, f.path());
        QCOMPARE(dm.FindIslemlerMaxId(), 2);
        id = dm.BeginPending(samplePending());
    }
    // Opening through TDM has moved the file to the current version. No version-1 row changed in
    // the process.
    QCOMPARE(userVersion(f), SchemaVersion());
    QCOMPARE(rows(f.raw()), before);

    // Opened again: nothing is migrated twice, the entry made since stays.
    TDM dm(nullptr, f.path());
    // A second opening finds the file already current. The one entry stored after migrating is
    // still listed under its id.
    const QList<TPendingIslem> pending = dm.PendingIslemler();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending[0].id, id);
    QCOMPARE(userVersion(f), SchemaVersion());
    QCOMPARE(rows(f.raw()), before);
}

void TestJournal::newFileHasMigratedSchema() {
    ORVEXA_FILE_CASE();
    DbFixture fresh;
    DbFixture old(false);
    makeVersion1File(old);
    // Opening and closing a TDbConnection is enough to migrate the old file.
    TDbConnection con("migrate", old.path());
    con.open();
    con.close();
    QCOMPARE(userVersion(fresh), SchemaVersion());
    QCOMPARE(userVersion(old), SchemaVersion());
    // The migrated file and a newly created one must have the same schema text, object for object.
    // A migration that differed from creation in any table, index or trigger would fail here.
    QCOMPARE(schema(old.raw()), schema(fresh.raw()));
    QVERIFY(schema(fresh.raw()).contains("ISLEM_BEKLEYEN"));
}

void TestJournal::versions_data() {
    // Each row creates a file at one version and then overwrites its header's version number. An
    // empty error means opening must bring the file to the current version.
    QTest::addColumn<int>("created");  // CreateDatabase at this version
    QTest::addColumn<int>("marked");   // then user_version set to this one
    QTest::addColumn<QString>("error");

    QTest::newRow("version 1") << 1 << 1 << "";
    // A version-1 file whose header says 0 must still be migrated.
    QTest::newRow("version lost") << 1 << 0 << "";
    QTest::newRow("version 2") << 2 << 2 << "";
    const int v = SchemaVersion();
    QTest::newRow("current") << v << v << "";
    QTest::newRow("next") << v << v + 1
                          << QString(
                                 "newer version of the program: it is at database version "
                                 "%1, this program knows versions up to %2")
                                 .arg(v + 1)
                                 .arg(v);
    QTest::newRow("far ahead") << v << 1000 << "at database version 1000";
    // A damaged header.
    QTest::newRow("negative") << v << -7 << "is damaged: its header gives the database version -7";
}

void TestJournal::versions() {
    ORVEXA_FILE_CASE();
    QFETCH(int, created);
    QFETCH(int, marked);
    QFETCH(QString, error);
    DbFixture f(false);
    CreateDatabase(f.path(), "Yönetici", "1234", created);
    exec(f.raw(), QString("PRAGMA user_version = %1").arg(marked));
    // Closing the raw connection first means the byte snapshot reflects everything written so far.
    f.raw().close();
    const QByteArray before = contents(f.path());

    TDM dm(nullptr, f.path());
    // CheckConnection is where the open, and any migration or refusal, happens.
    const QString text = failure([&] { dm.CheckConnection(); });
    if (error.isEmpty()) {
        QCOMPARE(text, QString());
        QCOMPARE(userVersion(f), SchemaVersion());
        QVERIFY(hasTable(f, "ISLEM_BEKLEYEN"));
    } else {
        // A negative mark is expected to fail as Corrupt and anything else as Newer. Every
        // expected text also names the file's path.
        const QString kind = marked < 0 ? "Corrupt: " : "Newer: ";
        QVERIFY2(text.startsWith(kind) && text.contains(error) && text.contains(f.path()),
                 qPrintable(text));
        // After a refusal the connection must not stay open. The file keeps its bytes and its
        // version number.
        QVERIFY(!dm.adoCon.isOpen());
        QCOMPARE(contents(f.path()), before);
        QCOMPARE(userVersion(f), marked);
    }
}

void TestJournal::failedMigrationLeavesOldVersion_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("kind");
    // An expected error must begin with "<kind>: Bringing the database file "<path>" <detail>".
    QTest::addColumn<QString>("detail");  // after "Bringing the database file "<path>" "
    // The migration's own table made already: its first statement fails.
    QTest::newRow("table in the way")
        << "table"
        << "Other"
        << "up to version 2 failed: table ISLEM_BEKLEYEN already exists";
    // Migration 2 has run and a further step fails after a write of its own.
    QTest::newRow("later step fails")
        << "step"
        << "Other" << QString("up to version %1 failed: step refused").arg(SchemaVersion() + 1);
    // Another program holds the file: the migration cannot start.
    QTest::newRow("file locked") << "locked"
                                 << "Busy"
                                 << QString(
                                        "up to version %1 failed: another program is "
                                        "using the database file")
                                        .arg(SchemaVersion());
}

void TestJournal::failedMigrationLeavesOldVersion() {
    ORVEXA_FILE_CASE();
    QFETCH(QString, how);
    QFETCH(QString, kind);
    QFETCH(QString, detail);
    DbFixture f(false);
    makeVersion1File(f);
    // Only in the "table" case does the table exist beforehand.
    if (how == "table") exec(f.raw(), "CREATE TABLE ISLEM_BEKLEYEN (X)");
    const QStringList before = rows(f.raw());
    QString text;
    if (how == "step") {
        // The extra step inserts a row and then throws. The whole migration, migration 2 included,
        // must then be undone.
        const std::vector<TMigration> steps = migrationsAnd([](QSqlDatabase& db) {
            QSqlQuery(db).exec("INSERT INTO ABONE (ISIM) VALUES ('half-way')");
            throw DatabaseError("step refused");
        });
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "step");
        db.setDatabaseName(f.path());
        QVERIFY(db.open());
        text = failure([&] { MigrateDatabase(db, f.path(), steps); });
        // The handle is reset before removeDatabase, because Qt warns and keeps the connection
        // while a QSqlDatabase copy is still alive.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("step");
    } else {
        // BEGIN EXCLUSIVE on the raw connection holds the file's lock. The 100 ms busy timeout
        // makes the open give up quickly. The ROLLBACK afterwards releases the lock before the
        // checks below read the file.
        if (how == "locked") exec(f.raw(), "BEGIN EXCLUSIVE");
        TDM dm(nullptr, f.path());
        dm.adoCon.setBusyTimeoutMs(100);
        text = failure([&] { dm.CheckConnection(); });
        QVERIFY(!dm.adoCon.isOpen());
        if (how == "locked") exec(f.raw(), "ROLLBACK");
    }
    QVERIFY2(text.startsWith(
                 QString("%1: Bringing the database file \"%2\" %3").arg(kind, f.path(), detail)),
             qPrintable(text));
    // Whatever the cause, the file is still at version 1 with the same rows and passes
    // integrity_check. ISLEM_BEKLEYEN exists only where the test made it itself.
    QCOMPARE(userVersion(f), 1);
    QCOMPARE(rows(f.raw()), before);
    QCOMPARE(hasTable(f, "ISLEM_BEKLEYEN"), how == "table");
    QCOMPARE(f.rawValue("PRAGMA integrity_check").toString(), QString("ok"));
}

void TestJournal::crashDuringMigrationLeavesOldVersion() {
    ORVEXA_FILE_CASE();
    DbFixture f(false);
    makeVersion1File(f);
    const QStringList before = rows(f.raw());
    // The raw connection is closed before the child starts.
    f.raw().close();

    QProcess child;
    // "MIGRATING" arrives only once the extra step runs, which is after every real migration has
    // executed in the child.
    QCOMPARE(startChild(child, "migrate", f.path()), QByteArray("MIGRATING"));
    killChild(child);
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // After the kill, SQLite rolls back the uncommitted transaction when the file is next used.
    // The file is then intact, at version 1, with the extra ABONE row gone.
    QCOMPARE(f.rawValue("PRAGMA integrity_check").toString(), QString("ok"));
    QCOMPARE(userVersion(f), 1);
    QCOMPARE(rows(f.raw()), before);
    QVERIFY(!hasTable(f, "ISLEM_BEKLEYEN"));
    // The program then migrates it as any version-1 file.
    TDM dm(nullptr, f.path());
    // A file left this way is migrated normally on the next open.
    dm.CheckConnection();
    QCOMPARE(userVersion(f), SchemaVersion());
    QCOMPARE(rows(f.raw()), before);
}

void TestJournal::stockShellUsesMigratedFile() {
    ORVEXA_FILE_CASE();
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    // The test needs the standalone sqlite3 command-line program, so it skips when none is on the
    // PATH.
    if (shell.isEmpty()) QSKIP("the sqlite3 program is not installed (Debian package sqlite3)");
    DbFixture f(false);
    makeVersion1File(f);
    {
        TDM dm(nullptr, f.path());
        dm.BeginPending(samplePending());
        // The first entry stays pending and the second is completed. ISLEM_BEKLEYEN ends with 1
        // row, and ISLEMLER with 3: the 2 version-1 rows plus the completed one.
        dm.CompletePending(dm.BeginPending(samplePending(2)), SampleIslem(3));
    }
    f.raw().close();
    auto run = [&](const QString& sql) {
        QProcess p;
        p.start(shell, {f.path(), sql});
        p.waitForFinished(60000);
        // Standard output and standard error are merged. Any error message the shell prints
        // therefore shows up in the comparison.
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };
    // integrity_check also evaluates every CHECK constraint on every row.
    QCOMPARE(run("PRAGMA integrity_check"), QString("ok"));
    const QString copy = f.folder() + "/copy.mdb";
    // VACUUM INTO prints nothing when it succeeds, so empty output is the expected result. The
    // copy shows that another SQLite build can rewrite the file.
    QCOMPARE(run(QString("VACUUM INTO '%1'").arg(copy)), QString());
    QProcess p;
    p.start(shell, {copy,
                    "PRAGMA user_version; SELECT count(*) FROM ISLEM_BEKLEYEN; "
                    "SELECT count(*) FROM ISLEMLER"});
    p.waitForFinished(60000);
    // Expects three lines: the current version, one pending entry and three ISLEMLER rows.
    QCOMPARE(QString::fromUtf8(p.readAll()).split('\n', Qt::SkipEmptyParts),
             QStringList({QString::number(SchemaVersion()), "1", "3"}));
}

void TestJournal::pendingRoundTrip_data() {
    QTest::addColumn<TPendingIslem>("entry");

    QTest::newRow("load") << samplePending();

    // A refund with zero credit after, a negative TKONTOR and negative balance, and a multiplier
    // of 1/3. The multiplier has no exact binary form, so a lossy round trip shows.
    TPendingIslem refund = samplePending(2);
    refund.kind = TPendingIslem::Kind::Refund;
    refund.creditBefore = 80;
    refund.creditAfter = 0;
    refund.row.KONTOR = 0;
    refund.row.RKONTOR = 80;
    refund.row.TKONTOR = -200;
    refund.bakiye = TMoney::FromKurus(-10);
    refund.carpan = 1.0 / 3;
    QTest::newRow("refund") << refund;

    TPendingIslem hostile = samplePending(3);
    // Covers quotes, LIKE wildcards, a backslash, Turkish dotted and dotless letters, and an
    // embedded U+0000 with text after it. The text after it must survive too.
    const QString texts = QString("O'Brien \"%_\\ İĞÜŞÖÇ ığüşöç a") + QChar(0) + "b";
    hostile.row.ISIM = texts;
    hostile.row.ADRES = "'; DROP TABLE ISLEMLER; --";
    hostile.row.SITE_ADI = QString(QChar(0)) + "%";
    hostile.row.OPERATOR = "Çağrı Işık";
    hostile.row.FATURA_NO = "ÇĞİÖŞÜ";
    hostile.row.TAHSILAT_YERI = "%_'\"";
    hostile.row.YUKLENME_TS = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999));
    QTest::newRow("quotes, percent, Turkish letters, 0x00") << hostile;

    // A default-constructed entry: its texts are empty, its multiplier and counters are whatever
    // the type defaults them to, and it has no time of loading.
    TPendingIslem bare;  // defaults: empty texts, no time of loading, zeros
    bare.created = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    bare.row.PESIN_ODEME = false;
    QTest::newRow("empty row") << bare;

    TPendingIslem extremes = samplePending(4);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int. Negating
    // it would not produce an int minimum.
    extremes.creditBefore = -2147483647 - 1;
    extremes.creditAfter = 2147483647;
    extremes.row.TKONTOR = -2147483647 - 1;
    extremes.row.DUSUK_ALARM = 255;
    extremes.row.CIHAZ_ID = 255;
    // 1e-300 is far below any cent value, so it tests that the real is stored as a double and not
    // rounded.
    extremes.row.KWH = 1e-300;
    QTest::newRow("extremes") << extremes;
}

void TestJournal::pendingRoundTrip() {
    QFETCH(TPendingIslem, entry);
    DbFixture f;
    TDM dm(nullptr, f.site());
    // Servers refuse text with U+0000. The test checks that refusal and that nothing was stored,
    // then strips the NULs and stores the rest.
    if (f.onServer() && describe(entry).contains(QChar(0))) {
        // A server's text holds no U+0000: refused, nothing stored; the rest
        // of the row goes through.
        const QString text = failure([&] { dm.BeginPending(entry); });
        QVERIFY2(text.startsWith("Refused: ") && text.contains("U+0000"), qPrintable(text));
        QCOMPARE(count(f, "ISLEM_BEKLEYEN"), 0);
        entry.row.ISIM.remove(QChar(0));
        entry.row.SITE_ADI.remove(QChar(0));
    }
    const qint64 id = dm.BeginPending(entry);
    QVERIFY(id > 0);
    // Counting through the raw connection, a second connection, shows the entry is committed and
    // not merely inside dm's transaction.
    QCOMPARE(count(f, "ISLEM_BEKLEYEN"), 1);  // committed: seen by another connection

    const QList<TPendingIslem> stored = dm.PendingIslemler();
    QCOMPARE(stored.size(), 1);
    TPendingIslem want = entry;
    want.id = id;
    QCOMPARE(describe(stored[0]), describe(want));
    // The times and the name length are compared separately. describe() alone would not reveal a
    // lost time zone or a name cut short at U+0000.
    QCOMPARE(stored[0].created, entry.created);
    QCOMPARE(stored[0].row.YUKLENME_TS, entry.row.YUKLENME_TS);
    QCOMPARE(stored[0].row.ISIM.size(), entry.row.ISIM.size());

    // Recorded as AppendIslem records the same row.
    dm.AppendIslem(entry.row);
    // AppendIslem makes ISLEMLER row 1 from the same row. Completing the entry therefore yields
    // ISLEM_ID 2, and the two rows can be compared column by column.
    const int islemId = dm.CompletePending(id, stored[0].row);
    QCOMPARE(islemId, 2);
    QCOMPARE(dm.FindIslemlerMaxId(), 2);
    // The same row, but that the recorded entry also keeps its multiplier
    // and a load the balance it deducted.
    QVERIFY(sameIslem(f, 1, 2, {"BAKIYE", "CARPAN"}));
    QCOMPARE(f.rawValue("SELECT CARPAN FROM ISLEMLER WHERE ISLEM_ID = 2").toDouble(), entry.carpan);
    const QVariant bakiye = f.rawValue("SELECT BAKIYE FROM ISLEMLER WHERE ISLEM_ID = 2");
    // A load stores the balance it deducted, as its stored real value. A refund stores NULL in
    // BAKIYE.
    if (entry.kind == TPendingIslem::Kind::Load)
        QCOMPARE(bakiye.toDouble(), entry.bakiye.toStoredReal());
    else
        QVERIFY(bakiye.isNull());
    QCOMPARE(f.rawValue("SELECT ISIM FROM ISLEMLER WHERE ISLEM_ID = 2").toString(), entry.row.ISIM);
    QCOMPARE(f.rawValue("SELECT TKONTOR FROM ISLEMLER WHERE ISLEM_ID = 2").toInt(),
             entry.row.TKONTOR);
    // Completing removes the entry from the journal.
    QCOMPARE(count(f, "ISLEM_BEKLEYEN"), 0);
    QVERIFY(dm.PendingIslemler().isEmpty());
}

void TestJournal::pendingListAndDiscard() {
    DbFixture f;
    TDM dm(nullptr, f.site());
    QList<qint64> ids;
    for (int n = 1; n <= 3; ++n) {
        TPendingIslem p = samplePending(n);
        // The creation times run backwards as n grows, from day 3 down to day 1. Listing must
        // follow the order stored, not the time.
        p.created = QDateTime(QDate(2024, 3, 4 - n), QTime(12, 0));  // clock running backwards
        ids << dm.BeginPending(p);
    }
    // Not stamped: it takes the program's clock.
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    // The fixed clock is used only for the unstamped entry. The scope guard restores the real
    // clock when the test ends, including when it fails.
    SetLocalClock([now] { return now; });
    const auto restore = qScopeGuard([] { SetLocalClock({}); });
    TPendingIslem unstamped = samplePending(4);
    unstamped.created = QDateTime();
    ids << dm.BeginPending(unstamped);

    QList<TPendingIslem> list = dm.PendingIslemler();
    QCOMPARE(list.size(), 4);
    for (int i = 0; i < 4; ++i) QCOMPARE(list[i].id, ids[i]);  // in the order stored
    // An entry stored without a time gets the program's clock at the moment it is stored.
    QCOMPARE(list[3].created, now);

    // Discarding an id that is already gone, or that never existed, must not throw. An escaping
    // DatabaseError would fail the test.
    dm.DiscardPending(ids[1]);
    dm.DiscardPending(ids[1]);  // gone already: no error
    dm.DiscardPending(12345);
    list = dm.PendingIslemler();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].id, ids[0]);
    QCOMPARE(list[1].id, ids[2]);
    // Discarding never writes to ISLEMLER.
    QCOMPARE(count(f, "ISLEMLER"), 0);

    // Numbers are never given twice, not even after the last entry went.
    dm.DiscardPending(ids[3]);
    // After the highest id is discarded, the next id must still be larger than it.
    QVERIFY(dm.BeginPending(samplePending()) > ids[3]);
}

void TestJournal::completeOnlyOnce_data() {
    QTest::addColumn<QString>("before");  // what happened to the entry first
    QTest::newRow("completed") << "complete";
    QTest::newRow("discarded") << "discard";
    QTest::newRow("never stored") << "none";
}

void TestJournal::completeOnlyOnce() {
    QFETCH(QString, before);
    DbFixture f;
    TDM dm(nullptr, f.site());
    // other stays pending throughout. The failed attempt must leave exactly that one entry, and
    // other's completion then shows the numbering went on undisturbed.
    const qint64 other = dm.BeginPending(samplePending(2));
    // 999 stands for an id that was never handed out, used only in the "never stored" row.
    qint64 id = 999;
    if (before != "none") {
        id = dm.BeginPending(samplePending());
        if (before == "complete") QCOMPARE(dm.CompletePending(id, SampleIslem()), 1);
        if (before == "discard") dm.DiscardPending(id);
    }
    // This is 1 after "complete" and 0 otherwise. other therefore becomes ISLEMLER number 2 or 1
    // respectively.
    const int islemler = count(f, "ISLEMLER");

    const QString text = failure([&] { dm.CompletePending(id, SampleIslem(5)); });
    // The refusal names the id and says "settled already". No ISLEMLER row is added.
    QVERIFY2(text.contains("settled already") && text.contains(QString::number(id)),
             qPrintable(text));
    QCOMPARE(count(f, "ISLEMLER"), islemler);
    QCOMPARE(dm.PendingIslemler().size(), 1);
    // The connection is usable and the numbers go on as before.
    QCOMPARE(dm.CompletePending(other, SampleIslem(2)), islemler + 1);
}

void TestJournal::failedCompleteChangesNothing_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("error");   // the file's
    // The server column holds "<kind>:|<fragment>", split at '|'. For example, "Refused:|character
    // varying(6)" must start with "Refused:" and contain "character varying(6)".
    QTest::addColumn<QString>("server");  // the server's: its kind, then a part of the text
    QTest::newRow("CHECK refuses the row")
        << "check"
        << "Refused: The database refused \"spIslemEkle\": CHECK constraint failed: FATURA_NO at "
           "most 6 characters"
        << "Refused:|character varying(6)";
    QTest::newRow("stored query missing") << "query"
                                          << "Other: The stored query \"spIslemEkle\" is missing"
                                          << "Other:|The stored query \"spIslemEkle\" is missing";
    QTest::newRow("file locked") << "locked"
                                 << "Busy: Recording the operation failed: another program"
                                 << "Busy:|lock timeout";
}

void TestJournal::failedCompleteChangesNothing() {
    QFETCH(QString, cause);
    QFETCH(QString, error);
    QFETCH(QString, server);
    DbFixture f;
    TDM dm(nullptr, f.site());
    dm.adoCon.setBusyTimeoutMs(100);
    const qint64 id = dm.BeginPending(samplePending());
    IslemRow row = SampleIslem();
    QString sql;
    // Seven characters break the six-character limit on FATURA_NO.
    if (cause == "check") row.FATURA_NO = "1234567";
    if (cause == "query") {
        sql = f.rawValue("SELECT SQL FROM ORVEXA_QUERIES WHERE NAME = 'spIslemEkle'").toString();
        // The stored query's SQL is saved first, so it can be put back for the retry.
        exec(f.raw(), "DELETE FROM ORVEXA_QUERIES WHERE NAME = 'spIslemEkle'");
    }
    if (cause == "locked" && !f.onServer()) exec(f.raw(), "BEGIN EXCLUSIVE");
    // On a server, ISLEMLER is locked inside an open transaction of the raw connection. On a file,
    // the exclusive transaction holds the whole file.
    if (cause == "locked" && f.onServer()) {  // the table another desk writes to
        QSqlQuery lock(f.raw());
        QVERIFY(lock.exec("BEGIN") && lock.exec("LOCK TABLE ISLEMLER IN EXCLUSIVE MODE"));
    }

    const QString text = failure([&] { dm.CompletePending(id, row); });
    if (f.onServer())
        QVERIFY2(
            text.startsWith(server.section('|', 0, 0)) && text.contains(server.section('|', 1)),
            qPrintable(text));
    else
        QVERIFY2(text.startsWith(error), qPrintable(text));
    // The lock must be released before the raw connection counts rows and dm lists its entries.
    if (cause == "locked") QVERIFY(QSqlQuery(f.raw()).exec("ROLLBACK"));
    // The failed completion added no row and left the entry pending under the same id.
    QCOMPARE(count(f, "ISLEMLER"), 0);
    QCOMPARE(dm.PendingIslemler().size(), 1);
    QCOMPARE(dm.PendingIslemler()[0].id, id);

    // Once the cause is gone the same entry is recorded, as number 1.
    if (cause == "query")
        exec(f.raw(), "INSERT INTO ORVEXA_QUERIES (NAME, SQL) VALUES ('spIslemEkle', ?)", {sql});
    // The retry uses an unmodified row and gets number 1, so the failed attempt used up no number.
    QCOMPARE(dm.CompletePending(id, SampleIslem()), 1);
    QVERIFY(dm.PendingIslemler().isEmpty());
}

void TestJournal::pendingSurvivesKill() {
    ORVEXA_FILE_CASE();
    DbFixture f;
    QProcess child;
    // The child stores samplePending(7) and prints "PENDING <id>" before it is killed with
    // SIGKILL.
    const QByteArray line = startChild(child, "begin", f.path());
    QVERIFY2(line.startsWith("PENDING "), line.constData());
    killChild(child);
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    TDM dm(nullptr, f.path());
    const QList<TPendingIslem> list = dm.PendingIslemler();
    QCOMPARE(list.size(), 1);
    TPendingIslem want = samplePending(7);
    // mid(8) skips the eight characters of "PENDING ".
    want.id = line.mid(8).toLongLong();
    // After the kill, every field of the entry must be readable, so the commit did not depend on a
    // clean exit.
    QCOMPARE(describe(list[0]), describe(want));
}

void TestJournal::errorKinds_data() {
    QTest::addColumn<QString>("setup");
    // expected is the start of the error: its kind, then the beginning of the text.
    QTest::addColumn<QString>("expected");  // kind, then a part of the text
    QTest::newRow("file missing") << "missing"
                                  << "Missing: The database file";
    QTest::newRow("text file") << "text"
                               << "Corrupt: The file";
    QTest::newRow("locked by another program") << "locked"
                                               << "Busy: Storing the pending operation failed";
    QTest::newRow("CHECK violated") << "check"
                                    << "Refused: Storing the pending operation failed: CHECK "
                                       "constraint failed: KART_SERINO at most 10 characters";
    QTest::newRow("disk full") << "full"
                               << "Full: Storing the pending operation failed: database or disk is "
                                  "full";
    QTest::newRow("read-only file") << "readonly-file"
                                    << "ReadOnly: The database file";
    // The write-ahead log cannot be made beside the file.
    QTest::newRow("read-only folder") << "readonly-folder"
                                      << "ReadOnly: The folder";
}

void TestJournal::errorKinds() {
    ORVEXA_FILE_CASE();
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    if (setup.startsWith("readonly") && geteuid() == 0)
        QSKIP("root writes whatever the permissions say");
    // Only the "missing" case goes without a file.
    DbFixture f(setup != "missing");
    TPendingIslem p = samplePending();
    if (setup == "text") {
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 300 copies of a 23-byte line give 6900 bytes of plain text where a database header
        // should be.
        file.write(QByteArray("Not a database at all.\n").repeated(300));
    }
    if (setup == "locked") exec(f.raw(), "BEGIN EXCLUSIVE");
    // Eleven characters break the ten-character limit on KART_SERINO.
    if (setup == "check") p.row.KART_SERINO = "0123456789A";
    const QString folder = f.folder();
    // The guard gives the owner back read and write access, and search access on the folder,
    // whatever the outcome of the test.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(f.path(), QFile::ReadOwner | QFile::WriteOwner);
    });
    if (setup == "readonly-file") QVERIFY(QFile::setPermissions(f.path(), QFile::ReadOwner));
    if (setup == "readonly-folder")
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

    TDM dm(nullptr, f.path());
    dm.adoCon.setBusyTimeoutMs(100);
    if (setup == "full") {
        // The file may not grow: as on a full disk.
        const int pages = f.rawValue("PRAGMA page_count").toInt();
        // max_page_count is capped at the current page count on dm's own connection. The file
        // cannot grow, so a write needing new pages fails as on a full disk.
        exec(dm.adoCon.database(), QString("PRAGMA max_page_count = %1").arg(pages));
        // 100000 copies of a two-byte UTF-8 character make about 200000 bytes of address, more
        // than the existing pages can hold.
        p.row.ADRES = QString(100000, QChar(0x15F));
    }
    const QString text = failure([&] { dm.BeginPending(p); });
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    if (setup == "locked") exec(f.raw(), "ROLLBACK");
    // In the cases that fail while storing, nothing may be left stored, and the same connection
    // must be able to store the next entry.
    if (setup == "locked" || setup == "check" || setup == "full") {
        QCOMPARE(count(f, "ISLEM_BEKLEYEN"), 0);
        QVERIFY(dm.BeginPending(samplePending()) > 0);  // nothing left half-done
    }
}

// The columns of a table as the site describes them, in order.
QStringList columnsOf(DbFixture& f, const QString& table) {
    QSqlQuery q(f.raw());
    // The server's catalog holds names in lower case, so the lookup lowercases the table name and
    // the output uppercases the column name.
    if (f.onServer()) {
        q.prepare(
            "SELECT column_name, data_type FROM information_schema.columns "
            "WHERE table_schema = current_schema() AND table_name = ? "
            "ORDER BY ordinal_position");
        q.addBindValue(table.toLower());
        q.exec();
    } else {
        // table_info gives the name in column 1 and the declared type in column 2. The result
        // reads as "NAME TYPE".
        q.exec("PRAGMA table_info(" + table + ")");
    }
    QStringList out;
    while (q.next())
        out << (f.onServer() ? q.value(0).toString().toUpper() + " " + q.value(1).toString()
                             : q.value(1).toString() + " " + q.value(2).toString());
    return out;
}

int siteVersion(DbFixture& f) {
    // A server records its versions as rows of ORVEXA_SURUM, with the highest being current. A
    // file keeps its version in user_version.
    return f.onServer() ? f.rawValue("SELECT MAX(SURUM) FROM ORVEXA_SURUM").toInt()
                        : userVersion(f);
}

// A site of version 3, an entry of that program pending in it: brought up to
// date when opened, once, the entry kept and read as one that does not
// identify its write; the tables then as a new site's.
void TestJournal::version3SiteMigrates() {
    DbFixture old(false);
    old.create(3);
    // The old form of the row has no subscriber id, no multiplier of the card and none of the
    // card's earlier values. The stored BAKIYE of 20 must read back as 2000 kuruş.
    exec(old.raw(),
         "INSERT INTO ISLEM_BEKLEYEN (TUR, OLUSTURMA_TS, ONCEKI_KONTOR, SONRAKI_KONTOR, CARPAN, "
         "BAKIYE, ISIM, SAYAC_NO, KART_SERINO, KONTOR, RKONTOR, TKONTOR) VALUES ('YUKLEME', "
         "'2024-03-01T10:00:00.000', 0, 100, 1, 20, 'Eski Masa', '1', '04A1B2C3D4', 100, 0, 120)");
    QCOMPARE(siteVersion(old), 3);
    // The first opening migrates and the second must find nothing left to do. Both must list the
    // same single entry with the site at the current version.
    for (int opening = 0; opening < 2; ++opening) {
        TDM dm(nullptr, old.site());
        const QList<TPendingIslem> list = dm.PendingIslemler();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].row.ISIM, QString("Eski Masa"));
        QCOMPARE(list[0].creditAfter, 100);
        QVERIFY(list[0].bakiye == TMoney::FromKurus(2000));
        QVERIFY(!list[0].identified());
        QCOMPARE(list[0].aboneId, 0);
        QCOMPARE(list[0].state, TPendingIslem::State::Pending);
        QCOMPARE(siteVersion(old), SchemaVersion());
    }
    DbFixture fresh;
    // After migration, these three tables must have the same columns, names and types in order, as
    // on a new site.
    for (const char* table : {"ISLEM_BEKLEYEN", "ISLEM_KARAR", "ISLEMLER"})
        QCOMPARE(columnsOf(old, table), columnsOf(fresh, table));
}

// A load deducts the past balance it was planned with, once: the row keeps
// it and the multiplier; the subscriber's balance goes down by it in the
// same transaction (another desk's change of the balance stays); a
// discarded entry, a refund and a failed recording leave the balance alone.
void TestJournal::loadDeductsItsBalanceOnce() {
    DbFixture f;
    TDM dm(nullptr, f.site());
    // The subscriber starts with a balance of 20 and a multiplier of 10.
    exec(f.raw(), "INSERT INTO ABONE (ISIM, SAYAC_NO, BAKIYE, CARPAN) VALUES ('Ali', '1', 20, 10)");
    const qint64 abone = f.rawValue("SELECT ID FROM ABONE WHERE SAYAC_NO = '1'").toLongLong();
    auto balance = [&] {
        return f.rawValue(QString("SELECT BAKIYE FROM ABONE WHERE ID = %1").arg(abone)).toDouble();
    };
    // Stores a pending entry of the given kind for this subscriber, with a multiplier of 10 and
    // the given balance in kuruş.
    auto entry = [&](TPendingIslem::Kind kind, qint64 kurus) {
        TPendingIslem p = samplePending();
        p.kind = kind;
        p.aboneId = abone;
        p.carpan = 10;
        p.bakiye = TMoney::FromKurus(kurus);
        return dm.BeginPending(p);
    };

    // A discarded load of 2000 kuruş and a completed refund both leave the balance at 20.
    dm.DiscardPending(entry(TPendingIslem::Kind::Load, 2000));
    QCOMPARE(balance(), 20.0);
    dm.CompletePending(entry(TPendingIslem::Kind::Refund, 0), SampleIslem(1));
    QCOMPARE(balance(), 20.0);

    const qint64 first = entry(TPendingIslem::Kind::Load, 2000);
    // Another desk raises the balance by 15.10 while the card is written.
    exec(f.raw(), QString("UPDATE ABONE SET BAKIYE = 35.1 WHERE ID = %1").arg(abone));
    const int id = dm.CompletePending(first, SampleIslem(2));
    // Completion subtracts the planned 20 from the current 35.1, giving 15.1. It does not write
    // back a value computed when the entry was planned.
    QCOMPARE(balance(), 15.1);
    QCOMPARE(
        f.rawValue(QString("SELECT BAKIYE FROM ISLEMLER WHERE ISLEM_ID = %1").arg(id)).toDouble(),
        20.0);
    QCOMPARE(
        f.rawValue(QString("SELECT CARPAN FROM ISLEMLER WHERE ISLEM_ID = %1").arg(id)).toDouble(),
        10.0);
    // 1510 kuruş is exactly the remaining 15.10. The completion refused by the CHECK leaves the
    // balance at 15.1, and the retry brings it to 0.
    const qint64 second = entry(TPendingIslem::Kind::Load, 1510);
    IslemRow refused = SampleIslem(3);
    refused.FATURA_NO = "1234567";
    QVERIFY(!failure([&] { dm.CompletePending(second, refused); }).isEmpty());
    QCOMPARE(balance(), 15.1);
    dm.CompletePending(second, SampleIslem(3));
    QCOMPARE(balance(), 0.0);
}

// Deciding an entry without its card needs the right to decide (once the
// site has an administrator) and a reason; the decision is kept with the
// operator who made it.
void TestJournal::decisionsByHand_data() {
    QTest::addColumn<bool>("siteHasAdministrator");
    QTest::addColumn<int>("yetki");
    QTest::addColumn<QString>("reason");
    // An empty refusal means the decision must go through. Otherwise it names the kind of error
    // expected.
    QTest::addColumn<QString>("refusal");  // the error's kind; empty: decided
    // Until any user is an administrator, even right level 0 may decide by hand. Once there is
    // one, levels 10 and 19 are refused and 20 and 30 allowed.
    QTest::newRow("no administrator yet: anyone") << false << 0 << "Kart kayıp"
                                                  << "";
    QTest::newRow("clerk") << true << 10 << "Kart kayıp"
                           << "Forbidden";
    QTest::newRow("between clerk and supervisor") << true << 19 << "Kart kayıp"
                                                  << "Forbidden";
    QTest::newRow("supervisor") << true << 20 << "Kart kayıp"
                                << "";
    QTest::newRow("administrator") << true << 30 << "Kart kayıp"
                                   << "";
    // A reason made only of spaces counts as none.
    QTest::newRow("no reason") << true << 30 << "  "
                               << "Refused";
    // Made a moment ago: maybe a write in progress at another desk.
    QTest::newRow("too recent") << true << 30 << "Kart kayıp"
                                << "Refused";
}

void TestJournal::decisionsByHand() {
    QFETCH(bool, siteHasAdministrator);
    QFETCH(int, yetki);
    QFETCH(QString, reason);
    QFETCH(QString, refusal);
    DbFixture f;
    TDM dm(nullptr, f.site());
    TKullanicilar users(dm.adoCon);
    // The deciding operator gets the row's right level. In the rows whose data says the site has
    // an administrator, the first user is made one.
    users.Add("Masa Bir", "parola12", yetki);
    if (siteHasAdministrator) users.SetYetki("Yönetici", kAdministratorYetki);
    dm.SetOperator("Masa Bir");
    // Each row is tried twice: once deciding the entry was written, through CompletePending, and
    // once that it was not, through DiscardPending.
    for (bool written : {true, false}) {
        TPendingIslem entry = samplePending();
        // Without a time of creation, the entry is stamped with the current time and so counts as
        // just made.
        if (QByteArray(QTest::currentDataTag()) == "too recent") entry.created = QDateTime();
        const qint64 id = dm.BeginPending(entry);
        TPendingDecision how;
        how.byHand = true;
        how.reason = reason;
        const QString text = failure([&] {
            if (written)
                dm.CompletePending(id, SampleIslem(), how);
            else
                dm.DiscardPending(id, how);
        });
        if (!refusal.isEmpty()) {
            QVERIFY2(text.startsWith(refusal + ":"), qPrintable(text));
            QCOMPARE(dm.PendingIslemler().size(), 1);
            QCOMPARE(count(f, "ISLEM_KARAR"), 0);
            // After a refusal the entry is discarded without a decision. The next pass then again
            // starts with exactly one pending entry.
            dm.DiscardPending(id);
            continue;
        }
        QCOMPARE(text, QString());
        QVERIFY(dm.PendingIslemler().isEmpty());
        QSqlQuery q(f.raw());
        // Reading by KARAR_ID descending picks the decision just made. An entry decided as not
        // written has no ISLEM_ID.
        QVERIFY(
            q.exec("SELECT KARAR, YOL, NEDEN, OPERATOR, ISLEM_ID FROM ISLEM_KARAR "
                   "ORDER BY KARAR_ID DESC"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString(written ? "YAZILDI" : "YAZILMADI"));
        QCOMPARE(q.value(1).toString(), QString("ELLE"));
        QCOMPARE(q.value(2).toString(), reason);
        QCOMPARE(q.value(3).toString(), QString("Masa Bir"));
        QCOMPARE(q.value(4).isNull(), !written);
    }
}

// The entries that stop a write: by the card's serial or by the meter
// written (not by the meter the card carried before).
void TestJournal::pendingForCardOrMeter() {
    DbFixture f;
    TDM dm(nullptr, f.site());
    TPendingIslem a = samplePending(1);
    // a is found by its serial or by meter 11. Its cardMeterBefore of 99 must not match.
    a.row.KART_SERINO = "04A1B2C3D4";
    a.row.SAYAC_NO = "11";
    a.cardMeterBefore = 99;
    const qint64 idA = dm.BeginPending(a);
    TPendingIslem b = samplePending(2);
    b.row.KART_SERINO = "0A0B0C0D0E";
    b.row.SAYAC_NO = "22";
    // b carries 22 both as the meter written and as the card's earlier meter, so only the written
    // meter is tested through it.
    b.cardMeterBefore = 22;
    const qint64 idB = dm.BeginPending(b);
    auto ids = [&](const QString& serial, const QStringList& meters) {
        QList<qint64> out;
        for (const TPendingIslem& p : dm.PendingFor(serial, meters)) out << p.id;
        return out;
    };
    QCOMPARE(ids("04A1B2C3D4", {}), QList<qint64>({idA}));
    QCOMPARE(ids("", {"22"}), QList<qint64>({idB}));
    QCOMPARE(ids("", {"99"}), QList<qint64>());
    // An unknown serial still finds both entries through their meters, listed in the order stored.
    QCOMPARE(ids("FFFFFFFFFF", {"11", "22"}), QList<qint64>({idA, idB}));
    QCOMPARE(ids("FFFFFFFFFF", {"33"}), QList<qint64>());
    // With neither a serial nor any meter, nothing matches.
    QCOMPARE(ids("", {}), QList<qint64>());
}

int main(int argc, char** argv) {
    // The application object has to exist before the child modes use QThread and the tests use
    // QProcess and applicationFilePath.
    QCoreApplication app(argc, argv);
    const QString mode = qEnvironmentVariable(kChildEnv);
    // A child mode returns before QTest runs, so a started copy never runs the tests itself.
    if (mode == "begin") return childBeginAndWait(qEnvironmentVariable(kChildPathEnv));
    if (mode == "migrate") return childMigrateAndWait(qEnvironmentVariable(kChildPathEnv));
    TestJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
