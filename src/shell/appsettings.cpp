#include "appsettings.h"

#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <optional>

#include "codepage.h"
#include "inifile.h"
#include "programpath.h"
#include "texttable.h"

TAppSettings AppSettings;
QString OperatorName;

namespace {
const QString kSection = QStringLiteral("ORVEXA");
constexpr int kMaxText = 2047;

int hexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An integer as the profile functions read it: decimal, optionally signed, or
// "0x"/"0X" followed by hex digits when the text has 3 or more characters.
// Anything that fits 32 bits, signed or unsigned, gives its 32-bit pattern;
// everything else (garbage, trailing text, out of range) gives nothing.
std::optional<quint32> parseInt(const QString& s) {
    if (s.size() >= 3 && s.at(0) == QLatin1Char('0') &&
        (s.at(1) == QLatin1Char('x') || s.at(1) == QLatin1Char('X'))) {
        quint64 v = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            const int d = hexDigit(s.at(i).unicode());
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
            if (v > 0xFFFFFFFFull) return std::nullopt;
        }
        return quint32(v);
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 0xFFFFFFFFll) return std::nullopt;
    }
    if (negative) {
        if (v > 0x80000000ll) return std::nullopt;
        v = -v;
    }
    return quint32(v);
}

quint32 readInt(const IniFile& ini, const char* key, quint32 def) {
    const auto v = ini.value(kSection, QLatin1String(key));
    if (!v) return def;
    return parseInt(*v).value_or(def);
}

double readFloat(const IniFile& ini, const char* key, double def) {
    const auto v = ini.value(kSection, QLatin1String(key));
    if (!v || v->isEmpty()) return def;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double d = c.toDouble(*v, &ok);
    return ok && std::isfinite(d) ? d : def;
}

QString readText(const IniFile& ini, const char* key, const QString& def) {
    const auto v = ini.value(kSection, QLatin1String(key));
    if (!v) return def;
    QString t = v->left(kMaxText);
    if (t.size() == kMaxText && t.back().isHighSurrogate()) t.chop(1);
    return t;
}

// The text as the card keeps it: Windows-1254 characters ("?" for those it
// lacks, one per character), at most max of them.
QString singleByte(const QString& text, int max) {
    QString out;
    for (qsizetype i = 0; i < text.size() && out.size() < max; ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            out += QLatin1Char('?');
            ++i;
        } else {
            out += FromCp1254(ToCp1254(QString(text.at(i))));
        }
    }
    return out;
}

QString floatText(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
}  // namespace

SettingsError::SettingsError(const QString& path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()),
      path_(path) {}

QString SettingsPath() {
    return ProgramSiblingPath(QStringLiteral(".ini"));
}

void LoadFromIni(TAppSettings& s, const QString& path) {
    const IniFile ini = IniFile::load(path);
    TRFIDPARAM& p = s.Param;
    p = TRFIDPARAM();
    s.PortNum = quint8(readInt(ini, "COM", 1));
    p.Kontor = quint16(readInt(ini, "Kontor", 100));
    p.SeriNo = readInt(ini, "SeriNo", 0);
    p.FaturaNo = singleByte(readText(ini, "FaturaNo", QStringLiteral("AB1234")), 6);
    p.T0 = readFloat(ini, "T0", 25);
    p.T1 = readFloat(ini, "T1", 25);
    p.T2 = readFloat(ini, "T2", 25);
    p.T3 = readFloat(ini, "T3", 25);
    p.T4 = readFloat(ini, "T4", 25);
    p.CokluTarifeAktif = readInt(ini, "CokluTarifeAktif", 1) != 0;
    p.TekTarife = quint8(readInt(ini, "TarifeYapisi", 1));
    p.DusukAlarm = quint8(readInt(ini, "DusukAlarm", 10));
    p.TahsilatYeri = singleByte(readText(ini, "TahsilatYeri", QStringLiteral("ABCD")), 4);
    s.Dil = qint32(readInt(ini, "Language", 1));
    s.SiteIsmi = readText(ini, "SITE", QStringLiteral("-"));
    // Days of daily backups; a negative number keeps the default.
    const qint32 days = qint32(readInt(ini, "YedekGun", kDefaultYedekGun));
    s.YedekGun = days < 0 ? kDefaultYedekGun : days;
}

void SaveToIni(const TAppSettings& s, const QString& path) {
    IniFile ini = IniFile::load(path);
    const TRFIDPARAM& p = s.Param;
    const auto put = [&](const char* key, const QString& value) {
        ini.setValue(kSection, QLatin1String(key), value);
    };
    put("COM", QString::number(s.PortNum));
    put("Kontor", QString::number(p.Kontor));
    put("SeriNo", QString::number(qint32(p.SeriNo)));
    put("FaturaNo", singleByte(p.FaturaNo, 6));
    put("T1", floatText(p.T1));
    put("T2", floatText(p.T2));
    put("T3", floatText(p.T3));
    put("T4", floatText(p.T4));
    put("T0", floatText(p.T0));
    put("CokluTarifeAktif", p.CokluTarifeAktif ? QStringLiteral("1") : QStringLiteral("0"));
    put("TarifeYapisi", QString::number(p.TekTarife));
    put("DusukAlarm", QString::number(p.DusukAlarm));
    put("TahsilatYeri", singleByte(p.TahsilatYeri, 4));
    put("SITE", s.SiteIsmi);
    put("Language", QString::number(s.Dil));
    put("YedekGun", QString::number(s.YedekGun));
    if (!ini.save(path)) throw SettingsError(path);
}

TDatabaseSite ReadDatabaseSite(const QString& path, const QString& defaultFile, QString* problem) {
    const IniFile ini = IniFile::load(path);
    const QString section = QStringLiteral("Database");
    const auto text = [](const char* key, const QStringList& args) {
        return FormatMessage(
            ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings, QLatin1String(key)),
            args);
    };
    problem->clear();
    if (!ini.value(section, QStringLiteral("Password")).value_or(QString()).isEmpty()) {
        *problem = text("SITE_PASSWORD", {path});
        return TDatabaseSite::File(defaultFile);
    }
    const QString host = ini.value(section, QStringLiteral("Host")).value_or(QString());
    if (host.isEmpty()) return TDatabaseSite::File(defaultFile);
    int port = TDatabaseSite::kDefaultPort;
    if (const auto p = ini.value(section, QStringLiteral("Port")); p && !p->isEmpty()) {
        bool ok = false;
        port = p->toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            *problem = text("SITE_PORT", {*p, path});
            return TDatabaseSite::File(defaultFile);
        }
    }
    QString name = ini.value(section, QStringLiteral("Name")).value_or(QString());
    if (name.isEmpty()) name = QStringLiteral("orvexa");
    return TDatabaseSite::Server(host, port, name,
                                 ini.value(section, QStringLiteral("User")).value_or(QString()));
}
