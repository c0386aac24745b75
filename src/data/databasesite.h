#pragma once

#include <QString>

// Where a site's database lives: the embedded SQLite file of a single desk
// (the default), or a PostgreSQL server that several desks share. A server's
// password is never held here: the client library takes it from the
// server's password file (~/.pgpass, or the file PGPASSFILE names) or the
// server authenticates the desk's account by its own means.
struct TDatabaseSite {
    enum class Engine { Sqlite, Postgres };
    static constexpr int kDefaultPort = 5432;

    Engine engine = Engine::Sqlite;
    QString path;  // the SQLite file
    QString host;  // the server, its port, the database on it and the account
    int port = kDefaultPort;
    QString name;
    QString user;  // empty: the desk's own account name

    bool isServer() const { return engine == Engine::Postgres; }
    // For messages: the file, or "NAME on HOST:PORT".
    QString describe() const;

    static TDatabaseSite File(const QString& path);
    static TDatabaseSite Server(const QString& host, int port, const QString& name,
                                const QString& user);
    bool operator==(const TDatabaseSite&) const = default;
};
