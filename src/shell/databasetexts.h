#pragma once

#include <QString>
#include <QStringList>

#include "databaseerror.h"

// A database failure as the clerk reads it, in the active language: what
// happened and what to do, then the database's own words as a detail line.
QString DatabaseFailureText(const DatabaseError& e);
// The database's own words as the detail line ("Detail: ..."), in the active
// language: for a window that says what happened in words of its own.
QString DatabaseDetailText(const DatabaseError& e);

// The start-up message for a damaged database file: what SQLite found, what
// to do, and the backups there are (newest first) or where none are.
QString DamagedDatabaseText(const QString& path, const QStringList& problems,
                            const QStringList& backups);
// The start-up warning for missing receipt font files.
QString MissingFontsText(const QStringList& files);
