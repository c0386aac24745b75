#include "databasebackup.h"

#include <sqlite3.h>

#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "database.h"
#include "databaseschema.h"
#include "filemode.h"

namespace {

constexpr int kBusyTimeoutMs = 5000;
// A snapshot that another program's checkpoint keeps from starting: tried
// again this many times, a tenth of a second apart.
constexpr int kBusyRetries = 50;
// Findings named in an error text; integrity_check gives up to 100.
constexpr int kFindingsShown = 5;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString sqliteText(sqlite3* db, int rc) {
    if (db && sqlite3_errcode(db) == rc) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// SQLite's failure `rc` on the file `path`, whose connection is `db`; a file
// that cannot be used now says its cause, which SQLite's words may not.
[[noreturn]] void fail(const QString& what, const QString& path, sqlite3* db, int rc) {
    const DatabaseError::Kind kind = SqliteFileFailureKind(path, rc);
    QString cause;
    switch (kind) {
        case DatabaseError::Kind::Busy:
            cause = QStringLiteral(" (\"%1\" is in use by another program)");
            break;
        case DatabaseError::Kind::ReadOnly:
            cause = QStringLiteral(" (\"%1\" or its folder cannot be written)");
            break;
        case DatabaseError::Kind::Full:
            cause = QStringLiteral(" (the disk that holds \"%1\" is full)");
            break;
        default:
            break;
    }
    throw DatabaseError(
        QStringLiteral("%1: %2").arg(what, sqliteText(db, rc)) + cause.arg(native(path)), kind);
}

// A database file in write-ahead mode (its header says format 2).
bool isWriteAheadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = f.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && header[18] == 2 &&
           header[19] == 2;
}

// A connection that closes itself.
class Connection {
  public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing file (never creates one); read-only when asked or when
    // the file is write-protected. Throws DatabaseError saying `what`.
    void open(const QString& path, bool readOnly, const QString& what) {
        int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        QByteArray name = path.toUtf8();
        // A write-ahead file that nobody has open holds all of it in the file
        // itself: read as it stands, so that no log file is made beside it
        // that, like the file, could not be written afterwards.
        if (!QFileInfo(path).isWritable() && isWriteAheadFile(path) &&
            !QFileInfo::exists(path + QStringLiteral("-wal"))) {
            flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
            name = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() +
                   QByteArrayLiteral("?immutable=1");
        }
        const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) fail(what, path, db_, rc);
        path_ = path;
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    }
    // Closes; false when SQLite could not finish writing the file.
    bool close() {
        if (!db_) return true;
        const int rc = sqlite3_close(db_);
        if (rc == SQLITE_OK) {
            db_ = nullptr;
            return true;
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3* handle() const { return db_; }
    QString path() const { return path_; }

    // The first column of every row; the SQLite result code in *rc.
    QStringList column(const char* sql, int* rc) {
        QStringList rows;
        sqlite3_stmt* stmt = nullptr;
        *rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (*rc != SQLITE_OK) return rows;
        while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            rows << QString::fromUtf8(text ? text : "");
        }
        sqlite3_finalize(stmt);
        if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
    QString path_;
};

void requireExistingFile(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists())
        throw DatabaseError(
            QStringLiteral("The database file \"%1\" does not exist.").arg(native(path)),
            DatabaseError::Kind::Missing);
    if (!fi.isFile())
        throw DatabaseError(QStringLiteral("\"%1\" is not a file.").arg(native(path)));
    if (!fi.isReadable())
        throw DatabaseError(
            QStringLiteral("The database file \"%1\" cannot be read (check its permissions).")
                .arg(native(path)));
}

// A failure that says the file is damaged is a finding; one of a sound file
// that cannot be read now (a lock, a full disk, a folder that cannot be
// written) is thrown: the check has no verdict then.
TIntegrityReport integrity(Connection& con) {
    TIntegrityReport report;
    int rc = SQLITE_OK;
    const auto failed = [&] {
        const QString text = sqliteText(con.handle(), rc);
        const DatabaseError e = DatabaseFileError(con.path(), rc, text);
        if (e.kind() != DatabaseError::Kind::Corrupt) throw e;
        report.findings << text;
    };
    const QStringList version = con.column("PRAGMA user_version", &rc);
    if (rc != SQLITE_OK) {
        failed();
        return report;
    }
    report.schemaVersion = version.value(0).toInt();
    report.findings = con.column("PRAGMA integrity_check", &rc);
    if (rc != SQLITE_OK) failed();
    if (report.findings.isEmpty()) report.findings << QStringLiteral("no answer");
    return report;
}

// The snapshot of `source` into the empty file `copy`, which is left a file of
// its own (rollback journal, no write-ahead log).
void copyDatabase(const QString& source, const QString& copy) {
    Connection from, to;
    from.open(source, false,
              QStringLiteral("The database \"%1\" cannot be opened").arg(native(source)));
    to.open(copy, false, QStringLiteral("The backup \"%1\" cannot be written").arg(native(copy)));
    int rc = SQLITE_OK;
    to.column("PRAGMA synchronous=FULL", &rc);

    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        fail(QStringLiteral("The backup of \"%1\" cannot start").arg(native(source)), copy,
             to.handle(), sqlite3_errcode(to.handle()));
    // All pages in one step: one read transaction, so one consistent snapshot
    // whatever other programs commit meanwhile (a step at a time would start
    // over after each of their commits).
    for (int attempt = 0;; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || attempt >= kBusyRetries) break;
        sqlite3_sleep(100);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("The database \"%1\" cannot be backed up").arg(native(source)), source,
             from.handle(), rc);
    if (finished != SQLITE_OK)
        fail(QStringLiteral("The backup \"%1\" cannot be written").arg(native(copy)), copy,
             to.handle(), finished);
    // The pages carry the source's write-ahead mode; the copy stands alone.
    const QStringList mode = to.column("PRAGMA journal_mode=DELETE", &rc);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("The backup \"%1\" cannot be written").arg(native(copy)), copy,
             to.handle(), rc);
    if (!to.close())
        throw DatabaseError(
            QStringLiteral("The backup \"%1\" cannot be written to the end.").arg(native(copy)));
    if (mode.value(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(
            QStringLiteral("The backup \"%1\" keeps a write-ahead log.").arg(native(copy)));
}

void verifyCopy(const QString& copy) {
    Connection con;
    con.open(copy, true, QStringLiteral("The backup \"%1\" cannot be read").arg(native(copy)));
    const TIntegrityReport report = integrity(con);
    if (!report.ok())
        throw DatabaseError(
            QStringLiteral("The backup failed its integrity check (%1); the database itself may "
                           "be damaged.")
                .arg(report.findings.mid(0, kFindingsShown).join(QStringLiteral("; "))),
            DatabaseError::Kind::Corrupt);
}

QString partPath(const QString& dest) {
    return QStringLiteral("%1.part-%2")
        .arg(dest)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The new name on disk too: a power cut after the rename must not take the
// backup's name away again.
void syncFolderOf(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

// Renames the finished copy to its name, replacing a file there when
// `replace`.
void moveInto(const QString& part, const QString& dest, bool replace) {
    if (!replace && QFileInfo(dest).exists())
        throw DatabaseError(QStringLiteral("The file \"%1\" already exists; it is left as it is.")
                                .arg(native(dest)));
    std::error_code ec;
    std::filesystem::rename(QFileInfo(part).filesystemAbsoluteFilePath(),
                            QFileInfo(dest).filesystemAbsoluteFilePath(), ec);
    if (ec)
        throw DatabaseError(QStringLiteral("The backup cannot be renamed to \"%1\": %2")
                                .arg(native(dest), QString::fromLocal8Bit(ec.message())),
                            DatabaseError::Kind::ReadOnly);
    syncFolderOf(dest);
}

}  // namespace

void BackupPostgresSite(const TDatabaseSite& site, const QString& dest, bool replace) {
    const QString target = QFileInfo(dest).absoluteFilePath();
    if (!replace && QFileInfo::exists(target))
        throw DatabaseError(QStringLiteral("The file \"%1\" already exists; it is left as it is.")
                                .arg(native(target)));
    const QString part = partPath(target);
    const auto run = [&](const QString& program, const QStringList& args, QByteArray* out) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForStarted())
            throw DatabaseError(QStringLiteral("%1 cannot be started (%2): install the "
                                               "PostgreSQL client programs.")
                                    .arg(program, p.errorString()));
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (out) *out = p.readAllStandardOutput();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            QFile::remove(part);
            throw DatabaseError(
                QStringLiteral("%1 failed: %2")
                    .arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed()),
                DatabaseError::Kind::Server);
        }
    };
    QStringList args = {
        QStringLiteral("--host=") + site.host,   QStringLiteral("--port=%1").arg(site.port),
        QStringLiteral("--dbname=") + site.name, QStringLiteral("--format=custom"),
        QStringLiteral("--no-password"),         QStringLiteral("--file=") + part};
    if (!site.user.isEmpty()) args << QStringLiteral("--username=") + site.user;
    run(QStringLiteral("pg_dump"), args, nullptr);
    QByteArray listing;
    run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), part}, &listing);
    if (!QString::fromUtf8(listing).contains(QStringLiteral("TABLE DATA public islemler"))) {
        QFile::remove(part);
        throw DatabaseError(QStringLiteral("The backup of %1 holds no operations; it was not kept.")
                                .arg(site.describe()));
    }
    moveInto(part, target, replace);
}

TIntegrityReport CheckDatabaseIntegrity(const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    requireExistingFile(file);
    Connection con;
    con.open(file, false, QStringLiteral("The database \"%1\" cannot be opened").arg(native(file)));
    return integrity(con);
}

void BackupDatabase(const QString& source, const QString& dest, bool replace) {
    const QString from = QFileInfo(source).absoluteFilePath();
    const QString to = QFileInfo(dest).absoluteFilePath();
    requireExistingFile(from);
    const QFileInfo target(to);
    if (target.exists()) {
        if (target.isDir())
            throw DatabaseError(QStringLiteral("\"%1\" is a folder.").arg(native(to)));
        if (target.canonicalFilePath() == QFileInfo(from).canonicalFilePath())
            throw DatabaseError(
                QStringLiteral("\"%1\" cannot be backed up onto itself.").arg(native(from)));
        if (!replace)
            throw DatabaseError(
                QStringLiteral("The file \"%1\" already exists; it is left as it is.")
                    .arg(native(to)));
        // A copy renamed under a log or journal would take their pages as its
        // own: refused while a program has the file open, or after one ended
        // without closing it.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            if (QFileInfo::exists(to + QLatin1String(suffix)))
                throw DatabaseError(
                    QStringLiteral("\"%1\" is in use or was not closed: \"%2\" is beside it. "
                                   "Close every program that uses it, open it once so that it "
                                   "takes in its log (\"orvexa-db check\" does), then try "
                                   "again.")
                        .arg(native(to), native(to + QLatin1String(suffix))),
                    DatabaseError::Kind::Busy);
    }
    if (!target.absoluteDir().exists())
        throw DatabaseError(
            QStringLiteral("The folder \"%1\" does not exist.").arg(native(target.absolutePath())),
            DatabaseError::Kind::Missing);

    const QString part = partPath(to);
    {
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DatabaseError(QStringLiteral("The backup \"%1\" cannot be created: %2")
                                    .arg(native(part), f.errorString()),
                                DatabaseError::Kind::ReadOnly);
    }
    try {
        QFile::setPermissions(part, kPrivateFilePermissions);
        copyDatabase(from, part);
        verifyCopy(part);
        moveInto(part, to, replace);
    } catch (...) {
        RemoveDatabaseFiles(part);
        throw;
    }
}

QString DailyBackupFolder(const QString& databasePath) {
    return QFileInfo(databasePath).absolutePath() + QStringLiteral("/Yedek");
}

QString DailyBackupPath(const QString& databasePath, const QDate& day) {
    return DailyBackupFolder(databasePath) + QLatin1Char('/') +
           QFileInfo(databasePath).completeBaseName() + QLatin1Char('-') +
           day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".mdb");
}

TDailyBackup DailyBackup(const QString& databasePath, const QDate& today, int keep) {
    TDailyBackup done;
    if (keep <= 0) return done;
    const QString todays = DailyBackupPath(databasePath, today);
    if (QFileInfo::exists(todays)) return done;
    const QString folder = DailyBackupFolder(databasePath);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw DatabaseError(
            QStringLiteral("The backup folder \"%1\" cannot be created.").arg(native(folder)),
            DatabaseError::Kind::ReadOnly);
    BackupDatabase(databasePath, todays);
    done.made = todays;

    // The daily backups by day, newest first; any other file stays.
    const QRegularExpression name(
        QStringLiteral("^%1-(\\d{4}-\\d{2}-\\d{2})\\.mdb$")
            .arg(QRegularExpression::escape(QFileInfo(databasePath).completeBaseName())));
    QList<std::pair<QDate, QString>> backups;
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch()) continue;
        const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) backups.append({day, file});
    }
    std::sort(backups.begin(), backups.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = keep; i < backups.size(); ++i) {
        const QString path = folder + QLatin1Char('/') + backups[i].second;
        if (QFile::remove(path)) done.removed << path;
    }
    return done;
}
