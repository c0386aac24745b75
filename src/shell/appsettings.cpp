/*
 * Reads and writes the program's settings file, checking each key against a fixed rule table.
 * LoadFromIni resets every value to its default and lets a Reader parse each key by its rule; a
 * value outside the rule is recorded as a refusal, with the value found and the default used
 * instead. SaveToIni writes every value back but skips any key still holding the default given for
 * a refusal, so a refused entry in the file stays until the value changes or Chose drops the
 * refusal. SettingsRefusedText turns an unreadable file or the refusals into one message, and
 * ReadDatabaseSite picks a database file or server from the file's Database section.
 */
#include "appsettings.h"

#include <QDir>
#include <QLocale>
#include <optional>

#include "codepage.h"
#include "inifile.h"
#include "programpath.h"
#include "texttable.h"

TAppSettings AppSettings;
QString OperatorName;

namespace {
// The one section that holds every setting key.
const QString kSection = QStringLiteral("ORVEXA");

// What a key's field holds without change.
enum class Range {
    Port,      // a port number, min to max
    Whole,     // a whole number, min to max
    OnOff,     // 0 or 1
    Price,     // hundredths, min to max
    CardText,  // at most max characters of the card's code page
    Text,      // at most max characters
};
// For numbers min and max bound the value, and for prices they are hundredths; for texts only max
// counts, as a number of characters.
struct KeyRule {
    const char* key;
    Range range;
    qint64 min;
    qint64 max;
};
// In the order LoadFromIni reads them.
constexpr KeyRule kRules[] = {
    {"COM", Range::Port, 1, 255},
    {"Kontor", Range::Whole, 0, 65535},
    // Written as a signed 32-bit number: 2^31 and above come back negative.
    {"SeriNo", Range::Whole, -2147483648LL, 4294967295LL},
    {"FaturaNo", Range::CardText, 0, 6},
    {"T0", Range::Price, 0, 65535},
    {"T1", Range::Price, 0, 65535},
    {"T2", Range::Price, 0, 65535},
    {"T3", Range::Price, 0, 65535},
    {"T4", Range::Price, 0, 65535},
    {"CokluTarifeAktif", Range::OnOff, 0, 1},
    // The card keeps 7 bits of the tariff structure.
    {"TarifeYapisi", Range::Whole, 0, 127},
    {"DusukAlarm", Range::Whole, 0, 255},
    {"TahsilatYeri", Range::CardText, 0, 4},
    {"Language", Range::Whole, 1, 3},
    {"SITE", Range::Text, 0, kMaxSiteLength},
    {"YedekGun", Range::Whole, 0, 2147483647LL},
};

// A linear lookup by exact name. An unknown key asserts in debug builds; otherwise it gets a text
// rule with max 0, which refuses any non-empty text.
const KeyRule& rule(const QString& key) {
    for (const KeyRule& r : kRules)
        if (key == QLatin1String(r.key)) return r;
    Q_ASSERT_X(false, "rule", "a key the settings do not have");
    static constexpr KeyRule kNone{"", Range::Text, 0, 0};
    return kNone;
}

// The value of one hex digit in either case, or -1 for anything else.
int hexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An integer as the profile functions read it: decimal, optionally signed, or
// "0x"/"0X" followed by hex digits when the text has 3 or more characters.
// Nothing for anything else, or beyond 32 bits.
std::optional<qint64> parseInt(const QString& s) {
    // The hex form takes no sign and needs at least one digit after the prefix, so "0xFF" gives
    // 255. "0x" alone falls to the decimal branch and fails on the x.
    if (s.size() >= 3 && s.at(0) == QLatin1Char('0') &&
        (s.at(1) == QLatin1Char('x') || s.at(1) == QLatin1Char('X'))) {
        qint64 v = 0;
        for (qsizetype i = 2; i < s.size(); ++i) {
            const int d = hexDigit(s.at(i).unicode());
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
            // Checked after each digit, so an overlong text stops well before qint64 could
            // overflow.
            if (v > 0xFFFFFFFFll) return std::nullopt;
        }
        return v;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    // A bare sign is refused. The magnitude may reach 4294967295 with either sign, so
    // "-4294967295" parses and only the key's range rejects it.
    if (i == s.size()) return std::nullopt;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 0xFFFFFFFFll) return std::nullopt;
    }
    return negative ? -v : v;
}

// A decimal number as a whole count of hundredths, exactly: digits with an
// optional "." and fraction, optionally signed, an optional exponent ("e",
// "E"). Nothing when the text is no such number, when it is no whole number of
// hundredths, or beyond what 18 digits hold.
std::optional<qint64> parseHundredths(const QString& s) {
    const auto digit = [&s](qsizetype i) {
        return i < s.size() && s.at(i) >= QLatin1Char('0') && s.at(i) <= QLatin1Char('9');
    };
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    QString digits;  // the number is digits * 10^(exponent - decimals)
    qint64 decimals = 0;
    // The integer part and the fraction digits go into one string, with decimals counting the
    // fraction digits: "12.5" gives digits 125 and decimals 1.
    for (; digit(i); ++i) digits += s.at(i);
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        for (++i; digit(i); ++i, ++decimals) digits += s.at(i);
    }
    // A text with no digits, such as "." or "-", is no number.
    if (digits.isEmpty()) return std::nullopt;
    qint64 exponent = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-'))) {
            negativeExponent = s.at(i) == QLatin1Char('-');
            ++i;
        }
        if (!digit(i)) return std::nullopt;
        for (; digit(i); ++i) {
            exponent = exponent * 10 + (s.at(i).unicode() - '0');
            // Bounds the exponent so that the shift arithmetic cannot overflow.
            if (exponent > 1000000) return std::nullopt;
        }
        if (negativeExponent) exponent = -exponent;
    }
    // Trailing characters such as a space or a unit make the whole text refused.
    if (i != s.size()) return std::nullopt;

    // Leading zeros say nothing; trailing ones may be dropped for a negative shift.
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0')) ++lead;
    digits = digits.mid(lead);
    // Only zeros: the value is 0, whatever the sign or exponent.
    if (digits.isEmpty()) return 0;
    // shift is the power of ten that turns the value into hundredths. "25.5" has digits 255 and
    // decimals 1, so shift is 1, giving 2550. "1.234" has shift -1, and its last digit 4 is not 0,
    // so it is refused.
    qint64 shift = exponent - decimals + 2;
    while (shift < 0) {
        if (digits.back() != QLatin1Char('0')) return std::nullopt;  // below a hundredth
        digits.chop(1);
        ++shift;
    }
    // At most 18 digits keeps the result within qint64: 1e16 is digits "1" with shift 18, which
    // makes 19 digits, so it is refused.
    if (digits.size() + shift > 18) return std::nullopt;
    digits += QString(shift, QLatin1Char('0'));
    const qint64 v = digits.toLongLong();
    return negative ? -v : v;
}

// Characters, not UTF-16 units: a pair of surrogates is one.
qsizetype characters(const QString& text) {
    qsizetype n = 0;
    for (QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

QString floatText(double v) {
    // The shortest text that reads back as the same double: 25 for 25.0, and 12.5 for 12.5.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

double fromHundredths(qint64 h) {
    // Hundredths to a price: 2500 gives 25.
    return double(h) / 100;
}

// Reads the keys of the file by their rules, and keeps what it refuses.
class Reader {
  public:
    Reader(const IniFile& ini, QList<TSettingRefusal>& refused) : ini_(ini), refused_(refused) {}

    // Whole numbers, on-off and ports. A missing or empty value gives def.
    qint64 whole(const char* key, qint64 def) {
        const auto v = ini_.value(kSection, QLatin1String(key));
        if (!v || v->isEmpty()) return def;
        const KeyRule& r = rule(QString::fromLatin1(key));
        const auto n = parseInt(*v);
        // Only a parsed value inside the key's range is taken; COM=0 or COM=abc is refused and
        // recorded with the default as its replacement.
        if (n && *n >= r.min && *n <= r.max) return *n;
        // The default is recorded as the same decimal text that SaveToIni writes, so put can
        // recognise it.
        refuse(key, *v, QString::number(def));
        return def;
    }

    // A price in hundredths. A missing or empty value gives def.
    double price(const char* key, qint64 def) {
        const auto v = ini_.value(kSection, QLatin1String(key));
        if (!v || v->isEmpty()) return fromHundredths(def);
        const KeyRule& r = rule(QString::fromLatin1(key));
        const auto h = parseHundredths(*v);
        // The range is in hundredths: T0=655.36 is 65536 hundredths, above 65535, so it is
        // refused.
        if (h && *h >= r.min && *h <= r.max) return fromHundredths(*h);
        // The default is recorded in the same float text that SaveToIni writes for prices, so put
        // can recognise it and skip the key.
        refuse(key, *v, floatText(fromHundredths(def)));
        return fromHundredths(def);
    }

    // A missing key gives def; an empty value is empty text.
    QString text(const char* key, const QString& def) {
        const auto v = ini_.value(kSection, QLatin1String(key));
        if (!v) return def;
        const KeyRule& r = rule(QString::fromLatin1(key));
        // Length is counted in characters. A card text must also come back unchanged from code
        // page 1254, so a character that page lacks refuses the value.
        const bool fits = characters(*v) <= r.max &&
                          (r.range != Range::CardText || FromCp1254(ToCp1254(*v)) == *v);
        if (fits) return *v;
        refuse(key, *v, def);
        return def;
    }

  private:
    void refuse(const char* key, const QString& found, const QString& given) {
        refused_.append({QLatin1String(key), found, given});
    }

    const IniFile& ini_;
    QList<TSettingRefusal>& refused_;
};

// A value as the message shows it: in quotes, control characters as their
// pictures, a long one shortened (and said so).
QString shownValue(const QString& value, int language) {
    constexpr qsizetype kShown = 60;
    QString shown;
    qsizetype n = 0;
    // At most 60 characters are shown; n counts characters, and a surrogate pair is copied whole
    // as one.
    for (qsizetype i = 0; i < value.size() && n < kShown; ++i, ++n) {
        const char16_t c = value.at(i).unicode();
        // Control characters become their Unicode control pictures from U+2400, and DEL its own
        // picture, so they stay visible in the message.
        if (c < 0x20)
            shown += QChar(char16_t(0x2400 + c));
        else if (c == 0x7F)
            shown += QChar(char16_t(0x2421));
        else
            shown += value.at(i);
        if (value.at(i).isHighSurrogate() && i + 1 < value.size()) shown += value.at(++i);
    }
    const qsizetype total = characters(value);
    // A long value shows its first 60 characters, an ellipsis, and a note giving the full count.
    if (total <= kShown) return QLatin1Char('"') + shown + QLatin1Char('"');
    return QLatin1Char('"') + shown + QChar(0x2026) + QLatin1Char('"') +
           FormatMessage(TableText(QStringLiteral("TMainForm"), TextSection::stStrings,
                                   QStringLiteral("SETTING_SHORTENED"), language),
                         {QString::number(total)});
}
}  // namespace

// The message names the path that could not be written.
SettingsError::SettingsError(const QString& path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()),
      path_(path) {}

void TAppSettings::Chose(const QString& key) {
    // Dropping the refusal lets SaveToIni write this key even when its value equals the default.
    Refused.removeIf([&key](const TSettingRefusal& r) { return r.key == key; });
}

QString SettingsPath() {
    return ProgramSiblingPath(QStringLiteral(".ini"));
}

void LoadFromIni(TAppSettings& s, const QString& path) {
    const IniFile ini = IniFile::load(path);
    s.FileUnreadable = ini.unreadable();
    s.FileReadError = ini.readError();
    // Refusals from an earlier load are forgotten before reading again.
    s.Refused.clear();
    // An unreadable file holds no values: every key takes its default.
    Reader read(ini, s.Refused);
    TRFIDPARAM& p = s.Param;
    // Param is reset, so fields not read here take TRFIDPARAM's defaults.
    p = TRFIDPARAM();
    // The Port rule keeps COM within 1..255, so it fits quint8.
    s.PortNum = quint8(read.whole("COM", 1));
    // The Kontor rule keeps it within 0..65535, so it fits quint16.
    p.Kontor = quint16(read.whole("Kontor", 100));
    p.SeriNo = quint32(read.whole("SeriNo", 0));  // a negative number: its 32 bits
    p.FaturaNo = read.text("FaturaNo", QStringLiteral("AB1234"));
    p.T0 = read.price("T0", 2500);
    p.T1 = read.price("T1", 2500);
    p.T2 = read.price("T2", 2500);
    p.T3 = read.price("T3", 2500);
    p.T4 = read.price("T4", 2500);
    // Multi-tariff is on for 1, the only accepted value other than 0, and on by default.
    p.CokluTarifeAktif = read.whole("CokluTarifeAktif", 1) != 0;
    // The TarifeYapisi key is kept in TekTarife.
    p.TekTarife = quint8(read.whole("TarifeYapisi", 1));
    p.DusukAlarm = quint8(read.whole("DusukAlarm", 10));
    p.TahsilatYeri = read.text("TahsilatYeri", QStringLiteral("ABCD"));
    s.Dil = qint32(read.whole("Language", 1));
    s.SiteIsmi = read.text("SITE", QStringLiteral("-"));
    s.YedekGun = qint32(read.whole("YedekGun", kDefaultYedekGun));
}

void SaveToIni(const TAppSettings& s, const QString& path) {
    // Told at start-up: the file stays as it is.
    if (s.FileUnreadable != IniFile::Unreadable::No) return;
    IniFile ini = IniFile::load(path);
    // Replaced during the run by a file that cannot be written back as it is.
    if (ini.unreadable() != IniFile::Unreadable::No) throw SettingsError(path);
    const TRFIDPARAM& p = s.Param;
    const auto put = [&](const char* key, const QString& value) {
        // A key still holding a refusal's substitute is left as the file has it, so a bad value
        // the clerk has not touched is not overwritten with the default.
        for (const TSettingRefusal& r : s.Refused)
            if (r.key == QLatin1String(key) && r.given == value) return;
        ini.setValue(kSection, QLatin1String(key), value);
    };
    put("COM", QString::number(s.PortNum));
    put("Kontor", QString::number(p.Kontor));
    // Written as signed 32 bits, so a serial above 2147483647 comes out negative and reads back to
    // the same bits.
    put("SeriNo", QString::number(qint32(p.SeriNo)));
    put("FaturaNo", p.FaturaNo);
    put("T1", floatText(p.T1));
    put("T2", floatText(p.T2));
    put("T3", floatText(p.T3));
    put("T4", floatText(p.T4));
    put("T0", floatText(p.T0));
    put("CokluTarifeAktif", p.CokluTarifeAktif ? QStringLiteral("1") : QStringLiteral("0"));
    put("TarifeYapisi", QString::number(p.TekTarife));
    put("DusukAlarm", QString::number(p.DusukAlarm));
    put("TahsilatYeri", p.TahsilatYeri);
    put("SITE", s.SiteIsmi);
    put("Language", QString::number(s.Dil));
    put("YedekGun", QString::number(s.YedekGun));
    if (!ini.save(path)) throw SettingsError(path);
}

QString SettingsRefusedText(const TAppSettings& s, const QString& path, int language) {
    const auto text = [language](const char* key, const QStringList& args = {}) {
        return FormatMessage(TableText(QStringLiteral("TMainForm"), TextSection::stStrings,
                                       QLatin1String(key), language),
                             args);
    };
    const QString file = QDir::toNativeSeparators(path);
    // An unreadable file gets one message saying why; no values were read from it, so there are no
    // refusals to list.
    switch (s.FileUnreadable) {
        case IniFile::Unreadable::No:
            break;
        case IniFile::Unreadable::Utf32:
            return text("SETTINGS_UNREADABLE", {file, text("SETTINGS_UTF32")});
        case IniFile::Unreadable::Utf16WithoutBom:
            return text("SETTINGS_UNREADABLE", {file, text("SETTINGS_WIDE_NO_BOM")});
        case IniFile::Unreadable::BrokenUtf16:
            return text("SETTINGS_UNREADABLE", {file, text("SETTINGS_BROKEN_UTF16")});
        case IniFile::Unreadable::Folder:
            return text("SETTINGS_NOT_OPENED", {file, text("SETTINGS_FOLDER")});
        case IniFile::Unreadable::NotAFile:
            return text("SETTINGS_NOT_OPENED", {file, text("SETTINGS_NOT_A_FILE")});
        case IniFile::Unreadable::NoAccess:
            return text("SETTINGS_NOT_OPENED", {file, text("SETTINGS_NO_ACCESS")});
        case IniFile::Unreadable::ReadFailed:
            return text("SETTINGS_NOT_OPENED",
                        {file, text("SETTINGS_READ_FAILED", {s.FileReadError})});
    }
    // Empty text means there is nothing to report.
    if (s.Refused.isEmpty()) return QString();
    QStringList lines{text("SETTINGS_REFUSED", {file})};
    for (const TSettingRefusal& r : s.Refused) {
        const KeyRule& k = rule(r.key);
        QString allowed;
        QString given = r.given;
        // The allowed range is phrased by rule kind; for texts the substitute is put in quotes,
        // while numbers are shown bare.
        switch (k.range) {
            case Range::Port:
                allowed =
                    text("SETTING_RANGE_PORT", {QString::number(k.min), QString::number(k.max)});
                break;
            case Range::Whole:
                allowed =
                    text("SETTING_RANGE_WHOLE", {QString::number(k.min), QString::number(k.max)});
                break;
            case Range::OnOff:
                allowed = text("SETTING_RANGE_ONOFF");
                break;
            case Range::Price:
                // Price bounds are shown as prices, 0 and 655.35.
                allowed = text("SETTING_RANGE_PRICE", {floatText(fromHundredths(k.min)),
                                                       floatText(fromHundredths(k.max))});
                break;
            case Range::CardText:
                allowed = text("SETTING_RANGE_CARD_TEXT", {QString::number(k.max)});
                given = QLatin1Char('"') + given + QLatin1Char('"');
                break;
            case Range::Text:
                allowed = text("SETTING_RANGE_TEXT", {QString::number(k.max)});
                given = QLatin1Char('"') + given + QLatin1Char('"');
                break;
        }
        lines << text("SETTING_REFUSED_LINE",
                      {r.key, shownValue(r.found, language), allowed, given});
    }
    return lines.join(QLatin1Char('\n'));
}

TDatabaseSite ReadDatabaseSite(const QString& path, const QString& defaultFile, QString* problem) {
    const IniFile ini = IniFile::load(path);
    const QString section = QStringLiteral("Database");
    const auto text = [](const char* key, const QStringList& args) {
        return FormatMessage(
            ActiveText(QStringLiteral("TDatabase"), TextSection::stStrings, QLatin1String(key)),
            args);
    };
    // problem must not be null; it is cleared, so a caller sees empty text when all is well.
    problem->clear();
    // A password in the file is refused: the default file is used, and problem says why.
    if (!ini.value(section, QStringLiteral("Password")).value_or(QString()).isEmpty()) {
        *problem = text("SITE_PASSWORD", {path});
        return TDatabaseSite::File(defaultFile);
    }
    const QString host = ini.value(section, QStringLiteral("Host")).value_or(QString());
    // No host means the default database file.
    if (host.isEmpty()) return TDatabaseSite::File(defaultFile);
    int port = TDatabaseSite::kDefaultPort;
    if (const auto p = ini.value(section, QStringLiteral("Port")); p && !p->isEmpty()) {
        bool ok = false;
        port = p->toInt(&ok);
        // toInt must take the whole text, and the port must lie in 1..65535; otherwise problem is
        // set and the default file is used, as for Port=0 or Port=80a.
        if (!ok || port < 1 || port > 65535) {
            *problem = text("SITE_PORT", {*p, path});
            return TDatabaseSite::File(defaultFile);
        }
    }
    QString name = ini.value(section, QStringLiteral("Name")).value_or(QString());
    // An empty Name gives the built-in database name.
    if (name.isEmpty()) name = QStringLiteral("orvexa");
    return TDatabaseSite::Server(host, port, name,
                                 ini.value(section, QStringLiteral("User")).value_or(QString()));
}
