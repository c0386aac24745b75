#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "databaseerror.h"
#include "databasesite.h"

// Backups of the database file while programs use it: SQLite's online backup
// reads one consistent snapshot (committed rows, also those still in the
// write-ahead log) and never stops a writer. Never a copy of the file's bytes.

// What PRAGMA integrity_check found, and the file's schema version.
struct TIntegrityReport {
    QStringList findings;    // "ok" alone when the file is sound
    int schemaVersion = -1;  // PRAGMA user_version; -1 when it could not be read
    bool ok() const { return findings == QStringList{QStringLiteral("ok")}; }
};

// Runs PRAGMA integrity_check on an existing file (never creates one) and
// reads its schema version. A file that is no database, or a damaged one,
// gives its findings; throws DatabaseError only when the file cannot be opened
// at all (missing, unreadable).
TIntegrityReport CheckDatabaseIntegrity(const QString& path);

// Writes a backup of the database `source` to `dest`: into a new file beside
// `dest`, verified with PRAGMA integrity_check, then renamed to `dest`, so
// that `dest` is never a half file. The copy is a file of its own (no
// write-ahead log), readable and writable by owner and group only. An
// existing `dest` is refused unless `replace`; it is refused also then while
// its write-ahead files are beside it (a program has it open, or one ended
// without closing it). Throws DatabaseError saying why; nothing of the copy is
// left behind then.
// A backup of a site on a PostgreSQL server: pg_dump in its own format into a
// new file beside `dest`, checked to list the operations' rows
// (pg_restore --list), then renamed to `dest` (an existing one replaced only
// when `replace`). The password from the server's password file. Throws
// DatabaseError naming what failed; a failed copy is removed.
void BackupPostgresSite(const TDatabaseSite& site, const QString& dest, bool replace);

void BackupDatabase(const QString& source, const QString& dest, bool replace = false);

// The daily backups of a database: the folder "Yedek" beside it, each named
// after the database and the day, e.g. Yedek/orvexa-2026-12-12.mdb.
QString DailyBackupFolder(const QString& databasePath);
QString DailyBackupPath(const QString& databasePath, const QDate& day);

// What DailyBackup did.
struct TDailyBackup {
    QString made;         // the new backup; empty when none was due
    QStringList removed;  // older backups removed to keep `keep`
};

// The backup of the day: made when `keep` is above 0 and the folder has no
// backup of `today` yet; then only the newest `keep` daily backups stay (other
// files in the folder are never touched). Throws DatabaseError when the
// backup cannot be made; older backups are then all kept.
TDailyBackup DailyBackup(const QString& databasePath, const QDate& today, int keep);
