#pragma once

#include <QDateTime>
#include <QString>

#include "databasemigrations.h"

// Creates a new database file at `path` with the tables, indexes, stored
// queries and one operator (YETKI 1), at version 1 and then migrated to
// `schemaVersion` (the program's own unless an older one is asked for, as an
// earlier program made it). Refuses an existing file; on failure leaves no
// file behind. Throws DatabaseError.
void CreateDatabase(const QString& path, const QString& firstOperatorName,
                    const QString& firstOperatorPassword, int schemaVersion = SchemaVersion());

// Removes a database file with its write-ahead log, shared memory and
// rollback journal files.
void RemoveDatabaseFiles(const QString& path);

// Fills a freshly created database with a demo site: subscribers, the
// operator "Demo" (password "demo") and past operations over the two months
// before `now`. Throws DatabaseError.
void FillDemo(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

// Site name used by the demo operations.
inline constexpr char kDemoSiteName[] = "Gül Bahçesi Sitesi";
