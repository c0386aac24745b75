/*
 * Builds and describes site locations: a SQLite file by path, or a PostgreSQL server by host,
 * port, database and account.
 */
#include "databasesite.h"

QString TDatabaseSite::describe() const {
    if (!isServer()) return path;
    // The port is an int, so it fills %3 through its own arg() call after name and host.
    return QStringLiteral("%1 on %2:%3").arg(name, host).arg(port);
}

// The engine stays at its default, Sqlite.
TDatabaseSite TDatabaseSite::File(const QString& path) {
    TDatabaseSite s;
    s.path = path;
    return s;
}

TDatabaseSite TDatabaseSite::Server(const QString& host, int port, const QString& name,
                                    const QString& user) {
    TDatabaseSite s;
    s.engine = Engine::Postgres;
    s.host = host;
    s.port = port;
    s.name = name;
    s.user = user;
    return s;
}
