/*
 * Creates new sites. A file site claims a fresh file and opens it on a uniquely named SQLite
 * connection. In one transaction it runs the version-1 statements, stores the named queries and
 * the first operator, and migrates to the requested version. Any failure closes the connection and
 * deletes the file with its companion files. A server site goes to the PostgreSQL code after the
 * same name check. The file dialect supplies the SQLite forms of statement pieces that other code
 * asks for through SqlDialect.
 */
#include "databaseschema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "database.h"
#include "databasemigrations.h"
#include "databasepostgres.h"
#include "databaseusers.h"
#include "password.h"
#include "sqldialect.h"

namespace {

// Version 1 of the schema; the migrations take it further.
// Named CHECK constraints: SQLite reports the name ("CHECK constraint failed:
// FATURA_NO at most 6 characters"), which is what the clerk then reads.
const char* const kSchema[] = {
    R"(CREATE TABLE ABONE (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        ISIM TEXT,
        ADRES TEXT,
        TEL1 TEXT,
        TEL2 TEXT,
        SAYAC_NO TEXT,
        APARTMAN TEXT,
        KAT TEXT,
        DAIRE_NO TEXT,
        BAKIYE REAL DEFAULT 0,
        CARPAN REAL DEFAULT 1))",
    "CREATE UNIQUE INDEX ABONE_SAYAC_NO ON ABONE (SAYAC_NO)",

    R"(CREATE TABLE ISLEMLER (
        ISLEM_ID INTEGER PRIMARY KEY AUTOINCREMENT,
        ISIM TEXT,
        ADRES TEXT,
        TEL1 TEXT,
        TEL2 TEXT,
        SAYAC_NO TEXT,
        APARTMAN TEXT,
        KAT TEXT,
        DAIRE_NO TEXT,
        KONTOR INTEGER,
        RKONTOR INTEGER,
        TKONTOR INTEGER,
        FATURA_NO VARCHAR(6)
            CONSTRAINT "FATURA_NO at most 6 characters" CHECK (length(FATURA_NO) <= 6),
        T0 REAL,
        T1 REAL,
        T2 REAL,
        T3 REAL,
        T4 REAL,
        TAHSILAT_YERI VARCHAR(4)
            CONSTRAINT "TAHSILAT_YERI at most 4 characters" CHECK (length(TAHSILAT_YERI) <= 4),
        COKLU_TARIFE BOOLEAN
            CONSTRAINT "COKLU_TARIFE is yes or no" CHECK (COKLU_TARIFE IN (0, 1)),
        DUSUK_ALARM INTEGER
            CONSTRAINT "DUSUK_ALARM 0 to 255" CHECK (DUSUK_ALARM BETWEEN 0 AND 255),
        TARIFE_YAPISI INTEGER
            CONSTRAINT "TARIFE_YAPISI 0 to 255" CHECK (TARIFE_YAPISI BETWEEN 0 AND 255),
        KART_SERINO VARCHAR(10)
            CONSTRAINT "KART_SERINO at most 10 characters" CHECK (length(KART_SERINO) <= 10),
        CIHAZ_ID INTEGER
            CONSTRAINT "CIHAZ_ID 0 to 255" CHECK (CIHAZ_ID BETWEEN 0 AND 255),
        YUKLENME_TS DATETIME
            CONSTRAINT "YUKLENME_TS is a date and time"
            CHECK (YUKLENME_TS IS NULL OR datetime(YUKLENME_TS) IS NOT NULL),
        SITE_ADI TEXT,
        PESIN_ODEME BOOLEAN
            CONSTRAINT "PESIN_ODEME is yes or no" CHECK (PESIN_ODEME IN (0, 1)),
        OPERATOR TEXT,
        KWH REAL,
        BAKIYE REAL,
        CARPAN REAL))",
    "CREATE INDEX ISLEMLER_YUKLENME_TS ON ISLEMLER (YUKLENME_TS)",
    "CREATE INDEX ISLEMLER_ISIM ON ISLEMLER (ISIM)",

    R"(CREATE TABLE KULLANICILAR (
        ISIM VARCHAR(25) NOT NULL PRIMARY KEY
            CONSTRAINT "ISIM 1 to 25 characters" CHECK (length(ISIM) BETWEEN 1 AND 25),
        SIFRE VARCHAR(128) NOT NULL
            CONSTRAINT "SIFRE holds a password hash"
            CHECK (SIFRE LIKE '$argon2%' AND length(SIFRE) <= 128),
        YETKI INTEGER DEFAULT 0))",

    R"(CREATE TABLE ORVEXA_QUERIES (
        NAME TEXT NOT NULL PRIMARY KEY,
        SQL TEXT NOT NULL))",
    "CREATE VIEW sp_MAX_ISLEMID AS SELECT MAX(ISLEM_ID) AS MAX_ID FROM ISLEMLER",
    "PRAGMA user_version = 1",
};

// A name and its SQL text. Each pair becomes one row of the stored-queries table when a file is
// created.
struct StoredQuery {
    const char* name;
    const char* sql;
};

// Inserted in this order inside the creating transaction. A duplicate name would break the NAME
// primary key and undo the whole creation.
const StoredQuery kStoredQueries[] = {
    {"spAboneEkle", kSpAboneEkleSql},
    {"sqlAboneListeleSeriNoIle", kSqlAboneListeleSeriNoIleSql},
    // The 29th parameter is taken and ignored.
    {"spIslemEkle",
     "INSERT INTO ISLEMLER (ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, "
     "KONTOR, RKONTOR, TKONTOR, FATURA_NO, T0, T1, T2, T3, T4, TAHSILAT_YERI, COKLU_TARIFE, "
     "DUSUK_ALARM, TARIFE_YAPISI, KART_SERINO, CIHAZ_ID, YUKLENME_TS, SITE_ADI, PESIN_ODEME, "
     "OPERATOR, KWH) "
     "SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? "
     "WHERE typeof(?) IS NOT NULL"},
};

// Runs one statement without bound values. It turns any failure into a DatabaseError that carries
// the driver's error, which aborts the creation.
void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(
            QStringLiteral("Creating the database failed: %1").arg(q.lastError().text()),
            q.lastError());
}

class FileDialect final : public SqlDialect {
  public:
    // The file's write lock is taken at once, so a busy file is found
    // before anything is done.
    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // Both arguments are ignored: last_insert_rowid() already refers to the last insert on this
    // connection.
    QString lastIdSql(const char*, const char*) const override {
        return QStringLiteral("SELECT last_insert_rowid()");
    }
    // The where text is inserted as it stands, so callers pass a fixed condition and never user
    // input.
    QString foldNamesSql(const QString& where) const override {
        return QStringLiteral("UPDATE ISLEMLER SET ISIM_ARAMA = %1 WHERE %2")
            .arg(QLatin1String(kIsimAramaSql), where);
    }
    // The file's own order puts nulls first going up and last going down.
    QString nullsBelow(bool) const override { return {}; }
    // The planner keeps the left table of a CROSS JOIN outside.
    QString orderJoin() const override { return QStringLiteral("CROSS JOIN"); }
    // In SQLite a unary plus on a column keeps the planner from using that column's index, while
    // the value stays the same.
    QString unindexed(const char* column) const override {
        return QLatin1Char('+') + QLatin1String(column);
    }
    // Appended to a CREATE TABLE so the table is stored by its primary key alone, with no separate
    // rowid.
    QString keyOnlyTable() const override { return QStringLiteral(" WITHOUT ROWID"); }
    bool storesNulInText() const override { return true; }
};

}  // namespace

// One dialect object per process, built on the first call. C++ makes that first construction
// thread-safe.
const SqlDialect& SqliteDialect() {
    static const FileDialect dialect;
    return dialect;
}

// A file site takes the whole file path, including its own version and name checks. A server site
// only gets the name check here before the password is hashed.
void CreateDatabase(const TDatabaseSite& site, const QString& firstOperatorName,
                    const QString& firstOperatorPassword, int schemaVersion) {
    if (!site.isServer())
        return CreateDatabase(site.path, firstOperatorName, firstOperatorPassword, schemaVersion);
    if (firstOperatorName.isEmpty() || firstOperatorName.size() > kMaxOperatorNameLength)
        throw DatabaseError(QStringLiteral("An operator's name has 1 to %1 characters.")
                                .arg(kMaxOperatorNameLength));
    CreatePostgresSite(site, firstOperatorName, HashPassword(firstOperatorPassword), schemaVersion);
}

// A suffix whose file is absent is skipped quietly, because QFile::remove only returns false for
// it.
void RemoveDatabaseFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void CreateDatabase(const QString& path, const QString& firstOperatorName,
                    const QString& firstOperatorPassword, int schemaVersion) {
    // Made absolute so that messages and every later step name the same file, whatever the working
    // directory.
    const QString file = QFileInfo(path).absoluteFilePath();
    if (schemaVersion < 1 || schemaVersion > SchemaVersion())
        throw DatabaseError(QStringLiteral("There is no database version %1.").arg(schemaVersion));
    if (firstOperatorName.isEmpty() || firstOperatorName.size() > kMaxOperatorNameLength)
        throw DatabaseError(QStringLiteral("An operator's name has 1 to %1 characters.")
                                .arg(kMaxOperatorNameLength));
    // Hashed before the file is claimed, so a hashing failure leaves nothing on disk.
    const QString hash = HashPassword(firstOperatorPassword);

    // Claim the name atomically: an existing file is never touched.
    {
        QFile f(file);
        // NewOnly opens only if the file does not exist yet, so two creators cannot both claim it.
        // The empty file is closed again at the end of this block.
        if (QFileInfo::exists(file) || !f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Checked again to tell "already there" from other open failures, such as a missing
            // folder or no permission.
            if (QFileInfo::exists(file))
                throw DatabaseError(
                    QStringLiteral("The file \"%1\" already exists; it is left as it is.")
                        .arg(file));
            throw DatabaseError(
                QStringLiteral("The file \"%1\" cannot be created: %2").arg(file, f.errorString()));
        }
    }

    // A new UUID in the name keeps this connection from clashing with any other named connection
    // in the process, including a second creation running at the same time.
    const QString name = QStringLiteral("orvexa-create-") + QUuid::createUuid().toString();
    try {
        {
            // This handle lives in an inner scope so it is destroyed before removeDatabase.
            // Otherwise Qt finds the connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (!db.open())
                throw DatabaseError(QStringLiteral("The file \"%1\" cannot be opened: %2")
                                        .arg(file, db.lastError().text()));
            // SQLite cannot change the journal mode inside a transaction, so WAL is set before the
            // transaction opens.
            exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
            // Everything from here to the commit is one transaction: tables, user_version 1,
            // stored queries, first operator and migrations.
            db.transaction();
            for (const char* sql : kSchema) exec(db, QString::fromUtf8(sql));
            for (const StoredQuery& sq : kStoredQueries) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("INSERT INTO ORVEXA_QUERIES (NAME, SQL) VALUES (?, ?)"));
                q.addBindValue(QString::fromLatin1(sq.name));
                q.addBindValue(QString::fromLatin1(sq.sql));
                if (!q.exec())
                    throw DatabaseError(QStringLiteral("Creating the database failed: %1")
                                            .arg(q.lastError().text()),
                                        q.lastError());
            }
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES (?, ?, 1)"));
            q.addBindValue(firstOperatorName);
            q.addBindValue(hash);
            if (!q.exec())
                throw DatabaseError(QStringLiteral("Creating the first operator failed: %1")
                                        .arg(q.lastError().text()),
                                    q.lastError());
            // Frees the statement before the migrations and the commit run on the same connection.
            q.finish();
            // The same steps as an older file takes when it is opened, so that
            // both end with the same schema.
            ApplyMigrations(db, file, 1, schemaVersion);
            if (!db.commit())
                throw DatabaseError(
                    QStringLiteral("Creating the database failed: %1").arg(db.lastError().text()),
                    db.lastError());
            db.close();
        }
        // Reached only after the handle's scope has ended, so Qt can drop the connection without a
        // warning.
        QSqlDatabase::removeDatabase(name);
    } catch (...) {
        {
            // With open set to false this only looks the connection up. It is invalid when the
            // failure came before addDatabase.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid()) db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // Deletes the claimed file together with any WAL, shared-memory or journal file that
        // SQLite left, so no partial site remains.
        RemoveDatabaseFiles(file);
        throw;
    }
}
