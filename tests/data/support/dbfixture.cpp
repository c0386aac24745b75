/*
 * Sets up and tears down the database a data test works on. That is a SQLite file in a temporary
 * program folder or, under the postgres engine, a uniquely named database on the test server. The
 * constructor picks the engine and the name, and create() builds the schema. raw() and rawValue()
 * read back what the code under test stored, over a connection of their own. The destructor closes
 * that connection before dropping the server database. SampleIslem builds a fully populated row,
 * and MakeDamagedDatabase corrupts one index key in a SQLite file.
 */
#include "dbfixture.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include "databasemigrations.h"
#include "databaseschema.h"
#include "programpath.h"

DbFixture::DbFixture(bool createDatabase) {
    // The program path points into the temporary folder while the fixture lives; the destructor
    // clears it again.
    SetProgramFilePath(dir_.path() + "/orvexa");
    path_ = dir_.path() + "/orvexa.mdb";
    if (TestSite::wantsServer()) {
        QString why;
        server_ = PgTestServerFromEnv(&why);
        // A missing server aborts the run rather than falling back to the file.
        if (!server_) qFatal("no PostgreSQL test server: %s", qPrintable(why));
        // Later connections, the raw one included, find the server password through this file.
        qputenv("PGPASSFILE", QFile::encodeName(server_->passFile));
        database_ = UniqueTestDatabaseName();
    }
    // DbFixture(false) leaves the schema version to a subclass, which then calls create itself.
    if (createDatabase) create(SchemaVersion());
}

DbFixture::~DbFixture() {
    // The raw connection is closed and removed before the database is dropped, because PostgreSQL
    // refuses to drop a database that still has a session.
    if (!rawName_.isEmpty()) {
        QSqlDatabase::database(rawName_, false).close();
        QSqlDatabase::removeDatabase(rawName_);
    }
    QString why;
    // A failed drop is ignored; why is only filled for the call.
    if (server_) DropTestDatabase(*server_, database_, &why);
    SetProgramFilePath(QString());
}

TDatabaseSite DbFixture::site() const {
    return server_ ? TDatabaseSite::Server(server_->host, server_->port, database_, server_->user)
                   : TDatabaseSite::File(path_);
}

void DbFixture::create(int schemaVersion) {
    if (!server_)
        CreateDatabase(path_, QStringLiteral("Yönetici"), QStringLiteral("1234"), schemaVersion);
    else
        CreateDatabase(site(), QStringLiteral("Yönetici"), QStringLiteral("1234"), schemaVersion);
}

QSqlDatabase DbFixture::raw() {
    if (rawName_.isEmpty()) {
        // A UUID keeps connection names apart when several fixtures live in one process.
        rawName_ = "raw-" + QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(server_ ? "QPSQL" : "QSQLITE", rawName_);
        if (server_) {
            db.setHostName(server_->host);
            db.setPort(server_->port);
            db.setUserName(server_->user);
            db.setDatabaseName(database_);
        } else {
            db.setDatabaseName(path_);
        }
    }
    // Looked up without opening, so the check below also reopens a connection that a test has
    // closed.
    QSqlDatabase db = QSqlDatabase::database(rawName_, false);
    if (!db.isOpen() && !db.open())
        qFatal("raw open failed: %s", qPrintable(db.lastError().text()));
    return db;
}

QVariant DbFixture::rawValue(const QString& sql) {
    QSqlQuery q(raw());
    // The statement must give at least one row; only the first column of the first row is
    // returned.
    if (!q.exec(sql) || !q.next())
        qFatal("raw query failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0);
}

IslemRow SampleIslem(int n) {
    IslemRow r;
    // n changes only ISIM and KONTOR, e.g. n = 2 gives "Şükrü Öğün 2" and 152, so rows made with
    // different n can be told apart.
    r.ISIM = QStringLiteral("Şükrü Öğün %1").arg(n);
    r.ADRES = QStringLiteral("Çınar Sok. No: 4\nİzmir");
    r.TEL1 = QStringLiteral("(0232) 555 12 34");
    r.TEL2 = QStringLiteral("(0532) 111 22 33");
    r.SAYAC_NO = QStringLiteral("483920");
    r.APARTMAN = QStringLiteral("B Blok");
    r.KAT = QStringLiteral("3");
    r.DAIRE_NO = QStringLiteral("12");
    r.KONTOR = 150 + n;
    r.RKONTOR = 7;
    r.TKONTOR = -300;
    r.FATURA_NO = QStringLiteral("AB1234");
    r.T0 = 2.61;
    r.T1 = 1.11;
    r.T2 = 2.22;
    r.T3 = 3.33;
    r.T4 = 4.44;
    r.TAHSILAT_YERI = QStringLiteral("T01Z");
    r.COKLU_TARIFE = true;
    r.DUSUK_ALARM = 200;
    r.TARIFE_YAPISI = 127;
    r.KART_SERINO = QStringLiteral("04A1B2C3D4");
    r.CIHAZ_ID = 0;
    // A leap day a moment before midnight, with milliseconds, so a stored time that loses the day
    // or the fraction shows up.
    r.YUKLENME_TS = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    r.SITE_ADI = QStringLiteral("Gül Sitesi");
    r.PESIN_ODEME = false;
    r.OPERATOR = QStringLiteral("Yönetici");
    r.KWH = 57.5;
    return r;
}

void MakeDamagedDatabase(const QString& path) {
    int root = 0, pageSize = 0;
    const QString name = "damage-" + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        if (!db.open()) qFatal("cannot create %s", qPrintable(path));
        QSqlQuery q(db);
        const auto run = [&](const QString& sql) {
            if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        };
        run("CREATE TABLE t(a TEXT)");
        run("CREATE INDEX i ON t(a)");
        // Keys value-00 to value-19, zero-padded to two digits, so value-07 exists.
        for (int n = 0; n < 20; ++n)
            run(QString("INSERT INTO t VALUES ('value-%1')").arg(n, 2, 10, QChar('0')));
        // rootpage is the index's first page, numbered from 1.
        run("SELECT rootpage FROM sqlite_master WHERE name = 'i'");
        root = q.next() ? q.value(0).toInt() : 0;
        run("PRAGMA page_size");
        pageSize = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    QFile file(path);
    // Pages count from 1, so page root starts at byte (root - 1) * pageSize; e.g. root 3 with
    // 4096-byte pages is byte 8192.
    if (root < 1 || pageSize < 512 || !file.open(QIODevice::ReadWrite) ||
        !file.seek(qint64(root - 1) * pageSize))
        qFatal("cannot damage %s", qPrintable(path));
    QByteArray page = file.read(pageSize);
    const qsizetype at = page.indexOf("value-07");
    if (at < 0) qFatal("the index page of %s holds no key", qPrintable(path));
    // Only the index's copy becomes Value-07, so the table and the index disagree. The whole page
    // is then written back at the same offset.
    page[at] = 'V';
    if (!file.seek(qint64(root - 1) * pageSize) || file.write(page) != pageSize)
        qFatal("cannot damage %s", qPrintable(path));
}
