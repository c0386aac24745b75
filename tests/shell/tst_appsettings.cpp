/*
 * Checks how the program's INI settings file is read and written through LoadFromIni, SaveToIni,
 * SettingsRefusedText, SettingsPath and ReadDatabaseSite. Helpers build the expected TAppSettings
 * from defaults() plus a change or a list of refusals. describe renders a record as one line, so a
 * QCOMPARE shows which field differs before operator== checks the whole record. Most tests write
 * bytes into a fresh QTemporaryDir, load, optionally change the record, save and compare the
 * file's exact bytes, often twice to show that a second run changes nothing. Some use POSIX calls
 * (mkfifo, geteuid, setrlimit) to make paths that cannot be read or written.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringEncoder>
#include <QtTest>
#include <csignal>
#include <functional>

#include "appsettings.h"
#include "codepage.h"
#include "guards.h"
#include "programpath.h"

// Registered so these types can serve as QTest data columns and QFETCH targets; the Change alias
// gives the function type a single name that the macros can take.
Q_DECLARE_METATYPE(TAppSettings)
Q_DECLARE_METATYPE(TDatabaseSite)
using Change = std::function<void(TAppSettings&)>;
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(IniFile::Unreadable)

namespace {
// The record a load gives when the file has no usable key; its values match kDefaultLines, the
// file a first save writes. TarihSaat stays default-constructed, which is what load compares
// against.
TAppSettings defaults() {
    TAppSettings s;
    s.PortNum = 1;
    s.Param.Kontor = 100;
    s.Param.SeriNo = 0;
    s.Param.FaturaNo = "AB1234";
    s.Param.T0 = s.Param.T1 = s.Param.T2 = s.Param.T3 = s.Param.T4 = 25;
    s.Param.CokluTarifeAktif = true;
    s.Param.TekTarife = 1;
    s.Param.DusukAlarm = 10;
    s.Param.TahsilatYeri = "ABCD";
    s.Dil = 1;
    s.SiteIsmi = "-";
    s.YedekGun = 30;
    return s;
}

// Defaults with one change applied, for rows that expect some keys read and nothing refused.
TAppSettings with(const std::function<void(TAppSettings&)>& change) {
    TAppSettings s = defaults();
    change(s);
    return s;
}

// Defaults, with the keys refused: {key, value found, default given}.
TAppSettings refusing(const QList<TSettingRefusal>& refused,
                      const std::function<void(TAppSettings&)>& change = {}) {
    // Refused is set after the change, and its order matters: refusals() lists it in order, and
    // the rows expect the loader's read order.
    TAppSettings s = defaults();
    if (change) change(s);
    s.Refused = refused;
    return s;
}

// Each refusal reads key=[found]->[given], joined by commas, for example COM=[300]->[1]. A found
// value over 40 characters is cut to 40 plus ..., so a 3000-character SITE keeps failure output
// readable.
QString refusals(const TAppSettings& s) {
    QStringList l;
    for (const TSettingRefusal& r : s.Refused)
        l << r.key + "=[" + (r.found.size() > 40 ? r.found.left(40) + "..." : r.found) + "]->[" +
                 r.given + "]";
    return l.join(',');
}

// Prices are printed with 17 significant digits, so doubles that differ, such as 0.1 + 0.2 and
// 0.3, never look alike. FileUnreadable appears as its integer value.
QString describe(const TAppSettings& s) {
    const TRFIDPARAM& p = s.Param;
    const auto num = [](double d) { return QString::number(d, 'g', 17); };
    return QStringList{"COM=" + QString::number(s.PortNum),
                       "Kontor=" + QString::number(p.Kontor),
                       "SeriNo=" + QString::number(p.SeriNo),
                       "FaturaNo=[" + p.FaturaNo + "]",
                       "T0=" + num(p.T0),
                       "T1=" + num(p.T1),
                       "T2=" + num(p.T2),
                       "T3=" + num(p.T3),
                       "T4=" + num(p.T4),
                       "Coklu=" + QString::number(p.CokluTarifeAktif),
                       "TekTarife=" + QString::number(p.TekTarife),
                       "DusukAlarm=" + QString::number(p.DusukAlarm),
                       "TahsilatYeri=[" + p.TahsilatYeri + "]",
                       "TarihSaat=" + p.TarihSaat.toString(Qt::ISODate),
                       "Dil=" + QString::number(s.Dil),
                       "SITE=[" + s.SiteIsmi + "]",
                       "YedekGun=" + QString::number(s.YedekGun),
                       "unreadable=" + QString::number(int(s.FileUnreadable)),
                       "refused:" + refusals(s)}
        .join(' ');
}

// Joins the lines with eol, ends the last line too, and encodes as UTF-8: {"[ORVEXA]", "COM=1"}
// with CRLF gives [ORVEXA]\r\nCOM=1\r\n.
QByteArray lines(const QStringList& l, const char* eol = "\n") {
    return (l.join(QString::fromLatin1(eol)) + QString::fromLatin1(eol)).toUtf8();
}

// The file a first run without settings leaves behind.
const QStringList kDefaultLines = {"[ORVEXA]",
                                   "COM=1",
                                   "Kontor=100",
                                   "SeriNo=0",
                                   "FaturaNo=AB1234",
                                   "T1=25",
                                   "T2=25",
                                   "T3=25",
                                   "T4=25",
                                   "T0=25",
                                   "CokluTarifeAktif=1",
                                   "TarifeYapisi=1",
                                   "DusukAlarm=10",
                                   "TahsilatYeri=ABCD",
                                   "SITE=-",
                                   "Language=1",
                                   "YedekGun=30"};

// The QFile closes and flushes as f leaves scope, before the caller loads the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives an empty array when the path cannot be opened, as for a missing file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Each _data slot fills the table that QtTest runs the same-named test over, one row at a time.
class TestAppSettings : public QObject {
    Q_OBJECT
  private slots:
    void load_data();
    void load();
    void loadThenSave_data();
    void loadThenSave();
    void saveThenLoad_data();
    void saveThenLoad();
    void keepsTheFilesBytes_data();
    void keepsTheFilesBytes();
    void ranges_data();
    void ranges();
    void refusedLinesKept_data();
    void refusedLinesKept();
    void refusedText_data();
    void refusedText();
    void unreadableFileLeftAlone_data();
    void unreadableFileLeftAlone();
    void fileReplacedByUnreadableOne();
    void fileThatCannotBeOpened_data();
    void fileThatCannotBeOpened();
    void readFailedText();
    void unwritablePath_data();
    void unwritablePath();
    void failedWriteKeepsOldFile();
    void settingsPath_data();
    void settingsPath();
    void databaseSite_data();
    void databaseSite();
};

void TestAppSettings::load_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file
    QTest::addColumn<TAppSettings>("expected");

    // A null QByteArray means no file is written, while an empty one writes a zero-byte file; both
    // load as the defaults.
    QTest::newRow("missing file") << QByteArray() << defaults();
    QTest::newRow("empty file") << QByteArray("") << defaults();
    // Keys count only inside the program's section, so COM=5 under [OTHER] is not read.
    QTest::newRow("other section only") << QByteArray("[OTHER]\nCOM=5\n") << defaults();
    // Section and key names match in any case, and the order of keys in the file does not matter.
    QTest::newRow("every key, other case and order")
        << QByteArray(
               "[orvexa]\nlanguage=2\nsite=Ada Sitesi\ntahsilatyeri=XY\ndusukalarm=5\n"
               "TARIFEYAPISI=3\ncoklutarifeaktif=0\nt4=4.5\nt3=3.25\nT2=2\nt1=1\nt0=0.5\n"
               "faturano=ZZ9\nSERINO=12345678\nkontor=250\nCom=7\n")
        << with([](TAppSettings& s) {
               s.Dil = 2;
               s.SiteIsmi = "Ada Sitesi";
               s.Param.TahsilatYeri = "XY";
               s.Param.DusukAlarm = 5;
               s.Param.TekTarife = 3;
               s.Param.CokluTarifeAktif = false;
               s.Param.T4 = 4.5;
               s.Param.T3 = 3.25;
               s.Param.T2 = 2;
               s.Param.T1 = 1;
               s.Param.T0 = 0.5;
               s.Param.FaturaNo = "ZZ9";
               s.Param.SeriNo = 12345678;
               s.Param.Kontor = 250;
               s.PortNum = 7;
           });

    // A value beyond its field is refused, never narrowed; the other keys
    // are read. Refusals come in the order the keys are read.
    QTest::newRow("COM 300, Kontor 70000 refused")
        << QByteArray("[ORVEXA]\nCOM=300\nKontor=70000\nSITE=Ada\n")
        << refusing({{"COM", "300", "1"}, {"Kontor", "70000", "100"}},
                    [](TAppSettings& s) { s.SiteIsmi = "Ada"; });
    // Refusals follow the order in which the loader reads keys, not the file's order: DusukAlarm
    // comes first in the file but last of the three here. Language=2 is still read.
    QTest::newRow("COM 257, alarm -1, structure 256 refused")
        << QByteArray("[ORVEXA]\nDusukAlarm=-1\nCOM=257\nTarifeYapisi=256\nLanguage=2\n")
        << refusing({{"COM", "257", "1"}, {"TarifeYapisi", "256", "1"}, {"DusukAlarm", "-1", "10"}},
                    [](TAppSettings& s) { s.Dil = 2; });
    // -1294967296 as a signed 32-bit number has the bits of the unsigned 3000000000, since
    // 4294967296 − 1294967296 = 3000000000.
    QTest::newRow("SeriNo negative is its unsigned bits")
        << QByteArray("[ORVEXA]\nSeriNo=-1294967296\n")
        << with([](TAppSettings& s) { s.Param.SeriNo = 3000000000u; });
    // 4294967295 is 2^32 − 1, the largest unsigned 32-bit value, and is kept as it is.
    QTest::newRow("SeriNo above 2^31 read as unsigned")
        << QByteArray("[ORVEXA]\nSeriNo=4294967295\n")
        << with([](TAppSettings& s) { s.Param.SeriNo = 4294967295u; });
    // 2^32 does not fit in 32 bits. Kontor -2147483649 is refused too and is listed first, in read
    // order.
    QTest::newRow("SeriNo beyond 32 bits refused")
        << QByteArray("[ORVEXA]\nSeriNo=4294967296\nKontor=-2147483649\n")
        << refusing({{"Kontor", "-2147483649", "100"}, {"SeriNo", "4294967296", "0"}});
    // Blanks around the value are trimmed and a leading + is accepted, so " +12 " gives COM 12;
    // Language -5 lies outside 1 to 3.
    QTest::newRow("signed, blanks")
        << QByteArray("[ORVEXA]\nCOM= +12 \nLanguage=-5\n")
        << refusing({{"Language", "-5", "1"}}, [](TAppSettings& s) { s.PortNum = 12; });
    // An empty number is no value: the default, nothing refused.
    QTest::newRow("not a number refused, empty is the default")
        << QByteArray("[ORVEXA]\nCOM=12abc\nKontor=1 2\nSeriNo=-\nLanguage=\nDusukAlarm=x\n")
        << refusing({{"COM", "12abc", "1"},
                     {"Kontor", "1 2", "100"},
                     {"SeriNo", "-", "0"},
                     {"DusukAlarm", "x", "10"}});

    // Hexadecimal.
    QTest::newRow("hex") << QByteArray("[ORVEXA]\nCOM=0x10\nKontor=0XfFfF\nSeriNo=0xFFFFFFFF\n")
                         << with([](TAppSettings& s) {
                                s.PortNum = 16;
                                s.Param.Kontor = 65535;
                                s.Param.SeriNo = 0xFFFFFFFFu;
                            });
    // Each of these is refused: 0x without digits, a non-hex digit, a hex value past 32 bits, and
    // a negative hex number.
    QTest::newRow("bad hex refused")
        << QByteArray("[ORVEXA]\nCOM=0x\nKontor=0x1G\nSeriNo=0x100000000\nLanguage=-0x2\n")
        << refusing({{"COM", "0x", "1"},
                     {"Kontor", "0x1G", "100"},
                     {"SeriNo", "0x100000000", "0"},
                     {"Language", "-0x2", "1"}});

    // Prices: "." only, whole hundredths from 0 to 655.35.
    QTest::newRow("T0 abc, T2 comma, T4 grouped refused; T1 empty is the default")
        << QByteArray("[ORVEXA]\nT0=abc\nT1=\nT2=12,5\nT4=1,000\n")
        << refusing({{"T0", "abc", "25"}, {"T2", "12,5", "25"}, {"T4", "1,000", "25"}});
    QTest::newRow("T3 12.5") << QByteArray("[ORVEXA]\nT3=12.5\n")
                             << with([](TAppSettings& s) { s.Param.T3 = 12.5; });
    // An exponent is accepted when the result is in range and in whole hundredths: 1.25e2 is 125,
    // 5E-2 is 0.05, and +0.1 is 0.1.
    QTest::newRow("exponent within range")
        << QByteArray("[ORVEXA]\nT1=1.25e2\nT2=5E-2\nT4=+0.1\n") << with([](TAppSettings& s) {
               s.Param.T1 = 125;
               s.Param.T2 = 0.05;
               s.Param.T4 = 0.1;
           });
    // 1e3 is 1000, above 655.35, and a negative price is refused.
    QTest::newRow("exponent beyond, negative refused")
        << QByteArray("[ORVEXA]\nT1=1e3\nT2=-0.75\n")
        << refusing({{"T1", "1e3", "25"}, {"T2", "-0.75", "25"}});
    // Non-finite values, and one that overflows a double, are refused rather than clamped.
    QTest::newRow("inf, nan, overflow refused")
        << QByteArray("[ORVEXA]\nT1=inf\nT2=nan\nT3=1e999\n")
        << refusing({{"T1", "inf", "25"}, {"T2", "nan", "25"}, {"T3", "1e999", "25"}});

    // Days of daily backups: 0 turns them off; what is no day count keeps 30.
    QTest::newRow("YedekGun 0 -> off")
        << QByteArray("[ORVEXA]\nYedekGun=0\n") << with([](TAppSettings& s) { s.YedekGun = 0; });
    // The key is matched in lower case, and the blank before 7 is trimmed.
    QTest::newRow("YedekGun 7") << QByteArray("[ORVEXA]\nyedekgun= 7\n")
                                << with([](TAppSettings& s) { s.YedekGun = 7; });
    QTest::newRow("YedekGun negative refused")
        << QByteArray("[ORVEXA]\nYedekGun=-3\n") << refusing({{"YedekGun", "-3", "30"}});
    QTest::newRow("YedekGun text refused")
        << QByteArray("[ORVEXA]\nYedekGun=otuz\n") << refusing({{"YedekGun", "otuz", "30"}});
    // Empty gives 30 with no refusal, unlike YedekGun=0, which turns backups off.
    QTest::newRow("YedekGun empty -> 30") << QByteArray("[ORVEXA]\nYedekGun=\n") << defaults();

    // Booleans.
    QTest::newRow("Coklu 2 refused") << QByteArray("[ORVEXA]\nCokluTarifeAktif=2\n")
                                     << refusing({{"CokluTarifeAktif", "2", "1"}});
    // 0x0 is the number 0 in hex, so it reads as false.
    QTest::newRow("Coklu 0x0 -> false")
        << QByteArray("[ORVEXA]\nCokluTarifeAktif=0x0\n")
        << with([](TAppSettings& s) { s.Param.CokluTarifeAktif = false; });
    QTest::newRow("Coklu yes refused") << QByteArray("[ORVEXA]\nCokluTarifeAktif=yes\n")
                                       << refusing({{"CokluTarifeAktif", "yes", "1"}});

    // Texts.
    QTest::newRow("FaturaNo, TahsilatYeri too long refused")
        << QByteArray("[ORVEXA]\nFaturaNo=ABCDEFGH\nTahsilatYeri=ABCDEFGH\n")
        << refusing({{"FaturaNo", "ABCDEFGH", "AB1234"}, {"TahsilatYeri", "ABCDEFGH", "ABCD"}});
    // Empty values stay empty rather than taking defaults, and a TahsilatYeri of two blanks is
    // trimmed to empty.
    QTest::newRow("empty texts stay empty")
        << QByteArray("[ORVEXA]\nFaturaNo=\nTahsilatYeri=  \nSITE=\n") << with([](TAppSettings& s) {
               s.Param.FaturaNo = "";
               s.Param.TahsilatYeri = "";
               s.SiteIsmi = "";
           });
    // FaturaNo's Turkish capitals are all in the card's code page, but TahsilatYeri's characters
    // are not; the refusal keeps the value as decoded.
    QTest::newRow("Turkish letters fit the card, others are refused")
        << QByteArray("[ORVEXA]\nFaturaNo=ÇĞİÖŞÜ\nTahsilatYeri=日本\xF0\x9F\x98\x80\n")
        << refusing({{"TahsilatYeri", "日本😀", "ABCD"}},
                    [](TAppSettings& s) { s.Param.FaturaNo = "ÇĞİÖŞÜ"; });
    // 3000 characters exceeds kMaxSiteLength, so the whole value is refused and the default -
    // used, never a leading part of it.
    QTest::newRow("SITE of 3000 characters refused, not cut")
        << QByteArray("[ORVEXA]\nSITE=" + QByteArray(3000, 's') + "\n")
        << refusing({{"SITE", QString(3000, 's'), "-"}});
    // A file in the Turkish code page with CRLF endings gives the same name as the UTF-8 row
    // below.
    QTest::newRow("SITE windows-1254")
        << QByteArray(
               "[ORVEXA]\r\nSITE=G\xFCne\xFE \xDDn\xFE"
               "aat \xC7\xFDnar\r\n")
        << with([](TAppSettings& s) { s.SiteIsmi = "Güneş İnşaat Çınar"; });
    QTest::newRow("SITE utf-8") << QByteArray("[ORVEXA]\nSITE=Güneş İnşaat Çınar\n")
                                << with([](TAppSettings& s) { s.SiteIsmi = "Güneş İnşaat Çınar"; });
    // WriteBom puts a byte-order mark before the first text these encoders convert.
    QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    // A UTF-16 file with a BOM is read: the ; comment line before the section is skipped, CRLF
    // ends lines, and a Turkish FaturaNo is kept.
    QTest::newRow("utf-16 le with BOM, CRLF")
        << QByteArray(le(QString("; Notepad\r\n[ORVEXA]\r\nSITE=Güneş İnşaat Çınar\r\n"
                                 "COM=4\r\nFaturaNo=ĞÜŞ1\r\n")))
        << with([](TAppSettings& s) {
               s.SiteIsmi = "Güneş İnşaat Çınar";
               s.PortNum = 4;
               s.Param.FaturaNo = "ĞÜŞ1";
           });
    // Big-endian UTF-16 with lower-case names; COM=999 is refused while the site name is still
    // read.
    QTest::newRow("utf-16 be with BOM, a refusal")
        << QByteArray(be(QString("[orvexa]\nsite=Şişli\ncom=999\n")))
        << refusing({{"COM", "999", "1"}}, [](TAppSettings& s) { s.SiteIsmi = "Şişli"; });

    // Several sections and keys of the same name: the first wins.
    QTest::newRow("duplicate keys")
        << QByteArray("[ORVEXA]\nCOM=3\ncom=4\n") << with([](TAppSettings& s) { s.PortNum = 3; });
    // A second [ORVEXA] section is not read, so its Kontor=5 leaves the default 100.
    QTest::newRow("duplicate section") << QByteArray("[ORVEXA]\nCOM=3\n[ORVEXA]\nKontor=5\n")
                                       << with([](TAppSettings& s) { s.PortNum = 3; });

    // Junk around the keys, including NUL bytes (kept by the explicit lengths) and 10000-character
    // lines, does not stop COM and Kontor from being read.
    QTest::newRow("garbage, binary, long lines around keys")
        << QByteArray("\x01\xFF\0junk\n", 8) + "[ORVEXA]\n" + QByteArray(10000, '#') + "\nCOM=5\n" +
               QByteArray("\0\0\n", 3) + QByteArray(10000, '=') + "\nKontor=7\n"
        << with([](TAppSettings& s) {
               s.PortNum = 5;
               s.Param.Kontor = 7;
           });
}

void TestAppSettings::load() {
    QFETCH(QByteArray, file);
    QFETCH(TAppSettings, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    if (!file.isNull()) writeFile(path, file);

    TAppSettings s;
    s.Param.TarihSaat = QDateTime::currentDateTime();  // not kept in the file: cleared
    LoadFromIni(s, path);
    // describe is compared first, so a failure prints both records as text; operator== then covers
    // the record as a whole.
    QCOMPARE(describe(s), describe(expected));
    QVERIFY(s == expected);
    if (file.isNull()) QVERIFY(!QFile::exists(path));  // reading creates nothing
}

// Each row loads a file, saves it back and compares the saved bytes; loadThenSave then repeats
// both steps and expects the same bytes again.
void TestAppSettings::loadThenSave_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file
    QTest::addColumn<QByteArray>("expected");

    // With no file, the save writes every key with its default, in the order of kDefaultLines.
    QTest::newRow("first run: defaults in write order") << QByteArray() << lines(kDefaultLines);

    // Lines outside the program's section are copied as they stand. Known keys keep their place
    // and the case of their names (t3, site), and accepted ones lose the blanks around =. Refused
    // ones are left as found: COM=300, CokluTarifeAktif=2, FaturaNo=ABCDEFGH, T0=12,5. Absent keys
    // are appended at the section's end, before its trailing blank line. COM=9 under [Genel] is
    // not the program's COM.
    QTest::newRow("foreign lines kept, keys keep their places")
        << lines({"; ORVEXA settings", "[Genel]", "COM=9", "", "[orvexa]", "t3 = 12.5", "site=Ada",
                  "garbage line", "COM=300", "CokluTarifeAktif=2", "FaturaNo=ABCDEFGH", "T0=12,5",
                  "", "[Son]", "x=y"})
        << lines({"; ORVEXA settings",
                  "[Genel]",
                  "COM=9",
                  "",
                  "[orvexa]",
                  "t3=12.5",
                  "site=Ada",
                  "garbage line",
                  "COM=300",
                  "CokluTarifeAktif=2",
                  "FaturaNo=ABCDEFGH",
                  "T0=12,5",
                  "Kontor=100",
                  "SeriNo=0",
                  "T1=25",
                  "T2=25",
                  "T4=25",
                  "TarifeYapisi=1",
                  "DusukAlarm=10",
                  "TahsilatYeri=ABCD",
                  "Language=1",
                  "YedekGun=30",
                  "",
                  "[Son]",
                  "x=y"});

    // Expected: the default lines with SITE moved to where the file had it, right below the
    // section header.
    QStringList cp1254Out = kDefaultLines;
    cp1254Out.removeAll("SITE=-");
    cp1254Out.insert(1, "SITE=Güneş İnşaat");
    // The save keeps the file's code page and CRLF endings; ToCp1254 encodes the expected text the
    // same way.
    QTest::newRow("windows-1254 with CRLF stays windows-1254 with CRLF")
        << QByteArray(
               "[ORVEXA]\r\nSITE=G\xFCne\xFE \xDDn\xFE"
               "aat\r\n")
        << ToCp1254(QString::fromUtf8(lines(cp1254Out, "\r\n")));

    // kDefaultLines.mid(1, 13) runs from COM through TahsilatYeri; Language and YedekGun follow,
    // since SITE is already in the file.
    QTest::newRow("empty SITE stays empty")
        << lines({"[ORVEXA]", "SITE="})
        << lines(QStringList{"[ORVEXA]", "SITE="} + (kDefaultLines.mid(1, 13) << "Language=1"
                                                                              << "YedekGun=30"));

    // YedekGun=0 and COM=2 keep their places; mid(2, 14) appends Kontor through Language and
    // leaves out the COM and YedekGun already present.
    QTest::newRow("YedekGun 0 stays off where it stands")
        << lines({"[ORVEXA]", "YedekGun=0", "COM=2"})
        << lines(QStringList{"[ORVEXA]", "YedekGun=0", "COM=2"} + kDefaultLines.mid(2, 14));

    // The unsigned 3000000000 is written as the signed -1294967296 in the SeriNo line's place. The
    // missing keys follow in write order: COM, Kontor, then FaturaNo onward.
    QTest::newRow("SeriNo above 2^31 written signed")
        << lines({"[ORVEXA]", "SeriNo=3000000000"})
        << lines(QStringList{"[ORVEXA]", "SeriNo=-1294967296", "COM=1", "Kontor=100"} +
                 kDefaultLines.mid(4));

    // The first COM is the one read, so it is rewritten in decimal as COM=3; the second, never
    // read, stays COM=4.
    QTest::newRow("duplicate key: first rewritten, second left")
        << lines({"[ORVEXA]", "COM=0x3", "COM=4"})
        << lines(QStringList{"[ORVEXA]", "COM=3", "COM=4"} + kDefaultLines.mid(2));
}

void TestAppSettings::loadThenSave() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    if (!file.isNull()) writeFile(path, file);

    TAppSettings s;
    LoadFromIni(s, path);
    SaveToIni(s, path);
    QCOMPARE(readFile(path), expected);

    // A second run changes nothing.
    TAppSettings again;
    LoadFromIni(again, path);
    QCOMPARE(describe(again), describe(s));
    SaveToIni(again, path);
    QCOMPARE(readFile(path), expected);
}

// Each row saves a record into a new file and loads it again; loaded is what that load must give.
void TestAppSettings::saveThenLoad_data() {
    QTest::addColumn<TAppSettings>("saved");
    QTest::addColumn<TAppSettings>("loaded");

    // Every field moves away from its default, several to a range edge: port 255, 65535 units, the
    // top bit of SeriNo, 655.35, and tariff structure 127. FaturaNo holds six characters,
    // including € from the code page. The site name holds ;, [, ] and =, which must come back as
    // text.
    const TAppSettings changed = with([](TAppSettings& s) {
        s.PortNum = 255;
        s.Param.Kontor = 65535;
        s.Param.SeriNo = 0x80000000u;
        s.Param.FaturaNo = "ĞÜ-€12";
        s.Param.T0 = 0.29;
        s.Param.T1 = 12.5;
        s.Param.T2 = 0.01;
        s.Param.T3 = 655.35;
        s.Param.T4 = 0;
        s.Param.CokluTarifeAktif = false;
        s.Param.TekTarife = 127;
        s.Param.DusukAlarm = 255;
        s.Param.TahsilatYeri = "İŞ";
        s.Dil = 3;
        s.SiteIsmi = "Çamlık Evleri; [B] = Blok";
        s.YedekGun = 0;
    });
    QTest::newRow("every field") << changed << changed;
    // The lowest and highest accepted values; the site name is kMaxSiteLength copies of U+015F,
    // one character each.
    QTest::newRow("range edges") << with([](TAppSettings& s) {
        s.PortNum = 1;
        s.Param.Kontor = 0;
        s.Param.SeriNo = 0xFFFFFFFFu;
        s.Param.TekTarife = 0;
        s.Param.DusukAlarm = 0;
        s.Param.T0 = 0;
        s.SiteIsmi = QString(kMaxSiteLength, QChar(0x015F));
    }) << with([](TAppSettings& s) {
        s.PortNum = 1;
        s.Param.Kontor = 0;
        s.Param.SeriNo = 0xFFFFFFFFu;
        s.Param.TekTarife = 0;
        s.Param.DusukAlarm = 0;
        s.Param.T0 = 0;
        s.SiteIsmi = QString(kMaxSiteLength, QChar(0x015F));
    });
    // Empty texts come back empty, not as the defaults.
    QTest::newRow("empty texts") << with([](TAppSettings& s) {
        s.Param.FaturaNo.clear();
        s.Param.TahsilatYeri.clear();
        s.SiteIsmi.clear();
    }) << with([](TAppSettings& s) {
        s.Param.FaturaNo.clear();
        s.Param.TahsilatYeri.clear();
        s.SiteIsmi.clear();
    });
    // What the record holds beyond a key's range is written as it is, and
    // refused when it is read again: nothing is cut or rounded on the way.
    QTest::newRow("values beyond their keys are written as they are")
        << with([](TAppSettings& s) {
               s.Param.FaturaNo = "ABCDEFGH";
               s.Param.TahsilatYeri = "€日本語";
               s.Param.T0 = 0.1 + 0.2;
               s.Param.T3 = 700;
               s.Param.TekTarife = 200;
               s.SiteIsmi = QString(kMaxSiteLength + 1, 'x');
           })
        << refusing({{"FaturaNo", "ABCDEFGH", "AB1234"},
                     {"T0", "0.30000000000000004", "25"},
                     {"T3", "700", "25"},
                     {"TarifeYapisi", "200", "1"},
                     {"TahsilatYeri", "€日本語", "ABCD"},
                     {"SITE", QString(kMaxSiteLength + 1, 'x'), "-"}});
    // Each line break becomes one space, a CR LF pair counting as one. The saved name therefore
    // stays on one line, and neither COM=9 nor [X] becomes a key or a section.
    QTest::newRow("line break in site name stays on its line")
        << with([](TAppSettings& s) { s.SiteIsmi = "A\nCOM=9\r\n[X]"; })
        << with([](TAppSettings& s) { s.SiteIsmi = "A COM=9 [X]"; });
}

void TestAppSettings::saveThenLoad() {
    QFETCH(TAppSettings, saved);
    QFETCH(TAppSettings, loaded);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    SaveToIni(saved, path);
    TAppSettings s;
    LoadFromIni(s, path);
    QCOMPARE(describe(s), describe(loaded));
    QVERIFY(s == loaded);
}

namespace {
// A site's settings file as its own tools leave it: comments and sections of
// theirs around the program's section, Turkish letters everywhere.
QStringList siteFile(const QString& site) {
    // The program's default lines with SITE set, between a comment, a [Yazıcı] section with blanks
    // around = and at line end, and a [Son] section, all holding characters outside ASCII.
    QStringList l = {"; ORVEXA ayarları — şube: Üsküdar", "[Yazıcı]", "Ad = Büro Yazıcısı  ", ""};
    for (const QString& line : kDefaultLines)
        l << (line.startsWith("SITE=") ? "SITE=" + site : line);
    l << ""
      << "[Son]"
      << "Not=çalışıyor; ĞÜŞİÖÇ ğüşıöç";
    return l;
}

// The encodings a site's file may come in; UTF-8 with BOM differs from UTF-8 only by its three
// leading bytes.
enum class Encoding { Cp1254, Utf8, Utf8Bom, Utf16LE, Utf16BE };

// Joins and ends lines with eol as lines() does, then encodes; both UTF-16 forms begin with a BOM.
QByteArray encoded(const QStringList& l, Encoding e, const char* eol) {
    const QString text = l.join(QString::fromLatin1(eol)) + QString::fromLatin1(eol);
    switch (e) {
        case Encoding::Cp1254:
            return ToCp1254(text);
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + text.toUtf8();
        case Encoding::Utf16LE:
            return QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text);
        case Encoding::Utf16BE:
            return QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom)(text);
    }
    // Reached only for a value outside the enum.
    return {};
}
}  // namespace

// A run that changes nothing leaves the file's bytes as they were; a run that
// changes the site name changes that line only, in the file's own encoding.
void TestAppSettings::keepsTheFilesBytes_data() {
    // Five encodings, two line endings and two cases make 20 rows; the two code-page rows below
    // bring the total to 22.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("site");  // the site name the run leaves
    QTest::addColumn<QByteArray>("expected");

    const QString old = "Güneş Sitesi";
    const QString changed = "Çınar Evleri İş Merkezi";
    for (const auto& [name, e] :
         {std::pair{"windows-1254", Encoding::Cp1254}, std::pair{"utf-8", Encoding::Utf8},
          std::pair{"utf-8 with BOM", Encoding::Utf8Bom},
          std::pair{"utf-16 le with BOM", Encoding::Utf16LE},
          std::pair{"utf-16 be with BOM", Encoding::Utf16BE}}) {
        for (const char* eol : {"\r\n", "\n"}) {
            // The row name gives the encoding and the line ending, for example utf-8 with BOM, LF.
            const QByteArray tag = QByteArray(name) + (eol[0] == '\r' ? ", CRLF" : ", LF");
            QTest::newRow(tag + ", nothing changed")
                << encoded(siteFile(old), e, eol) << old << encoded(siteFile(old), e, eol);
            QTest::newRow(tag + ", site name changed")
                << encoded(siteFile(old), e, eol) << changed << encoded(siteFile(changed), e, eol);
        }
    }
    // The code page has no "ā": the whole file goes UTF-8 rather than lose it.
    QTest::newRow("windows-1254, site name outside the code page")
        << encoded(siteFile(old), Encoding::Cp1254, "\r\n") << "Āqua Rezidans"
        << encoded(siteFile("Āqua Rezidans"), Encoding::Utf8, "\r\n");
    // € is in windows-1254, so the file keeps its code page.
    QTest::newRow("windows-1254, euro sign is in the code page")
        << encoded(siteFile(old), Encoding::Cp1254, "\r\n") << "€ Blok"
        << encoded(siteFile("€ Blok"), Encoding::Cp1254, "\r\n");
}

// Loads the file and checks that the old name was read, then sets the row's name, saves and
// compares bytes. Loading again shows the name survives in whatever encoding was written.
void TestAppSettings::keepsTheFilesBytes() {
    QFETCH(QByteArray, file);
    QFETCH(QString, site);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    writeFile(path, file);
    TAppSettings s;
    LoadFromIni(s, path);
    QCOMPARE(s.SiteIsmi, QString("Güneş Sitesi"));
    s.SiteIsmi = site;
    SaveToIni(s, path);
    QCOMPARE(readFile(path), expected);
    TAppSettings again;
    LoadFromIni(again, path);
    QCOMPARE(again.SiteIsmi, site);
}

namespace {
// A key's field as text: numbers in decimal (prices in their shortest exact
// form), the on-off flag as 0 or 1, texts as they are.
QString fieldText(const TAppSettings& s, const QString& key) {
    // Prices use the shortest form that reads back to the same double, such as 12.5 or 0.29. An
    // unknown key gives <no such key>, which no row expects, so a misspelt key fails the
    // comparison.
    const TRFIDPARAM& p = s.Param;
    const auto price = [](double d) {
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    };
    if (key == "COM") return QString::number(s.PortNum);
    if (key == "Kontor") return QString::number(p.Kontor);
    if (key == "SeriNo") return QString::number(p.SeriNo);
    if (key == "FaturaNo") return p.FaturaNo;
    if (key == "T0") return price(p.T0);
    if (key == "T1") return price(p.T1);
    if (key == "T2") return price(p.T2);
    if (key == "T3") return price(p.T3);
    if (key == "T4") return price(p.T4);
    if (key == "CokluTarifeAktif") return QString::number(int(p.CokluTarifeAktif));
    if (key == "TarifeYapisi") return QString::number(p.TekTarife);
    if (key == "DusukAlarm") return QString::number(p.DusukAlarm);
    if (key == "TahsilatYeri") return p.TahsilatYeri;
    if (key == "Language") return QString::number(s.Dil);
    if (key == "SITE") return s.SiteIsmi;
    if (key == "YedekGun") return QString::number(s.YedekGun);
    return "<no such key>";
}

// Decodes the saved file as UTF-8 and splits it on LF or CRLF; ranges writes its files in UTF-8.
QStringList fileLines(const QString& path) {
    return QString::fromUtf8(readFile(path)).split(QRegularExpression("\r?\n"));
}
}  // namespace

// Each key at the edges of what its field holds: a value inside is read
// (and written back in the program's form), one outside is refused, its
// field takes the default, and its line stays as it was.
void TestAppSettings::ranges_data() {
    // Columns: the key, the value written under it, whether the load refuses it, the field's text
    // expected afterwards, and the key's line expected after a save.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("field");  // accepted: the field; refused: the default
    QTest::addColumn<QString>("line");   // the key's line after a save

    // Adds a row for an accepted value. written is the program's form of the value and defaults to
    // the value itself, so COM=0x10 is saved as COM=16. Row names cut long values to 12 characters
    // plus ...
    const auto ok = [](const QString& key, const QString& value, const QString& field,
                       const QString& written = QString()) {
        const QString tag = key + " " + (value.size() > 12 ? value.left(12) + "..." : value);
        QTest::newRow(tag.toUtf8())
            << key << value << false << field << key + "=" + (written.isNull() ? value : written);
    };
    // Adds a row for a refused value: the field takes the default's text, and the line is saved
    // unchanged.
    const auto no = [](const QString& key, const QString& value) {
        const QString tag =
            key + " " + (value.size() > 12 ? value.left(12) + "..." : value) + " refused";
        QTest::newRow(tag.toUtf8())
            << key << value << true << fieldText(defaults(), key) << key + "=" + value;
    };

    // COM accepts 1 to 255, and 0x100 is 256. An empty value gives the default 1, and the save
    // writes COM=1.
    ok("COM", "1", "1");
    ok("COM", "255", "255");
    no("COM", "0");
    no("COM", "256");
    no("COM", "999");
    no("COM", "-1");
    ok("COM", "0x10", "16", "16");
    ok("COM", "0XfF", "255", "255");
    no("COM", "0x100");
    no("COM", "COM3");
    no("COM", "3.0");
    ok("COM", "", "1", "1");

    // Kontor fits 16 unsigned bits, from 0 to 65535 with 0xFFFF included; 1e3 is refused even
    // though 1000 would fit.
    ok("Kontor", "0", "0");
    ok("Kontor", "65535", "65535");
    no("Kontor", "65536");
    no("Kontor", "-1");
    ok("Kontor", "0xFFFF", "65535", "65535");
    no("Kontor", "0x10000");
    no("Kontor", "1e3");
    ok("Kontor", "", "100", "100");

    // Written as a signed 32-bit number, read back to the same bits.
    ok("SeriNo", "12345678", "12345678");
    // The record holds the unsigned value, and the line holds the signed one with the same bits:
    // 4294967295 is written as -1, and -2147483648 reads as 2147483648.
    ok("SeriNo", "4294967295", "4294967295", "-1");
    ok("SeriNo", "-1", "4294967295", "-1");
    ok("SeriNo", "-2147483648", "2147483648", "-2147483648");
    ok("SeriNo", "0xFFFFFFFF", "4294967295", "-1");
    // One past either end of 32 bits is refused.
    no("SeriNo", "4294967296");
    no("SeriNo", "-2147483649");

    // FaturaNo takes at most 6 characters, each in windows-1254. ā and CJK characters are not in
    // it, and 7 characters are too many.
    ok("FaturaNo", "ABCDEF", "ABCDEF");
    no("FaturaNo", "ABCDEFG");
    ok("FaturaNo", "ÇĞİÖŞÜ", "ÇĞİÖŞÜ");
    ok("FaturaNo", "€‰ŠŒŸ", "€‰ŠŒŸ");  // the code page's own letters above 0x7F
    no("FaturaNo", "ĞÜā");
    no("FaturaNo", "日本");
    ok("FaturaNo", "", "");

    // Prices: whole hundredths, 0 to 655.35.
    ok("T0", "0", "0");
    // 655.36 lies past the top, and 12.345 and 0.001 are not whole hundredths. Trailing zeros are
    // accepted and dropped on save, so 12.50 is written as 12.5.
    ok("T0", "655.35", "655.35");
    no("T0", "655.36");
    ok("T0", "0.29", "0.29");
    ok("T0", "12.50", "12.5", "12.5");
    ok("T0", "12.3400", "12.34", "12.34");
    no("T0", "12.345");
    no("T0", "0.001");
    no("T0", "-0.01");
    no("T0", "12,5");
    // Exponents are read when the result fits: 6.5535E2 is 655.35, while 6.5536e2 is 655.36 and
    // refused. A leading . is accepted; hex and a second . are not.
    ok("T0", "1e2", "100", "100");
    ok("T0", "6.5535E2", "655.35", "655.35");
    no("T0", "6.5536e2");
    ok("T0", ".5", "0.5", "0.5");
    no("T0", "inf");
    no("T0", "0x10");
    no("T0", "1.2.3");
    // Empty gives the default 25; T4 has the same range as T0.
    ok("T0", "", "25", "25");
    ok("T4", "655.35", "655.35");
    no("T4", "1000");

    // Only the values 0 and 1, in decimal or hex, are accepted; true is refused.
    ok("CokluTarifeAktif", "0", "0");
    ok("CokluTarifeAktif", "1", "1");
    ok("CokluTarifeAktif", "0x1", "1", "1");
    no("CokluTarifeAktif", "2");
    no("CokluTarifeAktif", "-1");
    no("CokluTarifeAktif", "true");

    // The card keeps seven bits of the tariff structure.
    ok("TarifeYapisi", "0", "0");
    ok("TarifeYapisi", "127", "127");
    ok("TarifeYapisi", "0x7F", "127", "127");
    no("TarifeYapisi", "128");
    no("TarifeYapisi", "255");

    // DusukAlarm is one unsigned byte, from 0 to 255.
    ok("DusukAlarm", "0", "0");
    ok("DusukAlarm", "255", "255");
    ok("DusukAlarm", "0xFF", "255", "255");
    no("DusukAlarm", "256");
    no("DusukAlarm", "-1");

    // TahsilatYeri takes at most 4 characters, Turkish letters allowed.
    ok("TahsilatYeri", "ABCD", "ABCD");
    ok("TahsilatYeri", "İŞ", "İŞ");
    no("TahsilatYeri", "ABCDE");
    no("TahsilatYeri", "日本");
    ok("TahsilatYeri", "", "");

    // Language runs from 1 to 3; hex is read and written back in decimal.
    ok("Language", "1", "1");
    ok("Language", "3", "3");
    ok("Language", "0x2", "2", "2");
    no("Language", "0");
    no("Language", "4");
    no("Language", "-5");

    // SITE holds at most kMaxSiteLength characters, and one more is refused.
    ok("SITE", QString(kMaxSiteLength, 's'), QString(kMaxSiteLength, 's'));
    no("SITE", QString(kMaxSiteLength + 1, 's'));
    // Characters, not UTF-16 units: one beyond 16 bits counts once.
    QString faces;
    // Each 😀 is two UTF-16 units, so this string is twice kMaxSiteLength units long and is still
    // accepted.
    for (int i = 0; i < kMaxSiteLength; ++i) faces += "😀";
    ok("SITE", faces, faces);
    ok("SITE", "", "");

    // YedekGun is a non-negative signed 32-bit int, up to 2147483647; 0x1E is 30.
    ok("YedekGun", "0", "0");
    ok("YedekGun", "2147483647", "2147483647");
    ok("YedekGun", "0x1E", "30", "30");
    no("YedekGun", "2147483648");
    no("YedekGun", "-1");
}

void TestAppSettings::ranges() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    QFETCH(QString, field);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    writeFile(path, ("[ORVEXA]\n" + key + "=" + value + "\n").toUtf8());

    // Runs twice: the second load reads the file the first save wrote. An accepted value must read
    // back from its written form, and a refused line must stay refused and in place.
    for (int run = 0; run < 2; ++run) {
        TAppSettings s;
        LoadFromIni(s, path);
        QCOMPARE(fieldText(s, key), field);
        const QList<TSettingRefusal> expected =
            refused ? QList<TSettingRefusal>{{key, value, fieldText(defaults(), key)}}
                    : QList<TSettingRefusal>{};
        QCOMPARE(refusals(s), refusals(refusing(expected)));
        QVERIFY(s.Refused == expected);
        SaveToIni(s, path);
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.value(1), line);  // in its place, right under the section
        // The key occurs exactly once, so no default line is appended for a refused key.
        QCOMPARE(lines.filter(QRegularExpression("^" + key + "=")).size(), 1);
    }
}

namespace {
// A site's file with every key: the refused ones as a site's tool left them,
// the others in the program's own form, so that a run that changes nothing
// leaves every byte.
QByteArray refusedFixture() {
    return ToCp1254(
        "; Site ayarları — değiştirmeyin\r\n"
        "[ORVEXA]\r\n"
        "  com = 999   ; eski port\r\n"
        "Kontor=100\r\n"
        "SeriNo=0\r\n"
        "FaturaNo=AB1234\r\n"
        "T1=25\r\nT2=25\r\nT3=25\r\nT4=25\r\n"
        "T0=12,50\r\n"
        "CokluTarifeAktif=1\r\n"
        "TarifeYapisi=1\r\n"
        "DusukAlarm=10\r\n"
        "TahsilatYeri=ABCD\r\n"
        "SITE=" +
        QString(3000, QChar(0x015F)) +
        "\r\n"
        "Language=\"7\"\r\n"
        "YedekGun=30\r\n"
        "[Yazıcı]\r\nAd=Büro\r\n");
}

// Decodes the fixture, replaces one line's text and encodes again, so the expected file differs
// from the fixture in that line alone.
QByteArray fixtureWith(const QString& from, const QString& to) {
    return ToCp1254(FromCp1254(refusedFixture()).replace(from, to));
}
}  // namespace

// A refused key's line is written only when its setting changed in the run.
void TestAppSettings::refusedLinesKept_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("expected");
    // Changing nothing saves the fixture byte for byte, refused lines included.
    QTest::newRow("nothing changed: every byte kept") << Change() << refusedFixture();
    // Setting a refused key to the very default its refusal gave counts as no change, so the three
    // refused lines stay as found.
    QTest::newRow("a form stores the default it was given") << Change([](TAppSettings& s) {
        s.Param.T0 = 25;
        s.PortNum = 1;
        s.SiteIsmi = "-";
    }) << refusedFixture();
    // Kontor was accepted, and its new value rewrites just its line.
    QTest::newRow("another key changed: only its line")
        << Change([](TAppSettings& s) { s.Param.Kontor = 250; })
        << fixtureWith("Kontor=100", "Kontor=250");
    // A value different from the default given rewrites the refused T0 line in the program's form.
    QTest::newRow("a price stored by the loading form")
        << Change([](TAppSettings& s) { s.Param.T0 = 12.5; }) << fixtureWith("T0=12,50", "T0=12.5");
    // Chose marks COM as set in this run. The line keeps its name's case but loses the blanks and
    // the trailing ; text.
    QTest::newRow("a port chosen") << Change([](TAppSettings& s) {
        s.PortNum = 5;
        s.Chose("COM");
    }) << fixtureWith("  com = 999   ; eski port", "com=5");
    // Chose rewrites the line even when the chosen value equals the default 1 that the refusal
    // gave; without Chose, that value leaves the line alone, as an earlier row shows.
    QTest::newRow("the default port chosen") << Change([](TAppSettings& s) { s.Chose("COM"); })
                                             << fixtureWith("  com = 999   ; eski port", "com=1");
    // The quoted 7 is replaced by the chosen 2.
    QTest::newRow("a language chosen") << Change([](TAppSettings& s) {
        s.Dil = 2;
        s.Chose("Language");
    }) << fixtureWith("Language=\"7\"", "Language=2");
    // A new site name differs from the default -, so the 3000-character line is replaced.
    QTest::newRow("the site name changed")
        << Change([](TAppSettings& s) { s.SiteIsmi = "Çınar Evleri"; })
        << fixtureWith("SITE=" + QString(3000, QChar(0x015F)), "SITE=Çınar Evleri");
}

void TestAppSettings::refusedLinesKept() {
    QFETCH(Change, change);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    writeFile(path, refusedFixture());
    TAppSettings s;
    LoadFromIni(s, path);
    // The loader drops the blank before 999 but keeps ; eski port as part of the value, and it
    // finds Language's 7 without its quotes.
    QCOMPARE(refusals(s), refusals(refusing({{"COM", "999   ; eski port", "1"},
                                             {"T0", "12,50", "25"},
                                             {"Language", "7", "1"},
                                             {"SITE", QString(3000, QChar(0x015F)), "-"}})));
    if (change) change(s);
    SaveToIni(s, path);
    QCOMPARE(readFile(path), expected);
}

// One message: the file, then each refused key with the value found, what the
// key allows and the default used, in the language asked for.
void TestAppSettings::refusedText_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("expected");  // %1: the file's path

    // \x01 is ended by a separate literal, because written together, C, D, E and F would be read
    // as further hex digits of the escape.
    const QByteArray several =
        "[ORVEXA]\nLanguage=7\nCOM=999\nT0=12,5\nSITE=" + QByteArray(3000, 's') +
        "\nFaturaNo=A\tB\x01" + "CDEFG\n";
    // A long value is quoted by its first 60 characters and an ellipsis, followed by its full
    // length.
    const QString longSite = "\"" + QString(60, 's') + "…\"";
    // With language 1, the refusals are listed in read order, not the file's order, and the tab
    // and U+0001 are shown as Unicode control pictures.
    QTest::newRow("English")
        << several << 1
        << "Some values in the settings file %1 cannot be used. Each was refused and its default "
           "is used in this run; the file keeps those lines as they are unless the setting is "
           "changed in the program.\n"
           "COM = \"999\": allowed is a port number from 1 to 255 (COM1 to COM255); the default 1 "
           "is used.\n"
           "FaturaNo = \"A␉B␁CDEFG\": allowed is a text of at most 6 characters, each one of the "
           "card's Turkish code page (Windows-1254); the default \"AB1234\" is used.\n"
           "T0 = \"12,5\": allowed is a price from 0 to 655.35 with at most two decimals after a "
           "\".\"; the default 25 is used.\n"
           "Language = \"7\": allowed is a whole number from 1 to 3; the default 1 is used.\n"
           "SITE = " +
               longSite +
               " (3000 characters, shortened here): allowed is a text of at most 2047 "
               "characters; the default \"-\" is used.";
    // Language 2 gives the same message in Turkish.
    QTest::newRow("Turkish")
        << several << 2
        << "%1 ayar dosyasındaki bazı değerler kullanılamıyor. Her biri reddedildi ve bu "
           "çalışmada yerine varsayılanı kullanılıyor; ayar programda değiştirilmedikçe "
           "dosyadaki o satırlar olduğu gibi kalır.\n"
           "COM = \"999\": izin verilen 1 ile 255 arasında bir port numarası (COM1 - COM255); "
           "varsayılan 1 kullanılıyor.\n"
           "FaturaNo = \"A␉B␁CDEFG\": izin verilen her karakteri kartın Türkçe kod sayfasında "
           "(Windows-1254) bulunan, en çok 6 karakterlik bir metin; varsayılan \"AB1234\" "
           "kullanılıyor.\n"
           "T0 = \"12,5\": izin verilen 0 ile 655.35 arasında, \".\" ardından en çok iki ondalık "
           "basamaklı bir fiyat; varsayılan 25 kullanılıyor.\n"
           "Language = \"7\": izin verilen 1 ile 3 arasında bir tam sayı; varsayılan 1 "
           "kullanılıyor.\n"
           "SITE = " +
               longSite +
               " (3000 karakter, burada kısaltıldı): izin verilen en çok 2047 karakterlik bir "
               "metin; varsayılan \"-\" kullanılıyor.";
    // Language 3 gives the English text.
    QTest::newRow("the third column is English")
        << QByteArray("[ORVEXA]\nDusukAlarm=300\n") << 3
        << "Some values in the settings file %1 cannot be used. Each was refused and its default "
           "is used in this run; the file keeps those lines as they are unless the setting is "
           "changed in the program.\n"
           "DusukAlarm = \"300\": allowed is a whole number from 0 to 255; the default 10 is used.";
    // Nothing refused, or no file at all, gives a null QString.
    QTest::newRow("nothing refused") << QByteArray("[ORVEXA]\nCOM=3\nT0=\n") << 1 << QString();
    QTest::newRow("no file") << QByteArray() << 2 << QString();

    // %1 is the path and %2 the reason. The two-argument arg below replaces %1 with %1 itself, so
    // only %2 is filled and refusedText later fills the path.
    const QString unreadable =
        "The settings file %1 cannot be read: %2. The program runs on its default settings and "
        "leaves the file as it is: it does not write the file when it closes, so settings "
        "changed in this run are not kept. Save the file as UTF-8, or as UTF-16 with a "
        "byte-order mark, to use it again.";
    const QString text = "[ORVEXA]\r\nCOM=3\r\n";
    // UTF-32 with a BOM is not read.
    QTest::newRow("utf-32") << QByteArray(QStringEncoder(QStringEncoder::Utf32LE,
                                                         QStringEncoder::Flag::WriteBom)(text))
                            << 1 << unreadable.arg("%1", "it is written in UTF-32");
    // Without a BOM, the reason names both UTF-16 and UTF-32.
    QTest::newRow("utf-16 without BOM")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16BE)(text)) << 1
        << unreadable.arg("%1", "it is written in UTF-16 or UTF-32 without a byte-order mark");
    // The extra byte leaves an odd byte count, so the bytes after the BOM are not whole UTF-16
    // units.
    QTest::newRow("broken utf-16")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text))
               .append('\n')
        << 1
        << unreadable.arg("%1",
                          "it begins with the byte-order mark of UTF-16, but its bytes are not "
                          "valid UTF-16");
    QTest::newRow("utf-16 without BOM, Turkish")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text)) << 2
        << "%1 ayar dosyası okunamıyor: dosya bayt sırası işareti olmadan UTF-16 ya da UTF-32 ile "
           "yazılmış. Program varsayılan ayarlarla çalışıyor ve dosyaya dokunmuyor: kapanırken "
           "dosyayı yazmıyor, bu yüzden bu çalışmada değiştirilen ayarlar saklanmıyor. Dosyayı "
           "yeniden kullanmak için UTF-8 ya da bayt sırası işaretli UTF-16 olarak kaydedin.";
}

void TestAppSettings::refusedText() {
    QFETCH(QByteArray, file);
    QFETCH(int, language);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    if (!file.isNull()) writeFile(path, file);
    TAppSettings s;
    LoadFromIni(s, path);
    // expected.arg(path) fills %1, and a null expected stays null.
    QCOMPARE(SettingsRefusedText(s, path, language),
             expected.isNull() ? QString() : expected.arg(path));
}

// A file that cannot be read faithfully gives the defaults and keeps every
// byte, whatever the run changed.
void TestAppSettings::unreadableFileLeftAlone_data() {
    // Each file below has a UTF-32 byte-order mark, no mark at all, or a cut UTF-16 body; why is
    // the reason the load must record.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<IniFile::Unreadable>("why");
    const QString text = "; Notepad\r\n[ORVEXA]\r\nCOM=3\r\nSITE=Güneş\r\nLanguage=2\r\n";
    using U = IniFile::Unreadable;
    QTest::newRow("utf-32 le with BOM")
        << QByteArray(QStringEncoder(QStringEncoder::Utf32LE, QStringEncoder::Flag::WriteBom)(text))
        << U::Utf32;
    QTest::newRow("utf-32 be with BOM")
        << QByteArray(QStringEncoder(QStringEncoder::Utf32BE, QStringEncoder::Flag::WriteBom)(text))
        << U::Utf32;
    QTest::newRow("utf-16 le without BOM")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text)) << U::Utf16WithoutBom;
    QTest::newRow("utf-16 be without BOM")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16BE)(text)) << U::Utf16WithoutBom;
    // chopped(1) drops the last byte, leaving half a code unit at the end.
    QTest::newRow("utf-16 with BOM, cut in the middle of a character")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text))
               .chopped(1)
        << U::BrokenUtf16;
}

void TestAppSettings::unreadableFileLeftAlone() {
    QFETCH(QByteArray, file);
    QFETCH(IniFile::Unreadable, why);
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    writeFile(path, file);
    TAppSettings s;
    LoadFromIni(s, path);
    // The whole record is the defaults, so even COM=3 and Language=2 from the file are not taken.
    TAppSettings expected = defaults();
    expected.FileUnreadable = why;
    QCOMPARE(describe(s), describe(expected));
    QVERIFY(s == expected);

    // A changed port, a chosen COM and a new site name must still write nothing: the bytes stay,
    // and no other file appears beside the settings file.
    s.PortNum = 7;
    s.SiteIsmi = "Yeni Site";
    s.Chose("COM");
    SaveToIni(s, path);
    QCOMPARE(readFile(path), file);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"orvexa.ini"});
}

// A file that was read, then replaced during the run by one that cannot be
// written back faithfully, is not written: the save fails and says so.
void TestAppSettings::fileReplacedByUnreadableOne() {
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    writeFile(path, "[ORVEXA]\nCOM=3\n");
    TAppSettings s;
    LoadFromIni(s, path);
    // UTF-32 with a BOM, written after the load.
    const QByteArray wide = QStringEncoder(QStringEncoder::Utf32LE,
                                           QStringEncoder::Flag::WriteBom)(u"[ORVEXA]\nCOM=4\n");
    writeFile(path, wide);
    // SaveToIni must throw SettingsError, and the replacement's bytes stay as they are.
    QVERIFY_THROWS_EXCEPTION(SettingsError, SaveToIni(s, path));
    QCOMPARE(readFile(path), wide);
}

// A settings file that is there but cannot be read (a folder or a pipe in
// its place, no right to read it) is not taken for an empty one: the defaults
// are used, one message says why in the language asked for, and closing
// writes nothing there.
void TestAppSettings::fileThatCannotBeOpened_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<IniFile::Unreadable>("why");
    QTest::addColumn<QString>("english");  // the reason, as the message gives it
    QTest::addColumn<QString>("turkish");
    using U = IniFile::Unreadable;
    // Three things stand in the file's place across the rows: a folder, a named pipe, and a file
    // this user cannot read.
    QTest::newRow("a folder in its place")
        << "folder" << U::Folder << "a folder stands where the file should be"
        << "dosyanın yerinde bir klasör var";
    QTest::newRow("a pipe in its place")
        << "pipe" << U::NotAFile << "what stands there is no ordinary file (a device or a pipe)"
        << "orada sıradan bir dosya değil, bir aygıt ya da boru var";
    QTest::newRow("no right to read it")
        << "no access" << U::NoAccess << "this user may not read it"
        << "bu kullanıcının onu okuma izni yok";
}

void TestAppSettings::fileThatCannotBeOpened() {
    QFETCH(QString, what);
    QFETCH(IniFile::Unreadable, why);
    QFETCH(QString, english);
    QFETCH(QString, turkish);
    // Root can read a file whatever its mode bits, so this row would test no refusal.
    if (what == "no access" && geteuid() == 0) QSKIP("root reads whatever the permissions say");
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    const QByteArray file = "[ORVEXA]\nCOM=3\nLanguage=2\n";
    // The folder gets a file inside, which is checked after the save to be untouched.
    if (what == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("orvexa.ini"));
        writeFile(path + "/inside.txt", file);
    }
    // mkfifo makes a named pipe that only the owner may read and write; 0 means it was made.
    if (what == "pipe") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (what == "no access") {
        writeFile(path, file);
        // Only the owner's write bit is left, so the owner cannot read the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    TAppSettings s;
    LoadFromIni(s, path);
    TAppSettings expected = defaults();
    expected.FileUnreadable = why;
    QCOMPARE(describe(s), describe(expected));
    QVERIFY(s == expected);

    // Unlike the encoding messages, this one advises making the path a file this user can read and
    // write.
    const QString message =
        "The settings file %1 cannot be read: %2. The program runs on its default settings and "
        "leaves the file as it is: it does not write the file when it closes, so settings "
        "changed in this run are not kept. Ask the site's administrator to make it a file that "
        "this user can read and write, then start the program again.";
    QCOMPARE(SettingsRefusedText(s, path, 1), message.arg(path, english));
    QCOMPARE(SettingsRefusedText(s, path, 2),
             QString("%1 ayar dosyası okunamıyor: %2. Program varsayılan ayarlarla çalışıyor ve "
                     "dosyaya dokunmuyor: kapanırken dosyayı yazmıyor, bu yüzden bu çalışmada "
                     "değiştirilen ayarlar saklanmıyor. Site yöneticisinden onu bu kullanıcının "
                     "okuyup yazabileceği bir dosya yapmasını isteyin, sonra programı yeniden "
                     "başlatın.")
                 .arg(path, turkish));

    // A change and a chosen key still write nothing to the path.
    s.PortNum = 7;
    s.Chose("COM");
    SaveToIni(s, path);
    const QFileInfo after(path);
    if (what == "folder") {
        QVERIFY(after.isDir());
        QCOMPARE(QDir(path).entryList(QDir::Files), QStringList{"inside.txt"});
        QCOMPARE(readFile(path + "/inside.txt"), file);
    }
    if (what == "pipe") QVERIFY(!after.isFile() && !after.isDir() && after.exists());
    if (what == "no access") {
        // Read permission is given back so the bytes can be compared.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(path), file);
    }
    // Nothing other than orvexa.ini, whether file, folder or system entry, was created beside it.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"orvexa.ini"});
}

// A read that fails gives the system's words in the message.
void TestAppSettings::readFailedText() {
    // Set by hand rather than by a read that fails: the Turkish reason for a failed read must come
    // first, followed by the system's text in parentheses.
    TAppSettings s = defaults();
    s.FileUnreadable = IniFile::Unreadable::ReadFailed;
    s.FileReadError = "Input/output error";
    const QString text = SettingsRefusedText(s, "/site/orvexa.ini", 2);
    QVERIFY2(text.startsWith("/site/orvexa.ini ayar dosyası okunamıyor: okunması başarısız oldu "
                             "(Input/output error). Program varsayılan ayarlarla çalışıyor"),
             qPrintable(text));
}

// A path whose folder does not exist, and a path that is itself a folder.
void TestAppSettings::unwritablePath_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "no/such/folder/orvexa.ini";
    QTest::newRow("a folder") << "folder.ini";
}

void TestAppSettings::unwritablePath() {
    QFETCH(QString, relative);
    QTemporaryDir dir;
    // Made in both rows, though only the folder.ini row saves to it.
    QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
    const QString path = dir.filePath(relative);
    // A save that returns without throwing fails the row; the error must carry both the message
    // and the path.
    try {
        SaveToIni(defaults(), path);
        QFAIL("no error");
    } catch (const SettingsError& e) {
        QCOMPARE(QString::fromStdString(e.what()), "Unable to write to " + path);
        QCOMPARE(e.path(), path);
    }
}

// A write that fails half-way (here the file size limit of the process,
// as on a full disk) leaves the old file as it was.
void TestAppSettings::failedWriteKeepsOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    // The old file is 68 bytes, well under the limit set below; the new text, with its
    // 400-character site name, is over 256 bytes, so only the save runs out.
    const QByteArray old = "[ORVEXA]\nCOM=3\nSITE=Eski\n; " + QByteArray(40, '-') + "\n";
    writeFile(path, old);

    TAppSettings s = defaults();
    s.SiteIsmi = QString(400, 'y');
    // With SIGXFSZ ignored, a write past the size limit returns an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, to 256 bytes.
    small.rlim_cur = 256;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    try {
        SaveToIni(s, path);
    } catch (const SettingsError& e) {
        error = QString::fromStdString(e.what());
    }
    // Restored before the comparisons, so a failed check returns with the limit already lifted and
    // later tests are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(error, "Unable to write to " + path);
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"orvexa.ini"});  // no leftovers
}

void TestAppSettings::settingsPath_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "/opt/orvexa/orvexa"
                                  << "/opt/orvexa/orvexa.ini";
    QTest::newRow("extension replaced") << "/opt/x.y/ORVEXA.EXE"
                                        << "/opt/x.y/ORVEXA.ini";
    QTest::newRow("last extension only") << "/opt/a/orvexa.v1.bin"
                                         << "/opt/a/orvexa.v1.ini";
}

void TestAppSettings::settingsPath() {
    QFETCH(QString, program);
    QFETCH(QString, expected);
    SetProgramFilePath(program);
    // ScopeExit resets the program path when the function returns, including after a failed
    // QCOMPARE.
    const ScopeExit restore([] { SetProgramFilePath(QString()); });
    QCOMPARE(SettingsPath(), expected);
}

// The site's database: the file unless a server is named; a bad port or a
// password in the file is refused with its reason.
void TestAppSettings::databaseSite_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TDatabaseSite>("site");
    QTest::addColumn<QString>("problem");  // a word of the Turkish reason
    const TDatabaseSite file = TDatabaseSite::File("/site/orvexa.mdb");
    // Without a [Database] section, or without Host in it, the database is the file passed in and
    // no message is given.
    QTest::newRow("no section") << QByteArray("[ORVEXA]\nCOM=1\n") << file << "";
    QTest::newRow("section without host") << QByteArray("[Database]\nPort=5433\n") << file << "";
    // With only Host given, the defaults are port 5432, the name orvexa and an empty user; the
    // section name matches in any case.
    QTest::newRow("server, defaults")
        << QByteArray("[database]\nhost=sunucu.site\n")
        << TDatabaseSite::Server("sunucu.site", 5432, "orvexa", "") << "";
    // Blanks around = and CRLF endings are accepted.
    QTest::newRow("server, all given")
        << QByteArray(
               "[Database]\r\nHost = 10.0.0.5\r\nPort=6543\r\nName=gul_sitesi\r\n"
               "User=masa2\r\n")
        << TDatabaseSite::Server("10.0.0.5", 6543, "gul_sitesi", "masa2") << "";
    // A bad port falls back to the file, and the message quotes the value found.
    QTest::newRow("port not a number")
        << QByteArray("[Database]\nHost=h\nPort=54x\n") << file << "\"54x\"";
    QTest::newRow("port out of range")
        << QByteArray("[Database]\nHost=h\nPort=70000\n") << file << "\"70000\"";
    // A password in the file is refused and the file used instead; the message contains şifre but
    // never repeats the value.
    QTest::newRow("a password") << QByteArray("[Database]\nHost=h\nPassword=gizli\n") << file
                                << "şifre";
}

void TestAppSettings::databaseSite() {
    QFETCH(QByteArray, file);
    QFETCH(TDatabaseSite, site);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString ini = dir.filePath("orvexa.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    QString said;
    // said receives the message, which stays empty when nothing is refused; a message must also
    // name the ini's path.
    QCOMPARE(ReadDatabaseSite(ini, "/site/orvexa.mdb", &said), site);
    if (problem.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said));
    } else {
        QVERIFY2(said.contains(problem) && said.contains(ini), qPrintable(said));
        QVERIFY(!said.contains("gizli"));
    }
}

// No GUI application object is made for these tests.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
