#pragma once

#include <QSqlDatabase>
#include <QString>

#include "databasemigrations.h"
#include "databasesite.h"

// The PostgreSQL side of the data layer: reaching a site's server, the
// site's schema and stored queries there, and the few statements that
// differ from the embedded file's. Tables and columns are the file's; the
// server folds their unquoted names to lower case, which Qt's records match
// without regard to case.

// True for a connection to a server.
bool IsPostgres(const QSqlDatabase& db);

// Opens `db` (a QPSQL connection) on the site's server, the password from
// the server's password file; throws DatabaseError kind Server naming the
// host, port and database when it cannot be reached or refuses the desk.
void ConnectPostgres(QSqlDatabase& db, const TDatabaseSite& site, int connectTimeoutS = 10);

// Makes the site's tables, stored queries and first operator in its
// database on the server, which is made first when missing (UTF-8, with a
// locale whose lower case knows every letter). Refuses a database that holds
// any table of ours. Throws DatabaseError.
void CreatePostgresSite(const TDatabaseSite& site, const QString& firstOperatorName,
                        const QString& firstOperatorPasswordHash,
                        int schemaVersion = SchemaVersion());

// The two steps of the above: the database made when missing and checked to
// hold no site; then, inside the caller's transaction on `db`, the schema.
void PreparePostgresSite(const TDatabaseSite& site);
// `schemaVersion`: the program's own unless an older one is asked for (3 up),
// as an earlier program made it.
void CreatePostgresSchema(QSqlDatabase& db, const QString& firstOperatorName,
                          const QString& firstOperatorPasswordHash,
                          int schemaVersion = SchemaVersion());

// The schema version of a site on the server; 0 when it has none.
int ReadPostgresSchemaVersion(QSqlDatabase& db, const QString& where);

// Brings a site on the server made by an older program up to this program's
// schema, all steps in one transaction, one desk at a time; a failure leaves
// the site as it was. Throws DatabaseError (kind Newer for a newer site).
void MigratePostgresSite(QSqlDatabase& db, const QString& where);

// Checks a site on the server: its schema version, every table read in full
// from the table itself, the stored queries against this program's, and the
// indexes when the database has the server's amcheck extension (`note` says
// which). The findings are "ok" alone for a sound site. Throws DatabaseError
// when the server cannot be reached.
QStringList CheckPostgresSite(const TDatabaseSite& site, int* schemaVersion, QString* note);
