#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "databasemigrations.h"
#include "databasesite.h"

// Creates a new database file at `path` with the tables, indexes, stored
// queries and one operator (YETKI 1), at version 1 and then migrated to
// `schemaVersion` (the program's own unless an older one is asked for, as an
// earlier program made it). Refuses an existing file; on failure leaves no
// file behind. Throws DatabaseError.
void CreateDatabase(const QString& path, const QString& firstOperatorName,
                    const QString& firstOperatorPassword, int schemaVersion = SchemaVersion());

// Creates a site on `site`: the file as above, or the tables, stored queries
// and first operator on a PostgreSQL server (refusing a database that holds
// a site; at version 3 or later). Throws DatabaseError.
void CreateDatabase(const TDatabaseSite& site, const QString& firstOperatorName,
                    const QString& firstOperatorPassword, int schemaVersion = SchemaVersion());

// Removes a database file with its write-ahead log, shared memory and
// rollback journal files.
void RemoveDatabaseFiles(const QString& path);

// Fills a freshly created database with a demo site: subscribers, the
// operator "Demo" (password "demo") and past operations over the two months
// before `now`. Throws DatabaseError.
void FillDemo(const QString& path, const QDateTime& now = QDateTime::currentDateTime());
void FillDemo(const TDatabaseSite& site, const QDateTime& now = QDateTime::currentDateTime());

// Site name used by the demo operations.
inline constexpr char kDemoSiteName[] = "Gül Bahçesi Sitesi";

// A site of realistic size for trying the program at scale.
struct TSiteSize {
    qint64 operations = 1000000;
    int subscribers = 100000;
    int years = 6;     // the operations spread over this many years before `end`
    quint32 seed = 1;  // the same seed gives the same site
    QDateTime end;     // invalid: now
};

// Fills a database just made by CreateDatabase with a generated site:
// subscribers with Turkish names (some in capitals), addresses on several
// lines and unique meter numbers; operations over the years, loads and a
// share of refunds, cash and card payments, several operators, with their
// ISIM_ARAMA. One transaction: on failure the file keeps no generated row.
// `progress` is told the operations written so far now and then. Throws
// DatabaseError.
void GenerateSite(const QString& path, const TSiteSize& size,
                  const std::function<void(qint64 written)>& progress = {});
