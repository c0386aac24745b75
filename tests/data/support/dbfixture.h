#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <optional>

#include "database.h"
#include "databasesite.h"
#include "pgserver.h"
#include "testsite.h"

// A program folder in a temporary directory with a fresh database beside the
// program (created by CreateDatabase, first operator "Yönetici" / "1234").
// With ORVEXA_TEST_ENGINE=postgres the site is a database of its own on the
// tests' server instead (dropped at the end), for the cases both engines
// share.
class DbFixture {
  public:
    explicit DbFixture(bool createDatabase = true);
    ~DbFixture();

    QString folder() const { return dir_.path(); }
    QString path() const { return path_; }
    // The site the code under test opens: the file, or the server's database.
    TDatabaseSite site() const;
    bool onServer() const { return server_.has_value(); }
    // Makes the site (at `schemaVersion`; a server's at 3 or later).
    void create(int schemaVersion);
    // A connection of its own, straight to the site, for checking what was
    // stored without the code under test; opened again after a close.
    QSqlDatabase raw();
    // Runs one statement on raw(); fails the test on error.
    QVariant rawValue(const QString& sql);

  private:
    QTemporaryDir dir_;
    QString path_;
    QString rawName_;
    std::optional<PgTestServer> server_;
    QString database_;
};

// A full operation row with every field set to a value of its own.
IslemRow SampleIslem(int n = 1);

// A database file that SQLite reads but whose index disagrees with its table
// (one key changed in the index's page only): integrity_check finds it.
void MakeDamagedDatabase(const QString& path);
