#include "databasecheck.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include "database.h"

TDatabaseCheck QuickCheckDatabase(const QString& path, int maxProblems) {
    TDatabaseCheck out;
    const QFileInfo file(path);
    if (!file.isReadable()) return out;
    // Nothing is written into a file that cannot be written, so there is
    // nothing to guard; and a reader would leave log files beside it that
    // could not be written either once the file can.
    if (!file.isWritable()) {
        out.notChecked = DatabaseError(
            QStringLiteral("The database file \"%1\" cannot be written; it was not checked.")
                .arg(QDir::toNativeSeparators(path)),
            DatabaseError::Kind::ReadOnly);
        return out;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    out.opened = true;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    // Damage is what the file holds; a lock, a full disk or a folder that
    // cannot be written only keep the check from reading it now.
    const auto failed = [&] {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        DatabaseError e = DatabaseFileError(path, sqlite3_extended_errcode(db), message);
        if (e.kind() == DatabaseError::Kind::Corrupt)
            out.problems << message;
        else
            out.notChecked = std::move(e);
    };
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QByteArrayLiteral("PRAGMA quick_check(") + QByteArray::number(qMax(1, maxProblems)) + ')';
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        // "file is not a database" and the like show here.
        failed();
    } else {
        int step;
        while ((step = sqlite3_step(st)) == SQLITE_ROW) {
            const QString line =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (line != QLatin1String("ok")) out.problems << line;
        }
        if (step != SQLITE_DONE) failed();
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QStringList DatabaseBackups(const QString& databasePath) {
    const QDir folder(QFileInfo(databasePath).absolutePath() + QStringLiteral("/Yedek"));
    QStringList out;
    for (const QFileInfo& fi :
         folder.entryInfoList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Time))
        out << fi.absoluteFilePath();
    return out;
}
