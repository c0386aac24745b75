/*
 * Builds the clerk's messages for database failures, a damaged database at start-up and missing
 * fonts from texts of table TDatabase in the active language, filling their placeholders through
 * FormatMessage.
 */
#include "databasetexts.h"

#include <QDir>
#include <QFileInfo>

#include "texttable.h"

QString DatabaseFailureText(const DatabaseError& e) {
    // Kind::Other leaves this default text key in place.
    const char* key = "DB_OTHER";
    switch (e.kind()) {
        case DatabaseError::Kind::Busy:
            key = "DB_BUSY";
            break;
        case DatabaseError::Kind::ReadOnly:
            key = "DB_READONLY";
            break;
        case DatabaseError::Kind::Full:
            key = "DB_FULL";
            break;
        case DatabaseError::Kind::Corrupt:
            key = "DB_CORRUPT";
            break;
        case DatabaseError::Kind::Missing:
            key = "DB_MISSING";
            break;
        case DatabaseError::Kind::Refused:
            key = "DB_REFUSED";
            break;
        case DatabaseError::Kind::Newer:
            key = "DB_NEWER";
            break;
        case DatabaseError::Kind::Server:
            key = "DB_SERVER";
            break;
        case DatabaseError::Kind::Forbidden:
            key = "DB_FORBIDDEN";
            break;
        case DatabaseError::Kind::Other:
            break;
    }
    // The summary text and the detail line are joined by a single newline.
    return ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings, QLatin1String(key)) +
           QLatin1Char('\n') + DatabaseDetailText(e);
}

QString DatabaseDetailText(const DatabaseError& e) {
    return FormatMessage(ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings,
                                    QStringLiteral("DB_DETAIL")),
                         {e.text()});
}

QString DamagedDatabaseText(const QString& path, const QStringList& problems,
                            const QStringList& backups) {
    const QString table = QStringLiteral("TDatabase");
    auto text = [&](const char* key) {
        return ActiveText(table, TextSection::stStrings, QLatin1String(key));
    };
    QStringList shown;
    // At most five backups are listed; given newest first, these are the five newest.
    for (const QString& b : backups.mid(0, 5)) shown << QDir::toNativeSeparators(b);
    // With no backups the message names the Yedek folder beside the database file, e.g.
    // C:/Data/orvexa.db gives C:\Data\Yedek on Windows.
    const QString folder = QFileInfo(path).absolutePath() + QStringLiteral("/Yedek");
    const QString backupText =
        backups.isEmpty() ? FormatMessage(text("NO_BACKUPS"), {QDir::toNativeSeparators(folder)})
                          : FormatMessage(text("BACKUPS"), {shown.join(QLatin1Char('\n'))});
    // DB_DAMAGED_AT_START takes the path, the problems one per line, and the backup text, in that
    // order.
    return FormatMessage(
        text("DB_DAMAGED_AT_START"),
        {QDir::toNativeSeparators(path), problems.join(QLatin1Char('\n')), backupText});
}

QString MissingFontsText(const QStringList& files) {
    return FormatMessage(ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings,
                                    QStringLiteral("FONTS_MISSING")),
                         {files.join(QLatin1Char('\n'))});
}
