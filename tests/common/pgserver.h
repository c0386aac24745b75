#pragma once

// The PostgreSQL server of the tests (scripts/pg-test-server.sh, started and
// stopped by CTest's pgserver fixture for the tests declared with
// orvexa_needs_pg) and helpers that give a test a database of its own on it.
// Logins take the password from the server's password file (PGPASSFILE),
// never from code.

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <optional>

struct PgTestServer {
    QString host;
    int port = 0;
    QString user;
    QString passFile;  // the PostgreSQL password file: host:port:*:user:password
};

// The server of the folder ORVEXA_TEST_PG_DIR names (its server.env and the
// pgpass beside it). Without the variable: nullopt and an empty error (the
// test runs outside CTest); with it but no usable server there: nullopt and
// why.
inline std::optional<PgTestServer> PgTestServerFromEnv(QString* error = nullptr) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    if (error) error->clear();
    const QString dir = qEnvironmentVariable("ORVEXA_TEST_PG_DIR");
    if (dir.isEmpty()) return std::nullopt;
    QFile env(dir + QStringLiteral("/server.env"));
    if (!env.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("the test server's %1 cannot be read (%2): did "
                                   "pg_server_start fail?")
                        .arg(env.fileName(), env.errorString()));
    PgTestServer server;
    while (!env.atEnd()) {
        const QString line = QString::fromUtf8(env.readLine()).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("ORVEXA_PG_HOST")) server.host = value;
        if (key == QLatin1String("ORVEXA_PG_USER")) server.user = value;
        if (key == QLatin1String("ORVEXA_PG_PORT")) {
            bool ok = false;
            server.port = value.toInt(&ok);
            if (!ok || server.port <= 0 || server.port > 65535) server.port = 0;
        }
    }
    if (server.host.isEmpty() || server.user.isEmpty() || server.port == 0)
        return fail(QStringLiteral("%1 lacks a host, a port or a user").arg(env.fileName()));
    server.passFile = dir + QStringLiteral("/pgpass");
    if (!QFileInfo(server.passFile).isReadable())
        return fail(QStringLiteral("the test server's password file %1 cannot be read")
                        .arg(server.passFile));
    return server;
}

// A connection of its own to database `database` of the server, removed when
// the object goes (queries made on it must be gone by then).
class PgTestConnection {
  public:
    PgTestConnection(const PgTestServer& server, const QString& database) {
        static QAtomicInt serial;
        name_ = QStringLiteral("pgtest_%1").arg(serial.fetchAndAddRelaxed(1));
        qputenv("PGPASSFILE", QFile::encodeName(server.passFile));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=30"));
        if (!db.open()) error_ = db.lastError().text();
    }
    ~PgTestConnection() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    PgTestConnection(const PgTestConnection&) = delete;
    PgTestConnection& operator=(const PgTestConnection&) = delete;

    bool isOpen() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

  private:
    QString name_;
    QString error_;
};

// A plain lower-case identifier: the only database names the helpers put
// into SQL (they cannot be bound as parameters).
inline bool IsPlainPgName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return plain.match(name).hasMatch();
}

namespace pgtest_detail {
inline bool RunOnPostgres(const PgTestServer& server, const QString& name, const QString& sql,
                          QString* error) {
    if (!IsPlainPgName(name)) {
        if (error) *error = QStringLiteral("'%1' is not a plain database name").arg(name);
        return false;
    }
    PgTestConnection conn(server, QStringLiteral("postgres"));
    if (!conn.isOpen()) {
        if (error) *error = conn.error();
        return false;
    }
    QSqlQuery query(conn.db());
    if (!query.exec(sql.arg(name))) {
        if (error) *error = query.lastError().text();
        return false;
    }
    return true;
}
}  // namespace pgtest_detail

inline bool CreateTestDatabase(const PgTestServer& server, const QString& name, QString* error) {
    return pgtest_detail::RunOnPostgres(server, name, QStringLiteral("CREATE DATABASE \"%1\""),
                                        error);
}

// Drops the database also while connections to it are open (they are cut off).
inline bool DropTestDatabase(const PgTestServer& server, const QString& name, QString* error) {
    return pgtest_detail::RunOnPostgres(
        server, name, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)"), error);
}

// orvexa_t_<pid>_<counter>_<random>: unique among the test programs sharing
// the server, also when a program's process number comes round again.
inline QString UniqueTestDatabaseName() {
    static QAtomicInt counter;
    static const quint32 run = QRandomGenerator::global()->bounded(0x10000u);
    return QStringLiteral("orvexa_t_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(run, 4, 16, QLatin1Char('0'));
}

// A database of the test's own for the scope: made at once, dropped at the end.
class ScopedTestDatabase {
  public:
    explicit ScopedTestDatabase(const PgTestServer& server)
        : server_(server), name_(UniqueTestDatabaseName()) {
        created_ = CreateTestDatabase(server_, name_, &error_);
    }
    ~ScopedTestDatabase() {
        QString why;
        if (created_ && !DropTestDatabase(server_, name_, &why))
            qWarning("test database %s not dropped: %s", qPrintable(name_), qPrintable(why));
    }
    ScopedTestDatabase(const ScopedTestDatabase&) = delete;
    ScopedTestDatabase& operator=(const ScopedTestDatabase&) = delete;

    bool isCreated() const { return created_; }
    QString error() const { return error_; }
    QString name() const { return name_; }

  private:
    PgTestServer server_;
    QString name_;
    QString error_;
    bool created_ = false;
};

// In a test function: `var` becomes the tests' server, with PGPASSFILE set to
// its password file; the test is skipped when run outside CTest, and fails
// when CTest's server is there but broken.
#define ORVEXA_REQUIRE_PG_SERVER(var)                                \
    std::optional<PgTestServer> var;                                 \
    do {                                                             \
        QString pgWhy_;                                              \
        var = PgTestServerFromEnv(&pgWhy_);                          \
        if (!var) {                                                  \
            QVERIFY2(pgWhy_.isEmpty(), qPrintable(pgWhy_));          \
            QSKIP("no PostgreSQL server: run the tests with ctest"); \
        }                                                            \
        qputenv("PGPASSFILE", QFile::encodeName(var->passFile));     \
    } while (false)
