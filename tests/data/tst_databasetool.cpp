// orvexa-db, the administrator's tool that creates, backs up and checks the
// database file.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include "databasebackup.h"
#include "databasemigrations.h"
#include "databaseusers.h"
#include "dbfixture.h"
#include "filefaults.h"
#include "pgserver.h"
#include "tdm.h"

namespace {

// Outcome of one run of the tool. The code stays -1 when the process never started or did not exit
// normally, so a test expecting 0, 1 or 2 fails then instead of passing by chance.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Starts orvexa-db from the folder named by ORVEXA_BIN, feeds it the input on stdin, waits up to
// 60 seconds and collects both output streams as UTF-8.
Run runTool(const QStringList& args, const QByteArray& input = QByteArray()) {
    QProcess p;
    p.start(qEnvironmentVariable("ORVEXA_BIN") + "/orvexa-db", args);
    Run r;
    // A process that cannot start gives back the Run as it was made: code -1 and no output.
    if (!p.waitForStarted()) return r;
    p.write(input);
    // Closing stdin lets a tool that reads answers see end of input: with empty input, as in the
    // "no answer on stdin" row, a prompt gets nothing rather than waiting until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // A crash or kill gives -1 rather than whatever exit code Qt reports for it.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Whole file as bytes, or an empty array when it cannot be opened, so a missing file and an empty
// file read the same here.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts ABONE rows through a connection of its own named "count", apart from the tool and TDM;
// gives -1 when the file does not open or the query fails.
int aboneCount(const QString& path) {
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec("SELECT count(*) FROM ABONE") && q.next()) n = q.value(0).toInt();
    }
    // Removing the name lets the next call add a connection under "count" again.
    QSqlDatabase::removeDatabase("count");
    return n;
}

// The stock sqlite3 shell with the database open: another program that
// writes to it.
class Writer {
  public:
    // The shell waits up to 10 seconds for a lock (.timeout 10000) instead of failing at once when
    // the database is busy.
    explicit Writer(const QString& path) {
        p_.start("sqlite3", {path});
        p_.waitForStarted();
        run(".timeout 10000");
    }
    // Closing stdin ends the shell's input; a shell still running after 30 seconds is killed so
    // the test cannot hang here.
    ~Writer() {
        p_.closeWriteChannel();
        if (!p_.waitForFinished(30000)) p_.kill();
    }
    // Runs the SQL and waits until the shell has done it; returns what it
    // printed.
    QString run(const QString& sql) {
        // A fresh mark each call (done-1, done-2, ...), so the echo of an earlier call is never
        // taken for the end of this one.
        const QByteArray mark = "done-" + QByteArray::number(++marks_);
        // The shell prints the mark only after running the SQL written before it, so reading the
        // mark means that SQL is done.
        p_.write(sql.toUtf8() + "\nSELECT '" + mark + "';\n");
        QByteArray out;
        while (!out.contains(mark) && p_.waitForReadyRead(30000)) out += p_.readAllStandardOutput();
        // Error text from the SQL joins the result; the mark is cut out and the rest trimmed, so a
        // count query gives back just the number, such as "3001".
        out += p_.readAllStandardError();
        return QString::fromUtf8(out).remove(QString::fromLatin1(mark)).trimmed();
    }
    // Appends one subscriber in a transaction of its own.
    void append(int n) {
        // Subscriber n gets name "Yazan n" and serial 90000000 + n, e.g. 90000002 for n = 2, so
        // each n gives a distinct serial. Without an open BEGIN the INSERT commits by itself;
        // after BEGIN IMMEDIATE it joins that transaction.
        run(QString("INSERT INTO ABONE (ISIM, SAYAC_NO, BAKIYE, CARPAN) VALUES ('Yazan %1', "
                    "'%2', 0, 1);")
                .arg(n)
                .arg(90000000 + n));
    }

  private:
    // The shell process, alive from construction to destruction.
    QProcess p_;
    // Counter for the marks, raised before each use.
    int marks_ = 0;
};

// Permission bits of the file, including the setuid, setgid and sticky bits (mask 07777), or 0
// when stat fails; encodeName gives the name in the local file system's encoding.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace

// Each test runs the built tool as a separate process, checks its exit code and messages, then
// looks at the files it left, often reopening them through TDM as the program would.
class TestDatabaseTool : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void initCreatesDatabase_data();
    void initCreatesDatabase();
    void refusesExistingFile_data();
    void refusesExistingFile();
    void badArguments_data();
    void badArguments();
    void demo();
    void generate();
    void backupWhileAnotherProgramWrites();
    void backupTarget_data();
    void backupTarget();
    void restoreOverDatabase();
    void check_data();
    void check();
    void soundFileNotUsableNow_data();
    void soundFileNotUsableNow();
    void createsFilesForOwnerAndGroup();
    void siteOnAServer();
};

// Stops the whole run with a plain message when the binary is not where ORVEXA_BIN points, rather
// than every test failing on code -1.
void TestDatabaseTool::initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("ORVEXA_BIN") + "/orvexa-db"),
             "orvexa-db is not built");
}

// Three ways of naming the first operator: both as options, both answered on stdin one per line,
// and only the password asked.
void TestDatabaseTool::initCreatesDatabase_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // Turkish letters in the name and a space in the password check that arguments reach the tool
    // and the file unchanged.
    QTest::newRow("options") << QStringList{"--operator", "Şükrü", "--password", "gizli 1"}
                             << QByteArray() << "Şükrü"
                             << "gizli 1";
    QTest::newRow("asked on stdin")
        << QStringList{} << QByteArray("İlkay Öz\nşifre\n") << "İlkay Öz"
        << "şifre";
    QTest::newRow("password asked")
        << QStringList{"--operator", "Ali"} << QByteArray("1234\n") << "Ali"
        << "1234";
}

void TestDatabaseTool::initCreatesDatabase() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QString, name);
    QFETCH(QString, password);
    // The fixture made with false leaves its folder without files, so init writes the file itself.
    DbFixture f(false);
    const Run r = runTool(QStringList{"init", f.path()} + options, input);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(name));

    TDM dm(nullptr, f.path());
    dm.CheckConnection();
    // A new database answers 1 for the largest operation id.
    QCOMPARE(dm.FindIslemlerMaxId(), 1);
    TKullanicilar users(dm.adoCon);
    QCOMPARE(users.List().size(), 1);
    QCOMPARE(users.List().first().ISIM, name);
    QVERIFY(users.CheckSifre(name, password));
    // The password plus one space is refused: the password is compared as given, not trimmed.
    QVERIFY(!users.CheckSifre(name, password + " "));
    // Adding a subscriber shows the new file can be written, not only read.
    QVERIFY(dm.dbAboneEkle("Ali", "", "", "", "10482731", "", "", "", 0, 1));
}

void TestDatabaseTool::refusesExistingFile_data() {
    QTest::addColumn<QStringList>("args");
    // The path is missing here; the test puts it right after the command.
    QTest::newRow("init") << QStringList{"init", "--operator", "A", "--password", "1"};
    QTest::newRow("demo") << QStringList{"demo"};
}

void TestDatabaseTool::refusesExistingFile() {
    QFETCH(QStringList, args);
    DbFixture f(false);
    // A file with text and an empty file: even a zero-length file counts as existing and is
    // refused.
    for (const QByteArray& before : {QByteArray("keep me\n"), QByteArray()}) {
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(before);
        file.close();
        QStringList withPath = args;
        withPath.insert(1, f.path());
        const Run r = runTool(withPath);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("already exists"), qPrintable(r.err));
        // A refusal leaves the file's bytes as they were.
        QCOMPARE(contents(f.path()), before);
    }
    // After both refusals only the database file is in the folder: nothing written beside it.
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), QStringList{"orvexa.mdb"});
}

// Exit code 2 marks a command line that cannot be read, 1 a value refused; the message is matched
// as a substring of stderr.
void TestDatabaseTool::badArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << QByteArray() << 2 << "Usage";
    QTest::newRow("unknown command") << QStringList{"drop"} << QByteArray() << 2 << "unknown";
    QTest::newRow("option without value")
        << QStringList{"init", "PATH", "--operator"} << QByteArray() << 2 << "needs a value";
    // 65 characters, one over the limit of 64; the name below has 26, one over 25.
    QTest::newRow("password too long")
        << QStringList{"init", "PATH", "--operator", "A", "--password", QString(65, 'p')}
        << QByteArray() << 1 << "at most 64 characters";
    QTest::newRow("name too long")
        << QStringList{"init", "PATH", "--operator", QString(26, 'a'), "--password", "1"}
        << QByteArray() << 1 << "1 to 25 characters";
    // init with no names and an empty stdin: nothing to read for the operator.
    QTest::newRow("no answer on stdin")
        << QStringList{"init", "PATH"} << QByteArray() << 2 << "no operator name";
    QTest::newRow("backup without target")
        << QStringList{"backup"} << QByteArray() << 2 << "needs the file to write";
    QTest::newRow("backup, three files")
        << QStringList{"backup", "PATH", "b.mdb", "c.mdb"} << QByteArray() << 2 << "unexpected";
    // --force is refused for check as an unexpected argument.
    QTest::newRow("check --force")
        << QStringList{"check", "PATH", "--force"} << QByteArray() << 2 << "unexpected";
}

void TestDatabaseTool::badArguments() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, message);
    DbFixture f(false);
    // PATH becomes the fixture's path, so anything the tool made would land in the fixture folder,
    // which must then hold no files.
    args.replaceInStrings("PATH", f.path());
    const Run r = runTool(args, input);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), QStringList());
}

// init and demo on the tests' PostgreSQL server: the database made, the site
// refused a second time, the password from the password file only.
void TestDatabaseTool::siteOnAServer() {
    ORVEXA_REQUIRE_PG_SERVER(server);
    QString why;
    const QString name = UniqueTestDatabaseName();
    // The database name sits at index 3, after "--server", the address and "--database";
    // elsewhere[3] relies on that.
    const QStringList target = {"--server",   QString("%1:%2").arg(server->host).arg(server->port),
                                "--database", name,
                                "--user",     server->user};
    const Run made = runTool(QStringList{"demo"} + target);
    QVERIFY2(made.code == 0, qPrintable(made.err));
    QVERIFY2(made.out.contains(name), qPrintable(made.out));
    // A second init on a database demo already filled is refused with code 1.
    const Run again = runTool(QStringList{"init", "--operator", "X", "--password", "y"} + target);
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains("holds a site already"), qPrintable(again.err));
    {
        TDM dm(nullptr, TDatabaseSite::Server(server->host, server->port, name, server->user));
        dm.CheckConnection();
        QVERIFY(TKullanicilar(dm.adoCon).CheckSifre("Demo", "demo"));
        // The demo site has the Demo user and operation ids up to 20.
        QCOMPARE(dm.FindIslemlerMaxId(), 20);
    }
    // The check: sound, then the indexes too once amcheck is there, then a
    // stored query gone.
    const Run sound = runTool(QStringList{"check"} + target);
    QVERIFY2(sound.code == 0, qPrintable(sound.out + sound.err));
    // Without amcheck the check passes and says the indexes were not checked.
    QVERIFY2(sound.out.contains("integrity check: ok") && sound.out.contains("not checked"),
             qPrintable(sound.out));
    {
        PgTestConnection c(*server, name);
        QSqlQuery q(c.db());
        QVERIFY2(q.exec("CREATE EXTENSION amcheck"), qPrintable(q.lastError().text()));
    }
    const Run indexes = runTool(QStringList{"check"} + target);
    QVERIFY2(indexes.code == 0, qPrintable(indexes.out + indexes.err));
    // After amcheck is added, a line must report at least one index checked; the leading [1-9]
    // rejects "0 indexes checked".
    QVERIFY2(QRegularExpression("\\n[1-9]\\d* indexes checked").match(indexes.out).hasMatch(),
             qPrintable(indexes.out));
    {
        PgTestConnection c(*server, name);
        QSqlQuery q(c.db());
        // Deleting the row for spIslemEkle from ORVEXA_QUERIES is the damage the next check must
        // name.
        QVERIFY(q.exec("DELETE FROM ORVEXA_QUERIES WHERE NAME = 'spIslemEkle'"));
    }
    const Run damaged = runTool(QStringList{"check"} + target);
    QCOMPARE(damaged.code, 1);
    QVERIFY2(damaged.out.contains("integrity check: FAILED") &&
                 damaged.out.contains("The stored query spIslemEkle is missing."),
             qPrintable(damaged.out));
    // Nothing is made by a check or a generate aimed at a server.
    const QString none = UniqueTestDatabaseName();
    QStringList elsewhere = target;
    elsewhere[3] = none;
    // generate aimed at a server is a usage error, code 2.
    QCOMPARE(runTool(QStringList{"generate"} + elsewhere).code, 2);
    const Run noSite = runTool(QStringList{"check"} + elsewhere);
    QCOMPARE(noSite.code, 1);
    // Creating the database succeeds only if neither generate nor check made it; it is dropped
    // again at once.
    QVERIFY2(CreateTestDatabase(*server, none, &why), qPrintable(why));  // it was not there
    QVERIFY(DropTestDatabase(*server, none, &why));

    // A backup with pg_dump: kept only when whole, never over a file unasked.
    const QString dump = QDir::temp().filePath(name + ".dump");
    const Run saved = runTool(QStringList{"backup", dump} + target);
    QVERIFY2(saved.code == 0, qPrintable(saved.err));
    QProcess list;
    list.start("pg_restore", {"--list", dump});
    QVERIFY(list.waitForFinished());
    // pg_restore must be able to list the dump and find the islemler table's data in it.
    QVERIFY(QString::fromUtf8(list.readAllStandardOutput()).contains("TABLE DATA public islemler"));
    // A second backup to the same file without --force is refused.
    QCOMPARE(runTool(QStringList{"backup", dump} + target).code, 1);
    QFile::remove(dump);

    // No password file: the server refuses, and the tool says which server.
    qputenv("PGPASSFILE", "/nonexistent");
    // With PGPASSFILE pointing at no file the tool has no password and the server refuses the
    // connection.
    const Run refused =
        runTool(QStringList{"init", "--operator", "X", "--password", "y"} +
                QStringList{"--server", QString("%1:%2").arg(server->host).arg(server->port),
                            "--database", UniqueTestDatabaseName(), "--user", server->user});
    // The variable is restored before any check, so a failing comparison cannot leave it set for
    // later tests.
    qputenv("PGPASSFILE", QFile::encodeName(server->passFile));
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(QString("%1:%2").arg(server->host).arg(server->port)),
             qPrintable(refused.err));
    // Drops the database made by demo at the start.
    QVERIFY(DropTestDatabase(*server, name, &why));
}

void TestDatabaseTool::demo() {
    DbFixture f(false);
    // Taken before the run, so every demo timestamp must fall in the 62 days up to this moment.
    const QDateTime started = QDateTime::currentDateTime();
    const Run r = runTool({"demo", f.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    TDM dm(nullptr, f.path());
    dm.CheckConnection();
    TKullanicilar users(dm.adoCon);
    QVERIFY(users.CheckSifre("Demo", "demo"));
    QVERIFY(users.CheckSifre("Yönetici", "1234"));

    dm.dsAboneList.open();
    const int aboneler = dm.dsAboneList.recordCount();
    QVERIFY(aboneler >= 8 && aboneler <= 12);
    // A phone like "(0312) 555 12 34"; a serial of exactly eight digits.
    const QRegularExpression phone("^\\(0\\d{3}\\) \\d{3} \\d{2} \\d{2}$");
    const QRegularExpression serial("^\\d{8}$");
    QString letters;
    int withBalance = 0, withCarpan2 = 0;
    for (int i = 0; i < aboneler; ++i) {
        letters += dm.dsAboneList.value(i, "ISIM").toString();
        QVERIFY(phone.match(dm.dsAboneList.value(i, "TEL1").toString()).hasMatch());
        QVERIFY(serial.match(dm.dsAboneList.value(i, "SAYAC_NO").toString()).hasMatch());
        // Each comparison adds 0 or 1, so exactly one subscriber has a balance and exactly one a
        // multiplier of 2.
        withBalance += dm.dsAboneList.value(i, "BAKIYE").toDouble() > 0;
        withCarpan2 += dm.dsAboneList.value(i, "CARPAN").toDouble() == 2;
    }
    QCOMPARE(withBalance, 1);
    QCOMPARE(withCarpan2, 1);
    // Every one of these Turkish letters must appear in some subscriber's name.
    for (QChar c : QString("çğıİöşü")) QVERIFY2(letters.contains(c), qPrintable(QString(c)));

    // Operations: loads and one refund over the last two months, numbered in
    // time order, each found by the look-up by serial.
    TQueryDataSet ops(dm.adoCon);
    ops.setCommandText("SELECT * FROM ISLEMLER ORDER BY ISLEM_ID");
    ops.open();
    QVERIFY(ops.recordCount() >= 15 && ops.recordCount() <= 25);
    QCOMPARE(dm.FindIslemlerMaxId(), ops.recordCount());
    int refunds = 0;
    QDateTime previous;
    for (int i = 0; i < ops.recordCount(); ++i) {
        const QDateTime ts = ops.value(i, "YUKLENME_TS").toDateTime();
        QVERIFY(ts.isValid() && ts <= started && ts >= started.addDays(-62));
        // Timestamps rise strictly with the operation id.
        QVERIFY(!previous.isValid() || previous < ts);
        previous = ts;
        // A refund has RKONTOR above 0, KONTOR 0 and TKONTOR below 0; every other operation has
        // both KONTOR and TKONTOR above 0.
        if (ops.value(i, "RKONTOR").toInt() > 0) {
            ++refunds;
            QCOMPARE(ops.value(i, "KONTOR").toInt(), 0);
            QVERIFY(ops.value(i, "TKONTOR").toInt() < 0);
        } else {
            QVERIFY(ops.value(i, "KONTOR").toInt() > 0 && ops.value(i, "TKONTOR").toInt() > 0);
        }
        // The serial look-up must find exactly one subscriber, the one named on the operation.
        dm.FindAboneBySeriNo(ops.value(i, "SAYAC_NO").toString());
        QCOMPARE(dm.dsAboneBul.recordCount(), 1);
        QCOMPARE(dm.dsAboneBul.fieldByName("ISIM"), ops.value(i, "ISIM"));
    }
    QCOMPARE(refunds, 1);
}

void TestDatabaseTool::generate() {
    DbFixture f(false);
    const Run r = runTool({"generate", f.path(), "--operations", "3000", "--subscribers", "200",
                           "--years", "2", "--seed", "4"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("3000 operations of 200 subscribers"));
    TDM dm(nullptr, f.path());
    dm.CheckConnection();
    QVERIFY(TKullanicilar(dm.adoCon).CheckSifre("Yönetici", "1234"));
    auto value = [&](const QString& sql) { return f.rawValue(sql); };
    QCOMPARE(value("SELECT count(*) FROM ABONE").toInt(), 200);
    QCOMPARE(value("SELECT count(DISTINCT SAYAC_NO) FROM ABONE").toInt(), 200);
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER").toInt(), 3000);
    // Every generated operation has ISIM_ARAMA filled.
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER WHERE ISIM_ARAMA IS NULL").toInt(), 0);
    // Numbered in time order over the two years, every operation a subscriber's.
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER a JOIN ISLEMLER b ON b.ISLEM_ID = a.ISLEM_ID + 1 "
                   "WHERE b.YUKLENME_TS < a.YUKLENME_TS")
                 .toInt(),
             0);
    // More than 700 days between first and last operation over the two years asked for.
    QVERIFY(value("SELECT julianday(max(YUKLENME_TS)) - julianday(min(YUKLENME_TS)) FROM ISLEMLER")
                .toDouble() > 700);
    // Each operation matches a subscriber by name and serial; printf pads the operation's serial
    // to eight digits, e.g. 1234567 to '01234567', the form ABONE's serials are compared in.
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER i LEFT JOIN ABONE a ON a.SAYAC_NO = "
                   "printf('%08d', i.SAYAC_NO) AND a.ISIM = i.ISIM WHERE a.ID IS NULL")
                 .toInt(),
             0);
    // Refunds, both payment kinds, several operators, names with Turkish letters.
    const int refunds =
        value("SELECT count(*) FROM ISLEMLER WHERE RKONTOR > 0 AND KONTOR = 0 AND TKONTOR < 0")
            .toInt();
    // Out of 3000 operations, refunds must number between 30 and 300 and cash payments between
    // 1500 and 2700.
    QVERIFY2(refunds > 30 && refunds < 300, qPrintable(QString::number(refunds)));
    const int cash = value("SELECT count(*) FROM ISLEMLER WHERE PESIN_ODEME = 1").toInt();
    QVERIFY2(cash > 1500 && cash < 2700, qPrintable(QString::number(cash)));
    QVERIFY(value("SELECT count(DISTINCT OPERATOR) FROM ISLEMLER").toInt() >= 3);
    const QString names = value("SELECT group_concat(ISIM) FROM ABONE").toString();
    for (QChar c : QString("çğıİöşüÇŞI")) QVERIFY2(names.contains(c), qPrintable(QString(c)));
    // All 200 addresses contain a newline, char(10), so each spans several lines.
    QVERIFY(value("SELECT count(*) FROM ABONE WHERE ADRES LIKE '%' || char(10) || '%'").toInt() ==
            200);
}

// The stock sqlite3 shell holds the database open and writes to it: a
// transaction left open, then one subscriber after another while the backup
// runs. The copy holds exactly what was committed when it read, and passes its
// check.
void TestDatabaseTool::backupWhileAnotherProgramWrites() {
    DbFixture f(false);
    // A large file, so the backup runs long enough for the shell to append while it does.
    const Run made = runTool(
        {"generate", f.path(), "--operations", "30000", "--subscribers", "3000", "--years", "1"});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    Writer writer(f.path());
    writer.append(0);
    // 3000 generated plus the one just appended.
    QCOMPARE(writer.run("SELECT count(*) FROM ABONE;"), QString("3001"));

    // BEGIN IMMEDIATE holds the write lock while append(1) stays uncommitted; the backup must
    // neither wait for it nor copy it, so the copy holds 3001, not 3002.
    writer.run("BEGIN IMMEDIATE;");
    writer.append(1);
    const QString held = f.folder() + "/held.mdb";
    const Run r = runTool({"backup", f.path(), held});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("integrity check"), qPrintable(r.out));
    // Commits only once the backup has finished.
    writer.run("COMMIT;");
    QCOMPARE(aboneCount(held), 3001);
    QVERIFY(CheckDatabaseIntegrity(held).ok());

    const QString streamed = f.folder() + "/streamed.mdb";
    QProcess backup;
    // Appends 0 and 1 are used, so the stream starts at 2.
    int n = 2;
    const int before = aboneCount(f.path());
    backup.start(qEnvironmentVariable("ORVEXA_BIN") + "/orvexa-db", {"backup", f.path(), streamed});
    QVERIFY(backup.waitForStarted());
    while (!backup.waitForFinished(1)) writer.append(n++);
    // One more append after the backup ends makes after strictly larger than any count the backup
    // could have read.
    writer.append(n++);
    const int after = aboneCount(f.path());
    // Appends 2 to n-1 number n-2, less the one after the end: n-3 during the run.
    qInfo("%d subscribers appended while the backup ran", n - 3);
    QVERIFY2(backup.exitCode() == 0, backup.readAllStandardError().constData());
    const int copied = aboneCount(streamed);
    // The copy holds everything committed before it started and misses at least the last append.
    QVERIFY2(copied >= before && copied < after,
             qPrintable(QString("%1 <= %2 < %3").arg(before).arg(copied).arg(after)));
    QVERIFY(CheckDatabaseIntegrity(streamed).ok());
    // The copy needs no -wal file beside it, and no *.part-* file is left in the folder.
    QVERIFY(!QFile::exists(streamed + "-wal"));
    QCOMPARE(QDir(f.folder()).entryList({"*.part-*"}, QDir::Files), QStringList());
    TDM dm(nullptr, streamed);
    dm.CheckConnection();
    // The copy keeps all 30000 operations.
    QCOMPARE(dm.FindIslemlerMaxId(), 30000);
}

// An existing target: left alone, saying how to replace it; with --force
// replaced by the new copy.
void TestDatabaseTool::backupTarget_data() {
    QTest::addColumn<bool>("force");
    QTest::newRow("without --force") << false;
    QTest::newRow("--force") << true;
}

void TestDatabaseTool::backupTarget() {
    QFETCH(bool, force);
    // The default fixture holds a database with no subscribers, so a count of 0 shows dest is that
    // copy and no longer the old text.
    DbFixture f;
    const QString dest = f.folder() + "/yedek.mdb";
    QFile old(dest);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older backup");
    old.close();
    QStringList args{"backup", f.path(), dest};
    if (force) args << "--force";
    const Run r = runTool(args);
    if (force) {
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(CheckDatabaseIntegrity(dest).ok());
        QCOMPARE(aboneCount(dest), 0);
    } else {
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("already exists") && r.err.contains("--force"), qPrintable(r.err));
        // Without --force the old file keeps every byte.
        QCOMPARE(contents(dest), QByteArray("an older backup"));
    }
}

// A backup written back over the database with --force (the program
// closed); refused while a program has the database open.
void TestDatabaseTool::restoreOverDatabase() {
    DbFixture f;
    const QString backup = f.folder() + "/Yedek/orvexa-2026-01-01.mdb";
    // The Yedek folder is made before the backup writes into it.
    QVERIFY(QDir().mkpath(f.folder() + "/Yedek"));
    {
        // The block closes TDM before the tool copies the file.
        TDM dm(nullptr, f.path());
        QVERIFY(dm.dbAboneEkle("Önce", "", "", "", "10000001", "", "", "", 0, 1));
    }
    QCOMPARE(runTool({"backup", f.path(), backup}).code, 0);
    {
        TDM dm(nullptr, f.path());
        QVERIFY(dm.dbAboneEkle("Sonra", "", "", "", "10000002", "", "", "", 0, 1));
        // Keeps the connection open, so the restore finds the database in use and must refuse.
        dm.adoCon.open();
        const Run r = runTool({"backup", backup, f.path(), "--force"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("in use"), qPrintable(r.err));
    }
    // Two subscribers still: the refused restore changed nothing.
    QCOMPARE(aboneCount(f.path()), 2);
    const Run r = runTool({"backup", backup, f.path(), "--force"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Only "Önce" is left, the subscriber in the file when it was backed up.
    QCOMPARE(aboneCount(f.path()), 1);
    TDM dm(nullptr, f.path());
    dm.CheckConnection();
    QVERIFY(dm.CheckSayacNoExists("10000001"));
    QVERIFY(!dm.CheckSayacNoExists("10000002"));
    // The program writes to the restored file as to any.
    QVERIFY(dm.dbAboneEkle("Yeniden", "", "", "", "10000003", "", "", "", 0, 1));
}

void TestDatabaseTool::check_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("sound") << "sound" << 0
                           << QStringList{"integrity check: ok",
                                          QString("schema version: %1").arg(SchemaVersion())};
    // MakeDamagedDatabase's damage is reported as a failed check with an entry missing from an
    // index.
    QTest::newRow("damaged") << "damaged" << 1
                             << QStringList{"integrity check: FAILED", "missing from index"};
    // 5000 bytes of 'x' do not open as a database at all.
    QTest::newRow("no database") << "garbage" << 1 << QStringList{"not a database"};
    QTest::newRow("missing") << "missing" << 1 << QStringList{"does not exist"};
}

void TestDatabaseTool::check() {
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QStringList, said);
    // Only the "sound" row gets a database from the fixture; "missing" keeps no file at all.
    DbFixture f(file == "sound");
    if (file == "damaged") MakeDamagedDatabase(f.path());
    if (file == "garbage") {
        QFile g(f.path());
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(5000, 'x'));
    }
    const Run r = runTool({"check", f.path()});
    QCOMPARE(r.code, code);
    // Messages may go to either stream, so both are searched.
    for (const QString& s : said) QVERIFY2((r.out + r.err).contains(s), qPrintable(r.out + r.err));
}

// A sound file that cannot be used now is neither checked nor copied, and
// the tool says why and what to do: never that the check failed or that the
// file is damaged. The file keeps every byte and no copy is left behind.
void TestDatabaseTool::soundFileNotUsableNow_data() {
    // Six rows: check and backup, each with the file held, its folder read-only or the disk full.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QStringList>("said");
    const QStringList held{"is in use by another program",
                           "Close the program that holds the database file"};
    const QStringList readOnly{"cannot be written",
                               "must be able to write the database file and its folder"};
    const QStringList full{"is full", "Make room on the disk"};
    for (const char* command : {"check", "backup"}) {
        QTest::addRow("%s, held by another program", command) << command << "held" << held;
        QTest::addRow("%s, its folder read-only", command) << command << "folder" << readOnly;
        QTest::addRow("%s, the disk full", command) << command << "full" << full;
    }
}

void TestDatabaseTool::soundFileNotUsableNow() {
    QFETCH(QString, command);
    QFETCH(QString, cause);
    QFETCH(QStringList, said);
    // These causes concern a file on disk, so a run against a server skips them.
    if (TestSite::wantsServer()) QSKIP("about the file itself");
    QTemporaryDir work;
    const QString folder = work.filePath("site");
    std::optional<FullDisk> disk;
    if (cause == "full") {
        // The full disk is set up on the folder before it is made; when it cannot be set up, the
        // test skips with the reason given.
        disk.emplace(folder);
        if (!disk->failure().isEmpty()) QSKIP(qPrintable(disk->failure()));
    }
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/orvexa.mdb";
    CreateDatabase(path, "Yönetici", "1234");
    // Taken before any cause is applied, to prove afterwards that the file kept every byte.
    const QByteArray before = contents(path);
    std::optional<ExclusiveHolder> holder;
    std::optional<ReadOnlyPath> readOnly;
    if (cause == "held") {
        holder.emplace(path);
        // Holding the file must succeed; the read-only folder and the full disk skip instead when
        // they cannot be set up.
        QVERIFY2(holder->failure().isEmpty(), qPrintable(holder->failure()));
    }
    if (cause == "folder") {
        readOnly.emplace(folder);
        if (!readOnly->failure().isEmpty()) QSKIP(qPrintable(readOnly->failure()));
    }
    // Filled only after the database was created, so creating it still had room.
    if (cause == "full") disk->fill();

    const QString dest = work.filePath("yedek.mdb");
    const Run r = runTool(command == "check" ? QStringList{"check", path}
                                             : QStringList{"backup", path, dest});
    QCOMPARE(r.code, 1);
    for (const QString& s : said) QVERIFY2(r.err.contains(s), qPrintable(r.err));
    // None of these words may appear: not being able to use the file must never read as a check
    // result.
    for (const char* word : {"FAILED", "damaged", "integrity check:"})
        QVERIFY2(!(r.out + r.err).contains(word), qPrintable(r.out + r.err));
    QVERIFY(!QFile::exists(dest));
    // Files only: the site folder is a directory, so nothing the tool wrote may remain in the work
    // folder.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList());
    // The causes are lifted first; then the bytes must match and a check must pass, so the file
    // was sound all along.
    holder.reset();
    readOnly.reset();
    if (disk) disk->makeRoom();
    QVERIFY(contents(path) == before);
    const Run again = runTool({"check", path});
    QVERIFY2(again.code == 0 && again.out.contains("integrity check: ok"), qPrintable(again.err));
}

// Whatever the caller's mask, the tool's database and backups are for owner
// and group only.
void TestDatabaseTool::createsFilesForOwnerAndGroup() {
    // With mask 022 a file would normally get 0644; 0660 shows the tool sets group write itself
    // whatever the mask.
    const mode_t callers = umask(022);
    DbFixture f(false);
    const Run init = runTool({"init", f.path(), "--operator", "A", "--password", "1"});
    const Run backup = runTool({"backup", f.path(), f.folder() + "/yedek.mdb"});
    // The caller's mask is put back before any check, so a failure cannot leave 022 in place.
    umask(callers);
    QVERIFY2(init.code == 0 && backup.code == 0, qPrintable(init.err + backup.err));
    QCOMPARE(modeOf(f.path()), mode_t(0660));
    QCOMPARE(modeOf(f.folder() + "/yedek.mdb"), mode_t(0660));
}

// A QCoreApplication is enough, since these tests open no windows.
QTEST_GUILESS_MAIN(TestDatabaseTool)
#include "tst_databasetool.moc"
