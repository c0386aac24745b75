#pragma once

#include <QDate>
#include <QString>

// The database's backup of the day, made when the main window closes (see
// DailyBackup), keeping `keep` days of them. Never throws and never stops the
// closing: returns the message for the clerk when the backup failed (in the
// active language, the failure's own words on a detail line), else empty.
QString BackupOnClose(const QString& databasePath, const QDate& today, int keep);
