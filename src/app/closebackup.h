#pragma once

#include <QDate>
#include <QString>

// The database's backup of the day, made when the main window closes (see
// DailyBackup), keeping `keep` days of them. Never throws and never stops the
// closing: returns the message for the clerk when the backup failed, else
// empty. In the active language: that it failed, then for a file held by
// another program, a full disk or a folder that cannot be written the cause
// and what to do (for a copy that failed its check, that the database is
// damaged), then the failure's own words on a detail line.
QString BackupOnClose(const QString& databasePath, const QDate& today, int keep);
