/*
 * Makes the daily database backup when the program closes and turns any failure into text for the
 * user. On success the result is an empty string. On failure it is a heading line, then a line
 * naming the cause when the error kind is known, then the error detail, all joined by newlines.
 */
#include "closebackup.h"

#include <QDir>

#include "databasebackup.h"
#include "databasetexts.h"
#include "texttable.h"

namespace {
QString mainText(const char* key, const QStringList& args = {}) {
    return FormatMessage(
        ActiveText(QStringLiteral("TMainForm"), TextSection::stStrings, QLatin1String(key)), args);
}
}  // namespace

// The heading line is placed first, so every failure text begins with it. Exceptions other than
// DatabaseError are wrapped in one, so the same detail formatter describes them.
QString BackupOnClose(const QString& databasePath, const QDate& today, int keep) {
    QStringList lines{mainText("BACKUP_FAILED")};
    try {
        DailyBackup(databasePath, today, keep);
        return QString();
    } catch (const DatabaseError& e) {
        // What kept the copy from being made, and what to do; a copy that
        // fails its check is the one sign of a damaged database here.
        switch (e.kind()) {
            case DatabaseError::Kind::Busy:
                lines << mainText("BACKUP_BUSY");
                break;
            case DatabaseError::Kind::Full:
                lines << mainText("BACKUP_FULL");
                break;
            case DatabaseError::Kind::ReadOnly:
                // The read-only message receives the backup folder, with native separators, as its
                // argument.
                lines << mainText("BACKUP_READONLY",
                                  {QDir::toNativeSeparators(DailyBackupFolder(databasePath))});
                break;
            case DatabaseError::Kind::Corrupt:
                lines << ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings,
                                    QStringLiteral("DB_CORRUPT"));
                break;
            default:
                break;
        }
        lines << DatabaseDetailText(e);
    } catch (const std::exception& e) {
        lines << DatabaseDetailText(DatabaseError(QString::fromStdString(e.what())));
    } catch (...) {
        lines << DatabaseDetailText(DatabaseError(QStringLiteral("unknown failure")));
    }
    return lines.join(QLatin1Char('\n'));
}
