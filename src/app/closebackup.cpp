#include "closebackup.h"

#include "databasebackup.h"
#include "texttable.h"

QString BackupOnClose(const QString& databasePath, const QDate& today, int keep) {
    QString detail;
    try {
        DailyBackup(databasePath, today, keep);
        return QString();
    } catch (const std::exception& e) {
        detail = QString::fromStdString(e.what());
    } catch (...) {
        detail = QStringLiteral("unknown failure");
    }
    return ActiveText(QStringLiteral("TMainForm"), TextSection::stStrings,
                      QStringLiteral("BACKUP_FAILED")) +
           QLatin1Char('\n') +
           FormatMessage(ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings,
                                    QStringLiteral("DB_DETAIL")),
                         {detail});
}
