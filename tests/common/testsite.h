#pragma once

// The site a window test works on. A file in the test's folder, or, when the
// test runs with ORVEXA_TEST_ENGINE=postgres (CTest registers such tests a
// second time, named *_pg), a database of its own on the tests' server: the
// windows must not see a difference.

#include <QFile>
#include <QString>

#include "database.h"
#include "databaseschema.h"
#include "databasesite.h"
#include "pgserver.h"

class TestSite {
  public:
    // `filePath`: the working file; its template sits beside it.
    explicit TestSite(const QString& filePath) : path_(filePath) {}
    ~TestSite() { dropDatabases(); }
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    static bool wantsServer() {
        return qEnvironmentVariable("ORVEXA_TEST_ENGINE") == QLatin1String("postgres");
    }
    bool onServer() const { return server_.has_value(); }

    // Finds the server when one is wanted. False with `why` when it is wanted
    // but not there.
    bool setUp(QString* why) {
        if (!wantsServer()) return true;
        server_ = PgTestServerFromEnv(why);
        if (!server_) {
            if (why->isEmpty()) *why = QStringLiteral("ORVEXA_TEST_PG_DIR is not set");
            return false;
        }
        qputenv("PGPASSFILE", QFile::encodeName(server_->passFile));
        const QString base = UniqueTestDatabaseName();
        workName_ = base + QStringLiteral("_w");
        templateName_ = base + QStringLiteral("_t");
        return true;
    }

    TDatabaseSite site() const { return siteOf(path_, workName_); }
    TDatabaseSite templateSite() const { return siteOf(templatePath(), templateName_); }

    // A new working site with its first operator, in place of any earlier one.
    void create(const QString& op, const QString& password) {
        clear(site());
        CreateDatabase(site(), op, password);
    }
    // The template, made once and filled by the test.
    void createTemplate(const QString& op, const QString& password) {
        clear(templateSite());
        CreateDatabase(templateSite(), op, password);
    }
    // The working site anew as a copy of the template. Nothing may hold the
    // template open.
    bool renew(QString* why) {
        if (!onServer()) {
            RemoveDatabaseFiles(path_);
            if (QFile::copy(templatePath(), path_)) return true;
            *why = QStringLiteral("the template could not be copied");
            return false;
        }
        return DropTestDatabase(*server_, workName_, why) &&
               pgtest_detail::RunOnPostgres(*server_, workName_,
                                            QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"") +
                                                templateName_ + QStringLiteral("\""),
                                            why);
    }

  private:
    QString path_;
    std::optional<PgTestServer> server_;
    QString workName_, templateName_;

    QString templatePath() const { return path_ + QStringLiteral(".template"); }
    TDatabaseSite siteOf(const QString& path, const QString& name) const {
        if (!server_) return TDatabaseSite::File(path);
        return TDatabaseSite::Server(server_->host, server_->port, name, server_->user);
    }
    void clear(const TDatabaseSite& s) {
        QString why;
        if (!s.isServer())
            RemoveDatabaseFiles(s.path);
        else
            DropTestDatabase(*server_, s.name, &why);
    }
    void dropDatabases() {
        if (!server_) return;
        QString why;
        for (const QString& name : {workName_, templateName_})
            DropTestDatabase(*server_, name, &why);
    }
};

// In initTestCase: `site` (a TestSite) finds its server, or the test fails
// saying why.
#define ORVEXA_SET_UP_TEST_SITE(site)                            \
    do {                                                         \
        QString siteWhy_;                                        \
        QVERIFY2((site).setUp(&siteWhy_), qPrintable(siteWhy_)); \
    } while (false)

// In a test function: skips a case about the embedded file itself when the
// test's sites are on a server.
#define ORVEXA_FILE_CASE()                                                       \
    do {                                                                         \
        if (TestSite::wantsServer()) QSKIP("a case of the embedded file's own"); \
    } while (false)
