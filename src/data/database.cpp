#include "database.h"

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUrl>

#include "databasemigrations.h"
#include "databasepostgres.h"
#include "programpath.h"
#include "sqldialect.h"

QString DatabasePath() {
    return ProgramSiblingPath(QStringLiteral(".mdb"));
}

namespace {
// The one site for the whole process. Empty means the file beside the program.
std::optional<TDatabaseSite>& activeSite() {
    static std::optional<TDatabaseSite> site;
    return site;
}
}  // namespace

TDatabaseSite ActiveDatabaseSite() {
    // Until a site is set, or after it is reset to nullopt, the result is the file from
    // DatabasePath.
    return activeSite().value_or(TDatabaseSite::File(DatabasePath()));
}

void SetActiveDatabaseSite(const std::optional<TDatabaseSite>& site) {
    activeSite() = site;
}

static const QString kTimestampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

QString IslemTimestampText(const QDateTime& ts) {
    if (!ts.isValid()) return QString();
    // The C locale keeps the digits and separators fixed whatever the user's locale. The text
    // carries no zone, so it is written in local time. An invalid time gives an empty string.
    return QLocale::c().toString(ts.toLocalTime(), kTimestampFormat);
}

QDateTime IslemTimestampFromText(const QString& text) {
    // Text without an offset is read back as local time, matching IslemTimestampText. Text that
    // does not parse gives an invalid QDateTime.
    QDateTime ts = QDateTime::fromString(text, Qt::ISODateWithMs);
    return ts;
}

const QStringList& IslemlerColumns() {
    static const QStringList columns = {"ISIM",         "ADRES",       "TEL1",
                                        "TEL2",         "SAYAC_NO",    "APARTMAN",
                                        "KAT",          "DAIRE_NO",    "KONTOR",
                                        "RKONTOR",      "TKONTOR",     "FATURA_NO",
                                        "T0",           "T1",          "T2",
                                        "T3",           "T4",          "TAHSILAT_YERI",
                                        "COKLU_TARIFE", "DUSUK_ALARM", "TARIFE_YAPISI",
                                        "KART_SERINO",  "CIHAZ_ID",    "YUKLENME_TS",
                                        "SITE_ADI",     "PESIN_ODEME", "OPERATOR",
                                        "KWH",          "BAKIYE",      "CARPAN"};
    return columns;
}

// ---------------------------------------------------------------------------

void CheckDatabaseFileExists(const QString& path) {
    // The checks run in order, so a missing file is reported as missing, not as unreadable. Only
    // the first and last failures carry a kind other than the default.
    const QFileInfo fi(path);
    if (!fi.exists())
        throw DatabaseError(
            QStringLiteral("The database file \"%1\" does not exist. The program does not "
                           "create it: \"orvexa-db init\" creates an empty one with a first "
                           "operator, \"orvexa-db demo\" a demo site.")
                .arg(QDir::toNativeSeparators(path)),
            DatabaseError::Kind::Missing);
    if (!fi.isFile())
        throw DatabaseError(QStringLiteral("The database path \"%1\" is not a file.").arg(path));
    if (!fi.isReadable())
        throw DatabaseError(
            QStringLiteral("The database file \"%1\" cannot be read (check its permissions).")
                .arg(path));
    if (!fi.isWritable())
        throw DatabaseError(
            QStringLiteral("The database file \"%1\" is write-protected; the program must be "
                           "able to record operations in it.")
                .arg(path),
            DatabaseError::Kind::ReadOnly);
}

LogFileState LogFileStateOf(const QString& file) {
    const QFileInfo f(file);
    // A missing log file is neither case: SQLite will make it if the folder can be written.
    if (!f.exists()) return LogFileState::Missing;
    return f.isWritable() ? LogFileState::Writable : LogFileState::ReadOnly;
}

QString WalFilesProblem(const QString& path, bool folderWritable, LogFileState wal,
                        LogFileState shm) {
    const QFileInfo fi(path);
    // SQLite never replaces a log file that is there: it only reads one it
    // cannot write, and then writes nothing.
    QStringList readOnly;
    // A read-only log file is reported even when the folder can be written, because deleting and
    // remaking it is not SQLite's way.
    if (wal == LogFileState::ReadOnly) readOnly << fi.fileName() + QStringLiteral("-wal");
    if (shm == LogFileState::ReadOnly) readOnly << fi.fileName() + QStringLiteral("-shm");
    if (!readOnly.isEmpty())
        return QStringLiteral(
                   "The log file%1 \"%2\" beside the database file \"%3\" cannot be written by "
                   "this user, so the database cannot be written either. Allow this user to "
                   "write %4 (the files' owner or the site's administrator can).")
            .arg(readOnly.size() > 1 ? QStringLiteral("s") : QString(),
                 readOnly.join(QStringLiteral("\" and \"")),
                 QDir::toNativeSeparators(fi.absoluteFilePath()),
                 readOnly.size() > 1 ? QStringLiteral("them") : QStringLiteral("it"));
    // Example: with a read-only folder, an existing writable -wal and a missing -shm, SQLite
    // cannot make the -shm, so the folder message is given. With both files present and writable,
    // the folder does not matter.
    if (folderWritable || (wal == LogFileState::Writable && shm == LogFileState::Writable))
        return QString();
    return QStringLiteral(
               "The folder \"%1\" that holds the database file cannot be written: the database "
               "keeps its log files \"%2-wal\" and \"%2-shm\" beside the file and cannot make "
               "them there. Allow this user to write in the folder, or move the database file to "
               "a folder that can be written.")
        .arg(QDir::toNativeSeparators(fi.absolutePath()), fi.fileName());
}

void CheckWalFilesCanBeMade(const QString& path) {
    const QFileInfo fi(path);
    const QFileInfo folder(fi.absolutePath());
    const QString problem =
        WalFilesProblem(path, folder.isWritable(), LogFileStateOf(path + QStringLiteral("-wal")),
                        LogFileStateOf(path + QStringLiteral("-shm")));
    if (!problem.isEmpty()) throw DatabaseError(problem, DatabaseError::Kind::ReadOnly);
}

namespace {

// No room left, as far as SQLite is concerned: a page of its shared memory
// file (32 KiB) and a few pages of the log do not fit.
constexpr qint64 kFullDiskBytes = 1024 * 1024;

// Failures of the file system beneath SQLite; their codes do not say why.
bool isFileSystemFailure(int code) {
    // The mask reduces an extended result code to its primary code, so every SQLITE_IOERR_*
    // variant counts as SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_NOLFS:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The order of the tests matters. Lock protocol failures come first. Codes that are not file
// system failures keep their usual kind. File system failures are then explained by the log files
// or a read-only file first, and by free space below 1 MiB second. A negative free space (not
// known) is never taken as full.
DatabaseError::Kind SqliteFileFailureKind(const QString& path, int code) {
    if ((code & 0xff) == SQLITE_PROTOCOL) return DatabaseError::Kind::Busy;  // locks kept changing
    if (!isFileSystemFailure(code)) return DatabaseError::kindOfSqliteCode(code);
    const QFileInfo fi(path);
    const QFileInfo folder(fi.absolutePath());
    if (!WalFilesProblem(path, folder.isWritable(), LogFileStateOf(path + QStringLiteral("-wal")),
                         LogFileStateOf(path + QStringLiteral("-shm")))
             .isEmpty() ||
        (fi.exists() && !fi.isWritable()))
        return DatabaseError::Kind::ReadOnly;
    const qint64 room = QStorageInfo(fi.absolutePath()).bytesAvailable();
    if (room >= 0 && room < kFullDiskBytes) return DatabaseError::Kind::Full;
    return DatabaseError::Kind::Other;
}

DatabaseError DatabaseFileError(const QString& path, int code, const QString& detail) {
    using Kind = DatabaseError::Kind;
    // A non-file-system code that kindOfSqliteCode maps to Other means SQLite rejected the file's
    // contents, so it is reported as Corrupt.
    Kind kind = SqliteFileFailureKind(path, code);
    // Refused for what the file holds, not for the machine: no database of ours.
    if (kind == Kind::Other && !isFileSystemFailure(code)) kind = Kind::Corrupt;
    const QString file = QDir::toNativeSeparators(path);
    QString text;
    switch (kind) {
        case Kind::Busy:
            text = QStringLiteral("The database file \"%1\" is in use by another program: %2");
            break;
        case Kind::ReadOnly:
            text = QStringLiteral(
                "The database file \"%1\" cannot be written, or its folder cannot take its log "
                "files: %2");
            break;
        case Kind::Full:
            text = QStringLiteral("The disk that holds the database file \"%1\" is full: %2");
            break;
        case Kind::Corrupt:
            text = QStringLiteral("The file \"%1\" is not a usable database: %2");
            break;
        default:
            text = QStringLiteral("The database file \"%1\" cannot be read or written now: %2");
            break;
    }
    return DatabaseError(text.arg(file, detail), kind);
}

namespace {

DatabaseWaitHook& waitHook() {
    static DatabaseWaitHook hook;
    return hook;
}

// One wait at a time in a thread: the statement that waits blocks it.
thread_local bool tWaiting = false;
thread_local QElapsedTimer tWaitClock;

// SQLite's busy handler: waits up to the connection's timeout (the int at
// `arg`) in short sleeps, telling the hook when the wait starts.
int waitForLock(void* arg, int count) {
    const int timeoutMs = *static_cast<const int*>(arg);
    // SQLite passes count 0 on the first call for each lock attempt, so the clock restarts per
    // attempt. The hook hears of a wait only once until it is cleared, and never with a zero
    // timeout.
    if (count == 0) {
        tWaitClock.start();
        if (!tWaiting && timeoutMs > 0) {
            tWaiting = true;
            if (waitHook()) waitHook()(true);
        }
    }
    // Example: with a timeout of 5000 ms the handler sleeps 20 ms per call. The first call after
    // 5000 ms returns 0, and the statement then fails with SQLITE_BUSY.
    const qint64 left = timeoutMs - tWaitClock.elapsed();
    if (left <= 0) {
        if (tWaiting) {
            tWaiting = false;
            if (waitHook()) waitHook()(false);
        }
        return 0;
    }
    sqlite3_sleep(int(qMin<qint64>(left, 20)));
    return 1;
}

// Ends a wait the statement just run may have started.
struct WaitEnd {
    // A wait that got its lock leaves tWaiting set, because waitForLock is not called again. This
    // destructor tells the hook it ended.
    ~WaitEnd() {
        if (!tWaiting) return;
        tWaiting = false;
        if (waitHook()) waitHook()(false);
    }
};

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    // Only the QSQLITE driver reports its handle as "sqlite3*". Any other driver, or no handle,
    // gives nullptr.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

}  // namespace

DatabaseWaitHook SetDatabaseWaitHook(DatabaseWaitHook hook) {
    // The previous hook is returned so that the caller can put it back.
    DatabaseWaitHook old = std::move(waitHook());
    waitHook() = std::move(hook);
    return old;
}

TDbConnection::TDbConnection(const QString& connectionName, const QString& path)
    : name_(connectionName), path_(path), site_(TDatabaseSite::File(path)) {}

TDbConnection::TDbConnection(const QString& connectionName, const TDatabaseSite& site)
    : name_(connectionName), path_(site.isServer() ? QString() : site.path), site_(site) {}

TDbConnection::~TDbConnection() {
    // The connection name is removed only after the connection is closed. Another TDbConnection
    // with the same name would share the same Qt connection.
    close();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

void TDbConnection::setDatabasePath(const QString& path) {
    close();
    path_ = path;
    // Closes first, so the next open() opens the new file. A server site is replaced by a file
    // site.
    site_ = TDatabaseSite::File(path);
}

void TDbConnection::setBusyTimeoutMs(int ms) {
    // The busy handler reads the member: the new timeout applies at once.
    busyTimeoutMs_ = qMax(0, ms);
    if (site_.isServer() && isOpen()) applyServerLockWait();
}

void TDbConnection::applyServerLockWait() {
    // The server's wait for a row another desk holds; 0 there would mean for ever.
    QSqlQuery q(QSqlDatabase::database(name_, false));
    // Example: busyTimeoutMs_ = 0 is sent as 1 ms.
    if (!q.exec(QStringLiteral("SET lock_timeout = %1").arg(qMax(1, busyTimeoutMs_))))
        throw DatabaseError(
            QStringLiteral("Setting the wait for busy rows failed: %1").arg(q.lastError().text()),
            q.lastError());
}

bool TDbConnection::isOpen() const {
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

void TDbConnection::close() {
    if (!QSqlDatabase::contains(name_)) return;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) db.close();
    // The Qt connection stays registered for the next open(). The stored query cache is dropped,
    // since the next open may reach another database.
    storedSql_.clear();
}

namespace {

// The file cannot be used as a database now: see DatabaseFileError.
[[noreturn]] void throwNotUsable(const QString& path, const QSqlError& error) {
    // SQLite's native error code is numeric. A code that is not a number reads as 0.
    throw DatabaseFileError(path, error.nativeErrorCode().toInt(), error.text());
}

void runPragma(QSqlDatabase& db, const QString& sql, const QString& path) {
    WaitEnd waitEnd;
    QSqlQuery q(db);
    if (!q.exec(sql)) throwNotUsable(path, q.lastError());
}

// The tables and views of `names` that the file lacks.
QStringList missingTables(QSqlDatabase& db, const QString& path, const QStringList& names) {
    QSqlQuery q(db);
    // Views count as present too, so a required name may be either a table or a view.
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')")))
        throwNotUsable(path, q.lastError());
    QStringList present;
    while (q.next()) present << q.value(0).toString();
    QStringList missing;
    for (const QString& t : names)
        if (!present.contains(t)) missing << t;
    return missing;
}

void requireTables(QSqlDatabase& db, const QString& path, const QStringList& names) {
    const QStringList missing = missingTables(db, path, names);
    if (!missing.isEmpty())
        throw DatabaseError(
            QStringLiteral("The file \"%1\" is not an ORVEXA database: %2 missing (%3).")
                .arg(path,
                     missing.size() == 1 ? QStringLiteral("a table is")
                                         : QStringLiteral("tables are"),
                     missing.join(QStringLiteral(", "))));
}

}  // namespace

QString FoldIsim(const QString& text) {
    // İ first: its full lower case would leave a combining dot behind.
    QString folded = text;
    folded.replace(QChar(0x0130), QLatin1Char('i'));
    folded = folded.toLower();
    folded.replace(QChar(0x0131), QLatin1Char('i'));
    return folded;
}

namespace {

// ORVEXA_FOLD(text): FoldIsim in SQL, so that a look-up by name finds
// "Çelik" for "ÇELİK" or "çelik", and "Işık" for "ışık" or "ISIK".
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL in gives NULL out, so a comparison on a NULL name stays NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // The length is taken from sqlite3_value_bytes, so text with embedded zero characters is not
    // cut short.
    const QByteArray utf8 =
        FoldIsim(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is freed when the function
    // returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterDatabaseFunctions(QSqlDatabase& db, const QString& path) {
    sqlite3* h = sqliteHandle(db);
    // SQLITE_DETERMINISTIC declares that the same input always gives the same output, which
    // FoldIsim keeps. Without an SQLite handle, for example on a server connection, this throws.
    if (!h ||
        sqlite3_create_function_v2(h, "ORVEXA_FOLD", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   foldFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(
            QStringLiteral("The database file \"%1\" cannot be searched by name.").arg(path));
}

void TDbConnection::openServer() {
    // The named connection is reused if it exists, so repeated opens keep one Qt connection per
    // name.
    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase("QPSQL", name_);
    ConnectPostgres(db, site_);
    // The lock wait is set right after connecting, so the version read and any migration already
    // wait at most the timeout.
    applyServerLockWait();
    const QString where = QStringLiteral("the site \"%1\" on the server %2:%3")
                              .arg(site_.name, site_.host)
                              .arg(site_.port);
    try {
        const int version = ReadPostgresSchemaVersion(db, where);
        // Version 0 is read as a database with no site in it yet.
        if (version == 0)
            throw DatabaseError(
                QStringLiteral("The database of %1 holds no site: make one with \"orvexa-db "
                               "init\".")
                    .arg(where),
                DatabaseError::Kind::Missing);
        CheckNotNewer(version, SchemaVersion(), where);
        if (version < SchemaVersion()) MigratePostgresSite(db, where);
    } catch (...) {
        db.close();
        throw;
    }
    // Each successful open raises the generation, so every TQueryDataSet prepares its query again
    // on the new connection.
    ++generation_;
    storedSql_.clear();
}

void TDbConnection::open() {
    // open() does nothing while the connection is open, so database() may call it before every
    // use.
    if (isOpen()) return;
    if (site_.isServer()) return openServer();
    const QString path = QFileInfo(path_).absoluteFilePath();
    CheckDatabaseFileExists(path);
    CheckWalFilesCanBeMade(path);

    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase("QSQLITE", name_);
    // mode=rw: open an existing file only, never create one.
    db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                       QStringLiteral("?mode=rw"));
    // The driver's busy timeout covers the checks before the busy handler is installed. Installing
    // the handler then replaces that timeout.
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs_));
    if (!db.open())
        throw DatabaseError(QStringLiteral("The database file \"%1\" cannot be opened: %2")
                                .arg(path, db.lastError().text()),
                            db.lastError());
    try {
        requireTables(db, path,
                      {"ABONE", "ISLEMLER", "KULLANICILAR", kQueryCatalogue, "sp_MAX_ISLEMID"});
        // A newer program's file is refused before anything is written to it.
        const int version = ReadSchemaVersion(db, path);
        CheckNotNewer(version, SchemaVersion(), path);
        // Only now that the file is known to be ours is anything written to it.
        runPragma(db, QStringLiteral("PRAGMA journal_mode=WAL"), path);
        runPragma(db, QStringLiteral("PRAGMA synchronous=FULL"), path);
        runPragma(db, QStringLiteral("PRAGMA foreign_keys=ON"), path);
        sqlite3* h = sqliteHandle(db);
        // The handler keeps a pointer to busyTimeoutMs_, so this TDbConnection must outlive the
        // open connection, which its destructor's close() keeps.
        if (!h || sqlite3_busy_handler(h, waitForLock, &busyTimeoutMs_) != SQLITE_OK)
            throw DatabaseError(
                QStringLiteral("The database file \"%1\" cannot be opened: no busy handler.")
                    .arg(path));
        RegisterDatabaseFunctions(db, path);
        // Migration runs after ORVEXA_FOLD is registered and WAL is on.
        if (version < SchemaVersion()) MigrateDatabase(db, path);
        // The tables the migrations added.
        requireTables(db, path, {"ISLEM_BEKLEYEN"});
    } catch (...) {
        db.close();
        throw;
    }
    ++generation_;
    storedSql_.clear();
}

void TDbConnection::check() {
    // Opens and closes at once: this throws whatever open() would throw and leaves the connection
    // closed.
    open();
    close();
}

QSqlDatabase TDbConnection::database() {
    open();
    return QSqlDatabase::database(name_, false);
}

QString TDbConnection::storedQuerySql(const QString& name) {
    // Opening first also clears a cache left from an earlier connection.
    QSqlDatabase db = database();
    const auto it = storedSql_.constFind(name);
    if (it != storedSql_.constEnd()) return *it;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SQL FROM %1 WHERE NAME = ?").arg(kQueryCatalogue));
    q.addBindValue(name);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("The stored query \"%1\" cannot be read: %2")
                                .arg(name, q.lastError().text()),
                            q.lastError());
    // A missing row and a blank SQL text are both reported as a missing query.
    if (!q.next() || q.value(0).toString().trimmed().isEmpty())
        throw DatabaseError(
            QStringLiteral("The stored query \"%1\" is missing from the database \"%2\".")
                .arg(name, site_.describe()));
    const QString sql = q.value(0).toString();
    // Cached per name until the next close() or open().
    storedSql_.insert(name, sql);
    return sql;
}

// ---------------------------------------------------------------------------

TDbTransaction::TDbTransaction(QSqlDatabase db, const QString& what)
    : db_(std::move(db)), what_(what) {
    WaitEnd waitEnd;
    QSqlQuery q(db_);
    // The dialect gives the statement that begins a write transaction. When the database is busy,
    // the error says another program holds it.
    if (!q.exec(DialectOf(db_).beginWrite())) {
        const QSqlError err = q.lastError();
        const DatabaseError::Kind kind = DatabaseError::kindOf(err);
        throw DatabaseError(
            kind == DatabaseError::Kind::Busy
                ? QStringLiteral("%1 failed: another program is using the database file (%2).")
                      .arg(what_, err.text())
                : QStringLiteral("%1 failed: %2").arg(what_, err.text()),
            kind);
    }
    active_ = true;
}

TDbTransaction::~TDbTransaction() {
    // A transaction that failed to begin, or was committed, is not rolled back.
    if (!active_) return;
    // After a failed COMMIT SQLite may have rolled back already; nothing to
    // report then.
    QSqlQuery q(db_);
    // The result is not checked: a destructor cannot report it.
    q.exec(QStringLiteral("ROLLBACK"));
}

void TDbTransaction::commit() {
    WaitEnd waitEnd;
    QSqlQuery q(db_);
    // A failed COMMIT leaves active_ set, so the destructor still issues a ROLLBACK.
    if (!q.exec(QStringLiteral("COMMIT")))
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what_, q.lastError().text()),
                            q.lastError());
    active_ = false;
}

// ---------------------------------------------------------------------------

TQueryDataSet::TQueryDataSet(TDbConnection& con, QObject* parent)
    : QAbstractTableModel(parent), con_(con) {}

void TQueryDataSet::setCommandText(const QString& sql) {
    // SQL text and a stored query name exclude each other: setting one clears the other and closes
    // the dataset.
    close();
    sql_ = sql;
    storedName_.clear();
}

void TQueryDataSet::setStoredQuery(const QString& name) {
    close();
    storedName_ = name;
    sql_.clear();
}

QString TQueryDataSet::statementText() {
    // A stored name wins, and its SQL is read through the connection's cache.
    if (!storedName_.isEmpty()) return con_.storedQuerySql(storedName_);
    if (sql_.isEmpty()) throw DatabaseError(QStringLiteral("No SQL text to run."));
    return sql_;
}

QSqlQuery& TQueryDataSet::runQuery() {
    WaitEnd waitEnd;
    QSqlDatabase db = con_.database();
    const QString sql = statementText();
    const QString what = storedName_.isEmpty() ? sql : storedName_;
    // The prepared query is reused unless the connection was reopened (the old query belongs to a
    // closed connection), the SQL changed, or the number of parameters changed.
    if (queryGeneration_ != con_.generation() || sql != querySql_ ||
        query_.boundValues().size() != params_.size()) {
        query_ = QSqlQuery(db);
        query_.setForwardOnly(true);
        if (!query_.prepare(sql)) {
            const QSqlError err = query_.lastError();
            // A failed prepare drops the query and resets the generation to 0, so the next call
            // always prepares again.
            query_ = QSqlQuery();
            queryGeneration_ = 0;
            throw DatabaseError(
                QStringLiteral("The query \"%1\" cannot be prepared: %2").arg(what, err.text()),
                err);
        }
        querySql_ = sql;
        queryGeneration_ = con_.generation();
    }
    // The check runs before any value is bound.
    RefuseUnstorableText(con_.database(), params_, QStringLiteral("\"%1\"").arg(what));
    for (int i = 0; i < params_.size(); ++i) query_.bindValue(i, params_[i]);
    if (!query_.exec()) {
        const QSqlError err = query_.lastError();
        // finish() releases the failed statement, so it holds no lock on the database.
        query_.finish();
        throw DatabaseError(QStringLiteral("The database refused \"%1\": %2").arg(what, err.text()),
                            err);
    }
    return query_;
}

void TQueryDataSet::open() {
    close();
    QSqlQuery& q = runQuery();
    QSqlRecord header = q.record();
    QVector<int> boolColumns, timeColumns;
    for (int c = 0; c < header.count(); ++c) {
        // A server gives its folded (lower case) names; ours are upper case.
        QSqlField f = header.field(c);
        // Example: "kontor" from a server becomes "KONTOR", so code that looks fields up by our
        // names works on both databases.
        f.setName(f.name().toUpper());
        header.replace(c, f);
        if (header.field(c).metaType().id() == QMetaType::Bool) boolColumns << c;
        if (header.fieldName(c) == QLatin1String("YUKLENME_TS")) timeColumns << c;
    }
    QVector<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(header.count());
        for (int c = 0; c < header.count(); ++c) row.append(q.value(c));
        for (int c : boolColumns)
            if (!row[c].isNull()) row[c] = row[c].toBool();
        for (int c : timeColumns)
            if (!row[c].isNull()) row[c] = IslemTimestampFromText(row[c].toString());
        rows.append(std::move(row));
    }
    // All rows have been copied, so the statement is released before the model changes.
    q.finish();
    beginResetModel();
    header_ = header;
    rows_ = std::move(rows);
    open_ = true;
    endResetModel();
    // The cursor starts on row 0, or on -1 with eof set when there are no rows.
    setCurrent(rows_.isEmpty() ? -1 : 0, rows_.isEmpty());
}

void TQueryDataSet::close() {
    // A dataset that is already closed and empty sends no model reset.
    if (!open_ && rows_.isEmpty()) return;
    beginResetModel();
    rows_.clear();
    header_ = QSqlRecord();
    open_ = false;
    endResetModel();
    setCurrent(-1, true);
}

int TQueryDataSet::execSQL() {
    QSqlQuery& q = runQuery();
    // Qt reports -1 when the number of affected rows is not known.
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

void TQueryDataSet::setCurrent(int row, bool eof) {
    // eof is updated even when the row does not change. currentRowChanged is emitted only for a
    // new row.
    eofFlag_ = eof;
    if (row == current_) return;
    current_ = row;
    emit currentRowChanged(row);
}

void TQueryDataSet::first() {
    setCurrent(rows_.isEmpty() ? -1 : 0, rows_.isEmpty());
}

void TQueryDataSet::last() {
    // On an empty dataset this gives row -1 with eof set.
    setCurrent(rows_.size() - 1, rows_.isEmpty());
}

void TQueryDataSet::next() {
    if (current_ + 1 < rows_.size())
        setCurrent(current_ + 1, false);
    else
        eofFlag_ = true;  // stays on the last row
}

void TQueryDataSet::prior() {
    // At row 0, or at -1, nothing changes and eof keeps its value.
    if (current_ > 0) setCurrent(current_ - 1, false);
}

void TQueryDataSet::moveTo(int row) {
    // A row out of range leaves the cursor where it was.
    if (row >= 0 && row < rows_.size()) setCurrent(row, false);
}

QStringList TQueryDataSet::fieldNames() const {
    QStringList names;
    for (int c = 0; c < header_.count(); ++c) names << header_.fieldName(c);
    return names;
}

int TQueryDataSet::fieldIndex(const QString& field) const {
    // Reading a field of a closed dataset, or an unknown field, throws instead of giving null.
    if (!open_)
        throw DatabaseError(QStringLiteral("The dataset is closed (field \"%1\").").arg(field));
    const int c = header_.indexOf(field);
    if (c < 0) throw DatabaseError(QStringLiteral("The dataset has no field \"%1\".").arg(field));
    return c;
}

QVariant TQueryDataSet::fieldByName(const QString& field) const {
    const int c = fieldIndex(field);
    if (current_ < 0) return QVariant();  // empty: every field reads as null
    return rows_[current_][c];
}

QVariant TQueryDataSet::value(int row, const QString& field) const {
    const int c = fieldIndex(field);
    // A row out of range reads as null, but an unknown field still throws.
    if (row < 0 || row >= rows_.size()) return QVariant();
    return rows_[row][c];
}

int TQueryDataSet::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.size();
}

int TQueryDataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : header_.count();
}

QVariant TQueryDataSet::data(const QModelIndex& index, int role) const {
    // Only the display and edit roles carry data, and the model is read-only.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    if (index.row() >= rows_.size() || index.column() >= header_.count()) return {};
    return rows_[index.row()][index.column()];
}

QVariant TQueryDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal && section < header_.count())
        return header_.fieldName(section);
    // Row headers count from 1.
    if (orientation == Qt::Vertical) return section + 1;
    return {};
}

// ---------------------------------------------------------------------------

QVariantList IslemRow::spIslemEkleParameters() const {
    // Small numbers and yes/no go in as int: a quint8 in a QVariant would be
    // bound as a character, a bool as a word that an integer column refuses.
    QVariantList p;
    // 29 values, in the order given here. An invalid YUKLENME_TS goes in as a typed null string,
    // and the last value is always a typed null double.
    p.reserve(29);
    p << ISIM << ADRES << TEL1 << TEL2 << SAYAC_NO << APARTMAN << KAT << DAIRE_NO << KONTOR
      << RKONTOR << TKONTOR << FATURA_NO << T0 << T1 << T2 << T3 << T4 << TAHSILAT_YERI
      << int(COKLU_TARIFE) << int(DUSUK_ALARM) << int(TARIFE_YAPISI) << KART_SERINO << int(CIHAZ_ID)
      << (YUKLENME_TS.isValid() ? QVariant(IslemTimestampText(YUKLENME_TS))
                                : QVariant(QMetaType::fromType<QString>()))
      << SITE_ADI << int(PESIN_ODEME) << OPERATOR << KWH << QVariant(QMetaType::fromType<double>());
    return p;
}

const SqlDialect& DialectOf(const QSqlDatabase& db) {
    return IsPostgres(db) ? PostgresDialect() : SqliteDialect();
}

void RefuseUnstorableText(const QSqlDatabase& db, const QVariantList& values, const QString& what) {
    // Only a dialect that cannot hold U+0000 in text checks anything, and only QString values are
    // checked.
    if (DialectOf(db).storesNulInText()) return;
    for (const QVariant& v : values)
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
            throw DatabaseError(QStringLiteral("%1 failed: a text holds the character U+0000, "
                                               "which the server cannot store.")
                                    .arg(what),
                                DatabaseError::Kind::Refused);
}
