#pragma once

#include <QSqlDatabase>
#include <QString>
#include <span>

// The file keeps its schema version in PRAGMA user_version. Version 1 is the
// schema CreateDatabase starts from; each migration takes a file one version
// further. A migration, once released, never changes: files out there have
// run it.

// One step: `apply` takes a file from version - 1 to `version`, inside the
// transaction of the caller; throws DatabaseError.
struct TMigration {
    int version;
    void (*apply)(QSqlDatabase& db);
};

// The program's migrations in order: version 2, 3, ...
std::span<const TMigration> Migrations();
// The version a file is at after every migration of this program.
int SchemaVersion();

// The file's PRAGMA user_version; throws DatabaseError.
int ReadSchemaVersion(QSqlDatabase& db, const QString& path);

// Throws DatabaseError when the file is at a version above `known`: it was
// made by a newer program, whose schema this one cannot know.
void CheckNotNewer(int version, int known, const QString& path);

// Runs the steps that take the file `path` on `db` from version `from` to
// `to` and sets user_version to `to`, in the write transaction the caller
// holds. Throws DatabaseError; the caller then rolls back.
void ApplyMigrations(QSqlDatabase& db, const QString& path, int from, int to,
                     std::span<const TMigration> steps = Migrations());

// Brings the file on `db` to the last version of `steps` in one write
// transaction (BEGIN IMMEDIATE): on any failure, or a crash, the file keeps
// its old version and every row. Does nothing when another program got there
// first. Throws DatabaseError (kind Busy when another program holds the file).
void MigrateDatabase(QSqlDatabase& db, const QString& path,
                     std::span<const TMigration> steps = Migrations());
