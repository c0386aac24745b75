// The tests' PostgreSQL server (scripts/pg-test-server.sh) and the helpers of
// tests/common/pgserver.h: logins through the password file only, the
// password kept nowhere else, databases made and dropped, parameters bound
// through Qt's PostgreSQL driver, and the server's settings.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QTest>

#include "guards.h"
#include "pgserver.h"

class TestPgServer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void login_data();
    void login();
    void passwordOnlyInPassFile();
    void databaseCreatedAndDropped();
    void dropCutsOffOpenConnections();
    void placeholdersBind_data();
    void placeholdersBind();
    void serverSettings_data();
    void serverSettings();

  private:
    PgTestServer server_;
    QString password_;
};

// Both fixture fields are filled here before any other slot runs; a failed QVERIFY in initTestCase
// makes QTest skip every other slot, so the tests never see an empty server_ or password_.
void TestPgServer::initTestCase() {
    QString error;
    const std::optional<PgTestServer> server = PgTestServerFromEnv(&error);
    // PgTestServerFromEnv gives no server and an empty error when the environment variable is
    // absent, and this case is skipped rather than failed; no server with a non-empty error fails
    // at the next check with that error's text.
    if (!server && error.isEmpty())
        QSKIP(
            "ORVEXA_TEST_PG_DIR is not set: run this test through CTest (cd build && ctest -R "
            "tst_pgserver), which starts and stops its PostgreSQL server");
    QVERIFY2(server, qPrintable(error));
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")),
             "Qt's PostgreSQL driver is missing: install libqt6sql6-psql (scripts/install.sh)");
    server_ = *server;
    // A password of the caller's environment would log in without the file.
    qunsetenv("PGPASSWORD");

    QFile pass(server_.passFile);
    QVERIFY(pass.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = pass.readAll().split('\n');
    // Splitting "line\n" on '\n' gives two parts, the second empty, so this accepts exactly one
    // line ending in a newline and nothing after it.
    QVERIFY2(lines.size() == 2 && lines[1].isEmpty(), "the password file is not one line");
    // Prefix of a libpq password-file line, host:port:database:user:, with * matching any
    // database; everything after it is the password.
    const QString expected =
        QStringLiteral("%1:%2:*:%3:").arg(server_.host).arg(server_.port).arg(server_.user);
    QVERIFY2(lines[0].startsWith(expected.toUtf8()), lines[0].constData());
    password_ = QString::fromUtf8(lines[0].mid(expected.size()));
    // A password shorter than 20 characters fails the fixture before any test uses it.
    QVERIFY(password_.size() >= 20);
}

// Only the server's password file logs in: the helpers and the driver add no
// password of their own.
void TestPgServer::login_data() {
    // The placeholders {port} and {password} are replaced in login() with the fixture's port and
    // password before the line is written.
    QTest::addColumn<QString>("passFileLine");  // "" for the fixture's own file
    QTest::addColumn<QString>("failure");       // part of the error; "" when it logs in
    QTest::newRow("the server's password file") << ""
                                                << "";
    QTest::newRow("empty password file") << "\n"
                                         << "no password supplied";
    // The password is written with "wrong" in front of it, so the line matches host, port and user
    // but the server rejects the password.
    QTest::newRow("wrong password") << "127.0.0.1:{port}:*:orvexa_test:wrong{password}\n"
                                    << "password authentication failed for user \"orvexa_test\"";
    // Port 1 is not the server's port, so libpq finds no matching line and sends no password at
    // all, which gives the same error as an empty file.
    QTest::newRow("line of another port") << "127.0.0.1:1:*:orvexa_test:{password}\n"
                                          << "no password supplied";
}

void TestPgServer::login() {
    QFETCH(QString, passFileLine);
    QFETCH(QString, failure);
    QTemporaryFile own;  // made 0600: libpq ignores a file others may read
    QString passFile = server_.passFile;
    // Only rows with a line of their own write a temporary file; the first row uses the fixture's
    // file unchanged.
    if (!passFileLine.isEmpty()) {
        QVERIFY(own.open());
        own.write(QString(passFileLine)
                      .replace(QLatin1String("{port}"), QString::number(server_.port))
                      .replace(QLatin1String("{password}"), password_)
                      .toUtf8());
        own.close();
        passFile = own.fileName();
    }
    // The earlier PGPASSFILE is kept so the lambda handed to ScopeExit can put it back; a QVERIFY
    // that fails returns early, and later tests still see the old value.
    const QByteArray before = qgetenv("PGPASSFILE");
    ScopeExit restore([&] { qputenv("PGPASSFILE", before); });
    const QString name = QStringLiteral("login");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // Set before open(), which is when libpq reads the variable; it is set per row, so each
        // row's file is the one used.
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        db.setHostName(server_.host);
        db.setPort(server_.port);
        db.setUserName(server_.user);
        db.setDatabaseName(QStringLiteral("postgres"));
        const bool opened = db.open();
        if (failure.isEmpty()) {
            QVERIFY2(opened, qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            // current_user proves the session logged in as the fixture's user, not only that
            // open() returned true.
            QVERIFY(q.exec(QStringLiteral("SELECT current_user")) && q.next());
            QCOMPARE(q.value(0).toString(), server_.user);
        } else {
            QVERIFY(!opened);
            // The expected failure is matched as a substring of the driver's error text, and the
            // full text is shown if it differs.
            QVERIFY2(db.lastError().text().contains(failure), qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The password is in DIR/pgpass (the caller's, 0600) and nowhere else: not in
// server.env, no file of the cluster or its log (initdb's password file is
// gone), no running program's command line or environment.
void TestPgServer::passwordOnlyInPassFile() {
    struct stat st {};
    // libpq ignores a password file that others can read, so the mode must be exactly 0600 and the
    // owner the effective user.
    QVERIFY(::stat(QFile::encodeName(server_.passFile).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(st.st_uid, ::geteuid());

    const QDir dir(qEnvironmentVariable("ORVEXA_TEST_PG_DIR"));
    QStringList roots{dir.path()};
    QFile mark(dir.filePath(QStringLiteral(".orvexa-pg-test")));
    QVERIFY(mark.open(QIODevice::ReadOnly));
    // The marker file holds name=path; section('=', 1) keeps only the field after the first '=',
    // e.g. "base=/srv/pg" gives "/srv/pg".
    const QString base = QString::fromUtf8(mark.readAll()).trimmed().section(QLatin1Char('='), 1);
    QVERIFY2(QFileInfo(base + QStringLiteral("/data/PG_VERSION")).exists(), qPrintable(base));
    // The cluster's base is walked separately only when it lies outside the test directory; a base
    // inside it is already covered by the first root.
    if (!base.startsWith(dir.path() + QLatin1Char('/'))) roots << base;

    const QByteArray secret = password_.toUtf8();
    int files = 0;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The password file is the one place the password may appear.
            if (path == server_.passFile) continue;
            QFile f(path);
            // Other tests drop their databases meanwhile.
            if (!f.open(QIODevice::ReadOnly) && !f.exists()) continue;
            // A file that still exists but cannot be read fails here, so no file is skipped
            // silently.
            QVERIFY2(f.isOpen(), qPrintable(path));
            QVERIFY2(!f.readAll().contains(secret), qPrintable(path));
            ++files;
        }
    }
    // Fewer than about a hundred files read means the walk did not reach the cluster's data
    // directory, and the check above proved nothing.
    QVERIFY2(files > 100, "the cluster's files were not read");

    int seen = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        // Only numbered entries of /proc are processes; names such as "self" convert to 0 and are
        // skipped.
        if (pid.toInt() <= 0) continue;
        for (const char* part : {"/cmdline", "/environ"}) {
            QFile f(QStringLiteral("/proc/") + pid + QLatin1String(part));
            if (!f.open(QIODevice::ReadOnly)) continue;  // gone, or another user's environment
            QVERIFY2(!f.readAll().contains(secret), qPrintable(f.fileName()));
            ++seen;
        }
    }
    // At least this test's own process must be readable, so a /proc that yields nothing fails
    // instead of passing.
    QVERIFY(seen > 0);
}

void TestPgServer::databaseCreatedAndDropped() {
    const QString name = UniqueTestDatabaseName();
    // Two calls give different names, so tests running meanwhile on the same server do not share a
    // database.
    QVERIFY(name != UniqueTestDatabaseName());
    QString error;
    QVERIFY2(CreateTestDatabase(server_, name, &error), qPrintable(error));
    // A second one of the same name is an error, not quietly the first one.
    QVERIFY(!CreateTestDatabase(server_, name, &error));
    QVERIFY2(error.contains(QLatin1String("already exists")), qPrintable(error));
    {
        // conn is closed at the end of this block, before the drops below.
        PgTestConnection conn(server_, name);
        QVERIFY2(conn.isOpen(), qPrintable(conn.error()));
        QSqlQuery q(conn.db());
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE t (x text)")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES ('kept')")));
        QVERIFY(q.exec(QStringLiteral("SELECT x FROM t")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("kept"));
    }
    QVERIFY2(DropTestDatabase(server_, name, &error), qPrintable(error));
    QVERIFY2(DropTestDatabase(server_, name, &error), qPrintable(error));  // already gone: no error
    {
        PgTestConnection conn(server_, QStringLiteral("postgres"));
        QVERIFY2(conn.isOpen(), qPrintable(conn.error()));
        QSqlQuery q(conn.db());
        // The count comes from the server's catalog, so the check does not depend on what the
        // helper reported.
        q.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
        q.addBindValue(name);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    PgTestConnection gone(server_, name);
    QVERIFY(!gone.isOpen());
    // Connecting to the dropped name must fail with the server's own "does not exist" error.
    QVERIFY2(gone.error().contains(QLatin1String("does not exist")), qPrintable(gone.error()));

    // A name is put into the SQL only when it is a plain identifier.
    QVERIFY(
        !CreateTestDatabase(server_, QStringLiteral("x\"; DROP DATABASE postgres; --"), &error));
    // Unquoted, Postgres would fold to postgres in SQL, so refusing it keeps the maintenance
    // database; the next line checks that it still opens.
    QVERIFY(!DropTestDatabase(server_, QStringLiteral("Postgres"), &error));
    QVERIFY(PgTestConnection(server_, QStringLiteral("postgres")).isOpen());
}

// A test that ends with its connection still open does not keep its database.
void TestPgServer::dropCutsOffOpenConnections() {
    // The optional is constructed in place so that reset() can destroy the ScopedTestDatabase at a
    // chosen point while held stays open.
    std::optional<ScopedTestDatabase> scoped(std::in_place, server_);
    QVERIFY2(scoped->isCreated(), qPrintable(scoped->error()));
    const QString name = scoped->name();
    PgTestConnection held(server_, name);
    QVERIFY2(held.isOpen(), qPrintable(held.error()));
    // Destroying the scoped database drops it while held still has a session on it.
    scoped.reset();
    QSqlQuery q(held.db());
    // held's session was cut off by the drop, so even a trivial query fails on it.
    QVERIFY(!q.exec(QStringLiteral("SELECT 1")));
    PgTestConnection conn(server_, QStringLiteral("postgres"));
    QSqlQuery check(conn.db());
    check.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
    check.addBindValue(name);
    QVERIFY(check.exec() && check.next());
    QCOMPARE(check.value(0).toInt(), 0);
}

// Positional ? parameters through the driver, values back as they went in.
// The server gives each parameter its type when the statement is prepared:
// where nothing around it tells (? IS NULL), or the type it takes from its
// neighbour is too narrow (? + 1 is an integer), the SQL says it with a CAST.
void TestPgServer::placeholdersBind_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QVariant>("expected");  // a null QVariant: a NULL answer
    // Dotted and dotless i, quotes, a backslash, a semicolon, a comment marker, doubled quotes, $1
    // and a euro sign, none of which may be taken as SQL or changed in case.
    const QString text = QStringLiteral("Şükrü'nün \"ÇİĞ\" ığdır İi Iı \\ ; -- ''x'' $1 €");
    QString hex;
    // Each UTF-8 byte becomes two lowercase, zero-padded hex digits (e.g. byte 10 gives "0a"), the
    // same form that encode(..., 'hex') returns.
    for (const char c : text.toUtf8())
        hex += QStringLiteral("%1").arg(quint8(c), 2, 16, QChar('0'));
    // A QVariant that carries a type but no value is sent as a typed NULL.
    const QVariant nullText(QMetaType::fromType<QString>());
    const QVariant nullInt(QMetaType::fromType<int>());

    QTest::newRow("int") << "SELECT ? + 1" << QVariantList{41} << QVariant(42);
    // 9000000000 does not fit a 32-bit integer, so the CAST makes the parameter bigint; the answer
    // is 9000000001.
    QTest::newRow("int64") << "SELECT CAST(? AS bigint) + 1" << QVariantList{qint64(9000000000)}
                           << QVariant(qint64(9000000001));
    QTest::newRow("text") << "SELECT ?" << QVariantList{text} << QVariant(text);
    QTest::newRow("text's bytes on the server")
        << "SELECT encode(convert_to(?::text, 'UTF8'), 'hex')" << QVariantList{text}
        << QVariant(hex);
    QTest::newRow("empty text is not NULL")
        << "SELECT CAST(? AS text) IS NULL" << QVariantList{QString("")} << QVariant(false);
    QTest::newRow("NULL text") << "SELECT CAST(? AS text) IS NULL" << QVariantList{nullText}
                               << QVariant(true);
    // NULL + 1 is NULL, so the expected value is a null QVariant.
    QTest::newRow("NULL int") << "SELECT ? + 1" << QVariantList{nullInt} << QVariant();
    QTest::newRow("in order") << "SELECT ? || '|' || ?" << QVariantList{"a", "b"}
                              << QVariant("a|b");
    // The quoted '?' is a literal, so only one value is bound and it fills the second ?.
    QTest::newRow("? inside a literal stays")
        << "SELECT '?' || ?" << QVariantList{"x"} << QVariant("?x");
}

void TestPgServer::placeholdersBind() {
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QVariant, expected);
    // Each row opens its own connection to the postgres database.
    PgTestConnection conn(server_, QStringLiteral("postgres"));
    QVERIFY2(conn.isOpen(), qPrintable(conn.error()));
    QSqlQuery q(conn.db());
    QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values) q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    const QVariant got = q.value(0);
    // NULL and non-NULL answers are told apart before any value is compared.
    QCOMPARE(got.isNull(), expected.isNull());
    if (expected.isNull()) return;
    if (expected.typeId() == QMetaType::QString)
        QCOMPARE(got.toString().toUtf8(), expected.toString().toUtf8());  // byte for byte
    else
        QCOMPARE(got.toString(), expected.toString());
}

void TestPgServer::serverSettings_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fsync") << "SHOW fsync"
                           << "on";
    QTest::newRow("TCP on 127.0.0.1 only") << "SHOW listen_addresses"
                                           << "127.0.0.1";
    // An empty setting means the server opens no Unix-domain socket, so logins go only over TCP.
    QTest::newRow("no Unix socket") << "SHOW unix_socket_directories"
                                    << "";
    QTest::newRow("scram password") << "SELECT rolpassword LIKE 'SCRAM-SHA-256$%' FROM pg_authid "
                                       "WHERE rolname = current_user"
                                    << "true";
    // string_agg over DISTINCT methods returns one name when every rule uses the same method; any
    // second method would add ",name" and fail the comparison.
    QTest::newRow("logins by scram only")
        << "SELECT string_agg(DISTINCT auth_method, ',') FROM pg_hba_file_rules"
        << "scram-sha-256";
    QTest::newRow("superuser") << "SHOW is_superuser"
                               << "on";
    QTest::newRow("UTF8") << "SHOW server_encoding"
                          << "UTF8";
}

void TestPgServer::serverSettings() {
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    PgTestConnection conn(server_, QStringLiteral("postgres"));
    QVERIFY2(conn.isOpen(), qPrintable(conn.error()));
    QSqlQuery q(conn.db());
    // Queries and SHOW results are both read from the first column of the first row and compared
    // as text.
    QVERIFY2(q.exec(sql) && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toString(), expected);
}

QTEST_GUILESS_MAIN(TestPgServer)
#include "tst_pgserver.moc"
