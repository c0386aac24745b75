#pragma once

#include <QString>
#include <stdexcept>

#include "cardtypes.h"
#include "databasesite.h"

// The settings of one run, mirrored to the settings file.
struct TAppSettings {
    quint8 PortNum = 0;   // the card loader's port is "COM" PortNum
    TRFIDPARAM Param;     // last card values of the loading form
    QString SiteIsmi;     // site name on receipts and reports
    qint32 Dil = 0;       // language index: 1 English, 2 Turkish, 3 third column
    qint32 YedekGun = 0;  // daily backups of the database kept; 0: none made

    bool operator==(const TAppSettings&) const = default;
};

// Daily backups kept unless the settings file says otherwise (key YedekGun).
inline constexpr qint32 kDefaultYedekGun = 30;

// The one record of the run; zero until the main window loads it.
extern TAppSettings AppSettings;

// Name of the operator who logged in, stored with every operation; empty
// means nobody did.
extern QString OperatorName;

// The file could not be written: "Unable to write to <path>".
class SettingsError : public std::runtime_error {
  public:
    explicit SettingsError(const QString& path);
    QString path() const { return path_; }

  private:
    QString path_;
};

// The settings file: the program's path with the extension ".ini".
QString SettingsPath();

// Reads section ORVEXA of the file into s; a missing file or key gives the
// defaults. Never fails.
void LoadFromIni(TAppSettings& s, const QString& path);
// Writes the keys into section ORVEXA, keeping every other line. The
// file is replaced at once: on failure it stays as it was and SettingsError
// is thrown.
void SaveToIni(const TAppSettings& s, const QString& path);

// The site's database as the settings file at `path` names it: a section
// [Database] with Host names a PostgreSQL server, with Port (5432), Name
// ("orvexa") and User (the desk's own account name); without it, the file
// `defaultFile`. A password has no place there: a Password key, like a port
// that is no port, is refused with the reason in the active language in
// `problem` (and the file site returned, not to be used).
TDatabaseSite ReadDatabaseSite(const QString& path, const QString& defaultFile, QString* problem);
