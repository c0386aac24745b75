#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "databaseerror.h"

// What the start-up check found in the database file.
struct TDatabaseCheck {
    bool opened = false;   // the file could be opened as a database at all
    QStringList problems;  // what SQLite's quick check found; empty: sound
    // Why a sound-looking file could not be checked to the end now (held by
    // another program, on a full disk, in a folder that cannot be written):
    // no damage, and no verdict either.
    std::optional<DatabaseError> notChecked;
    bool damaged() const { return !problems.isEmpty(); }
};

// Runs SQLite's quick check (every page and index read, without comparing
// index contents) on the file, read-only, through a connection of its own:
// safe on any thread while the program goes on. A file that is no database
// at all counts as damaged; one that cannot be opened (missing, no access)
// is left to the program's usual messages (opened false, no problems); one
// that cannot be read now for a cause outside it, or that cannot be written
// (nothing will be written into it), is not damaged (notChecked).
// At most `maxProblems` lines are kept.
TDatabaseCheck QuickCheckDatabase(const QString& path, int maxProblems = 10);

// The backups beside the database (Yedek/*.mdb), newest first.
QStringList DatabaseBackups(const QString& databasePath);
