#pragma once

#include <QString>
#include <stdexcept>

#include "cardtypes.h"
#include "databasesite.h"
#include "inifile.h"

// A value of the settings file that the program cannot keep in its field
// without changing it: refused when read, its field took the key's default.
struct TSettingRefusal {
    QString key;    // as the program writes it ("COM", "SITE")
    QString found;  // the value in the file
    QString given;  // the default the field took, in its written form

    bool operator==(const TSettingRefusal&) const = default;
};

// The settings of one run, mirrored to the settings file.
struct TAppSettings {
    quint8 PortNum = 0;   // the card loader's port is "COM" PortNum
    TRFIDPARAM Param;     // last card values of the loading form
    QString SiteIsmi;     // site name on receipts and reports
    qint32 Dil = 0;       // language index: 1 English, 2 Turkish, 3 third column
    qint32 YedekGun = 0;  // daily backups of the database kept; 0: none made

    // What reading the file refused. A file that cannot be read gave every
    // default, and is not written. A refused key's line is not written while
    // its field holds the default it was given.
    IniFile::Unreadable FileUnreadable = IniFile::Unreadable::No;
    QString FileReadError;           // the system's words when reading it failed
    QList<TSettingRefusal> Refused;  // in the order the keys are read

    // The clerk set `key` in this run (a port chosen, a language): it is
    // written even when its value is the default that stood for a refused one.
    void Chose(const QString& key);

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

// The longest site name (key SITE), in characters.
inline constexpr qsizetype kMaxSiteLength = 2047;

// Reads section ORVEXA of the file into s; a missing file, a missing key or an
// empty number gives the defaults. A value that its field cannot hold as it
// is (out of range, not a number, too long, a letter the card lacks) is
// refused: its key takes the default and is listed in s.Refused. A file that
// is there but cannot be read (no access, a folder in its place, a failed
// read), or not faithfully (its encoding), gives every default
// (s.FileUnreadable). Never fails.
void LoadFromIni(TAppSettings& s, const QString& path);
// Writes the keys into section ORVEXA, keeping every other line; a refused
// key whose field still holds the default it was given keeps its line. A file
// that could not be read is left as it is. The file is replaced at once: on
// failure it stays as it was and SettingsError is thrown.
void SaveToIni(const TAppSettings& s, const QString& path);

// What LoadFromIni refused, as one message for the clerk in the language
// (1 to 3): the file named by `path` and why it was not read, or each refused
// key with the value found, what the key allows and the default used. Empty
// when nothing was refused.
QString SettingsRefusedText(const TAppSettings& s, const QString& path, int language);

// The site's database as the settings file at `path` names it: a section
// [Database] with Host names a PostgreSQL server, with Port (5432), Name
// ("orvexa") and User (the desk's own account name); without it, the file
// `defaultFile`. A password has no place there: a Password key, like a port
// that is no port, is refused with the reason in the active language in
// `problem` (and the file site returned, not to be used).
TDatabaseSite ReadDatabaseSite(const QString& path, const QString& defaultFile, QString* problem);
