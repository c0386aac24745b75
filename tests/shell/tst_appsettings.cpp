#include <sys/resource.h>

#include <QtTest>
#include <csignal>
#include <functional>

#include "appsettings.h"
#include "codepage.h"
#include "guards.h"
#include "programpath.h"

Q_DECLARE_METATYPE(TAppSettings)
Q_DECLARE_METATYPE(TDatabaseSite)

namespace {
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

TAppSettings with(const std::function<void(TAppSettings&)>& change) {
    TAppSettings s = defaults();
    change(s);
    return s;
}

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
                       "YedekGun=" + QString::number(s.YedekGun)}
        .join(' ');
}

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

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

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

    QTest::newRow("missing file") << QByteArray() << defaults();
    QTest::newRow("empty file") << QByteArray("") << defaults();
    QTest::newRow("other section only") << QByteArray("[OTHER]\nCOM=5\n") << defaults();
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

    // Narrowing to the field's width.
    QTest::newRow("COM 300 -> 44, Kontor 70000 -> 4464")
        << QByteArray("[ORVEXA]\nCOM=300\nKontor=70000\n") << with([](TAppSettings& s) {
               s.PortNum = 44;
               s.Param.Kontor = 4464;
           });
    QTest::newRow("COM 257 -> 1, -1 alarm -> 255, structure 256 -> 0")
        << QByteArray("[ORVEXA]\nCOM=257\nDusukAlarm=-1\nTarifeYapisi=256\n")
        << with([](TAppSettings& s) {
               s.PortNum = 1;
               s.Param.DusukAlarm = 255;
               s.Param.TekTarife = 0;
           });
    QTest::newRow("SeriNo negative is its unsigned bits")
        << QByteArray("[ORVEXA]\nSeriNo=-1294967296\n")
        << with([](TAppSettings& s) { s.Param.SeriNo = 3000000000u; });
    QTest::newRow("SeriNo above 2^31 read as unsigned")
        << QByteArray("[ORVEXA]\nSeriNo=4294967295\n")
        << with([](TAppSettings& s) { s.Param.SeriNo = 4294967295u; });
    QTest::newRow("SeriNo beyond 32 bits -> default")
        << QByteArray("[ORVEXA]\nSeriNo=4294967296\nKontor=-2147483649\n") << defaults();
    QTest::newRow("signed, blanks")
        << QByteArray("[ORVEXA]\nCOM= +12 \nLanguage=-5\n") << with([](TAppSettings& s) {
               s.PortNum = 12;
               s.Dil = -5;
           });
    QTest::newRow("not a number -> default")
        << QByteArray("[ORVEXA]\nCOM=12abc\nKontor=1 2\nSeriNo=-\nLanguage=\nDusukAlarm=x\n")
        << defaults();

    // Hexadecimal.
    QTest::newRow("hex") << QByteArray("[ORVEXA]\nCOM=0x10\nKontor=0XfFfF\nSeriNo=0xFFFFFFFF\n")
                         << with([](TAppSettings& s) {
                                s.PortNum = 16;
                                s.Param.Kontor = 65535;
                                s.Param.SeriNo = 0xFFFFFFFFu;
                            });
    QTest::newRow("bad hex -> default")
        << QByteArray("[ORVEXA]\nCOM=0x\nKontor=0x1G\nSeriNo=0x100000000\nLanguage=-0x2\n")
        << defaults();

    // Floating point: "." only.
    QTest::newRow("T0 abc, empty, comma -> 25")
        << QByteArray("[ORVEXA]\nT0=abc\nT1=\nT2=12,5\nT4=1,000\n") << defaults();
    QTest::newRow("T3 12.5") << QByteArray("[ORVEXA]\nT3=12.5\n")
                             << with([](TAppSettings& s) { s.Param.T3 = 12.5; });
    QTest::newRow("exponent, negative")
        << QByteArray("[ORVEXA]\nT1=1e3\nT2=-0.75\n") << with([](TAppSettings& s) {
               s.Param.T1 = 1000;
               s.Param.T2 = -0.75;
           });
    QTest::newRow("inf, nan, overflow -> 25")
        << QByteArray("[ORVEXA]\nT1=inf\nT2=nan\nT3=1e999\n") << defaults();

    // Days of daily backups: 0 turns them off; what is no day count keeps 30.
    QTest::newRow("YedekGun 0 -> off")
        << QByteArray("[ORVEXA]\nYedekGun=0\n") << with([](TAppSettings& s) { s.YedekGun = 0; });
    QTest::newRow("YedekGun 7") << QByteArray("[ORVEXA]\nyedekgun= 7\n")
                                << with([](TAppSettings& s) { s.YedekGun = 7; });
    QTest::newRow("YedekGun negative -> 30") << QByteArray("[ORVEXA]\nYedekGun=-3\n") << defaults();
    QTest::newRow("YedekGun text -> 30") << QByteArray("[ORVEXA]\nYedekGun=otuz\n") << defaults();
    QTest::newRow("YedekGun empty -> 30") << QByteArray("[ORVEXA]\nYedekGun=\n") << defaults();

    // Booleans.
    QTest::newRow("Coklu 2 -> true") << QByteArray("[ORVEXA]\nCokluTarifeAktif=2\n") << defaults();
    QTest::newRow("Coklu 0x0 -> false")
        << QByteArray("[ORVEXA]\nCokluTarifeAktif=0x0\n")
        << with([](TAppSettings& s) { s.Param.CokluTarifeAktif = false; });
    QTest::newRow("Coklu yes -> default true")
        << QByteArray("[ORVEXA]\nCokluTarifeAktif=yes\n") << defaults();

    // Texts.
    QTest::newRow("FaturaNo, TahsilatYeri cut")
        << QByteArray("[ORVEXA]\nFaturaNo=ABCDEFGH\nTahsilatYeri=ABCDEFGH\n")
        << with([](TAppSettings& s) {
               s.Param.FaturaNo = "ABCDEF";
               s.Param.TahsilatYeri = "ABCD";
           });
    QTest::newRow("empty texts stay empty")
        << QByteArray("[ORVEXA]\nFaturaNo=\nTahsilatYeri=  \nSITE=\n") << with([](TAppSettings& s) {
               s.Param.FaturaNo = "";
               s.Param.TahsilatYeri = "";
               s.SiteIsmi = "";
           });
    QTest::newRow("Turkish letters kept, others become ?")
        << QByteArray("[ORVEXA]\nFaturaNo=ÇĞİÖŞÜ12\nTahsilatYeri=日本\xF0\x9F\x98\x80x\n")
        << with([](TAppSettings& s) {
               s.Param.FaturaNo = "ÇĞİÖŞÜ";
               s.Param.TahsilatYeri = "???x";
           });
    QTest::newRow("SITE read up to 2047 characters")
        << QByteArray("[ORVEXA]\nSITE=" + QByteArray(3000, 's') + "\n")
        << with([](TAppSettings& s) { s.SiteIsmi = QString(2047, 's'); });
    QTest::newRow("SITE windows-1254")
        << QByteArray(
               "[ORVEXA]\r\nSITE=G\xFCne\xFE \xDDn\xFE"
               "aat \xC7\xFDnar\r\n")
        << with([](TAppSettings& s) { s.SiteIsmi = "Güneş İnşaat Çınar"; });
    QTest::newRow("SITE utf-8") << QByteArray("[ORVEXA]\nSITE=Güneş İnşaat Çınar\n")
                                << with([](TAppSettings& s) { s.SiteIsmi = "Güneş İnşaat Çınar"; });

    // Several sections and keys of the same name: the first wins.
    QTest::newRow("duplicate keys")
        << QByteArray("[ORVEXA]\nCOM=3\ncom=4\n") << with([](TAppSettings& s) { s.PortNum = 3; });
    QTest::newRow("duplicate section") << QByteArray("[ORVEXA]\nCOM=3\n[ORVEXA]\nKontor=5\n")
                                       << with([](TAppSettings& s) { s.PortNum = 3; });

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
    QCOMPARE(describe(s), describe(expected));
    QVERIFY(s == expected);
    if (file.isNull()) QVERIFY(!QFile::exists(path));  // reading creates nothing
}

void TestAppSettings::loadThenSave_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("first run: defaults in write order") << QByteArray() << lines(kDefaultLines);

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
                  "COM=44",
                  "CokluTarifeAktif=1",
                  "FaturaNo=ABCDEF",
                  "T0=25",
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

    QStringList cp1254Out = kDefaultLines;
    cp1254Out.removeAll("SITE=-");
    cp1254Out.insert(1, "SITE=Güneş İnşaat");
    QTest::newRow("windows-1254 with CRLF stays windows-1254 with CRLF")
        << QByteArray(
               "[ORVEXA]\r\nSITE=G\xFCne\xFE \xDDn\xFE"
               "aat\r\n")
        << ToCp1254(QString::fromUtf8(lines(cp1254Out, "\r\n")));

    QTest::newRow("empty SITE stays empty")
        << lines({"[ORVEXA]", "SITE="})
        << lines(QStringList{"[ORVEXA]", "SITE="} + (kDefaultLines.mid(1, 13) << "Language=1"
                                                                              << "YedekGun=30"));

    QTest::newRow("YedekGun 0 stays off where it stands")
        << lines({"[ORVEXA]", "YedekGun=0", "COM=2"})
        << lines(QStringList{"[ORVEXA]", "YedekGun=0", "COM=2"} + kDefaultLines.mid(2, 14));

    QTest::newRow("SeriNo above 2^31 written signed")
        << lines({"[ORVEXA]", "SeriNo=3000000000"})
        << lines(QStringList{"[ORVEXA]", "SeriNo=-1294967296", "COM=1", "Kontor=100"} +
                 kDefaultLines.mid(4));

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

void TestAppSettings::saveThenLoad_data() {
    QTest::addColumn<TAppSettings>("saved");
    QTest::addColumn<TAppSettings>("loaded");

    const TAppSettings changed = with([](TAppSettings& s) {
        s.PortNum = 255;
        s.Param.Kontor = 65535;
        s.Param.SeriNo = 0x80000000u;
        s.Param.FaturaNo = "ĞÜ-12";
        s.Param.T0 = 0.1 + 0.2;
        s.Param.T1 = 12.5;
        s.Param.T2 = 1e-7;
        s.Param.T3 = 123456789012.25;
        s.Param.T4 = 0;
        s.Param.CokluTarifeAktif = false;
        s.Param.TekTarife = 127;
        s.Param.DusukAlarm = 0;
        s.Param.TahsilatYeri = "İŞ";
        s.Dil = 3;
        s.SiteIsmi = "Çamlık Evleri; [B] = Blok";
    });
    QTest::newRow("every field") << changed << changed;
    QTest::newRow("empty texts") << with([](TAppSettings& s) {
        s.Param.FaturaNo.clear();
        s.Param.TahsilatYeri.clear();
        s.SiteIsmi.clear();
    }) << with([](TAppSettings& s) {
        s.Param.FaturaNo.clear();
        s.Param.TahsilatYeri.clear();
        s.SiteIsmi.clear();
    });
    QTest::newRow("texts over their width are cut") << with([](TAppSettings& s) {
        s.Param.FaturaNo = "ABCDEFGH";
        s.Param.TahsilatYeri = "€日本語";
    }) << with([](TAppSettings& s) {
        s.Param.FaturaNo = "ABCDEF";
        s.Param.TahsilatYeri = "€???";
    });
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
    QStringList l = {"; ORVEXA ayarları — şube: Üsküdar", "[Yazıcı]", "Ad = Büro Yazıcısı  ", ""};
    for (const QString& line : kDefaultLines)
        l << (line.startsWith("SITE=") ? "SITE=" + site : line);
    l << ""
      << "[Son]"
      << "Not=çalışıyor; ĞÜŞİÖÇ ğüşıöç";
    return l;
}

enum class Encoding { Cp1254, Utf8, Utf8Bom };

QByteArray encoded(const QStringList& l, Encoding e, const char* eol) {
    const QString text = l.join(QString::fromLatin1(eol)) + QString::fromLatin1(eol);
    switch (e) {
        case Encoding::Cp1254:
            return ToCp1254(text);
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF" + text.toUtf8();
    }
    return {};
}
}  // namespace

// A run that changes nothing leaves the file's bytes as they were; a run that
// changes the site name changes that line only, in the file's own encoding.
void TestAppSettings::keepsTheFilesBytes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("site");  // the site name the run leaves
    QTest::addColumn<QByteArray>("expected");

    const QString old = "Güneş Sitesi";
    const QString changed = "Çınar Evleri İş Merkezi";
    for (const auto& [name, e] :
         {std::pair{"windows-1254", Encoding::Cp1254}, std::pair{"utf-8", Encoding::Utf8},
          std::pair{"utf-8 with BOM", Encoding::Utf8Bom}}) {
        for (const char* eol : {"\r\n", "\n"}) {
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
    QTest::newRow("windows-1254, euro sign is in the code page")
        << encoded(siteFile(old), Encoding::Cp1254, "\r\n") << "€ Blok"
        << encoded(siteFile("€ Blok"), Encoding::Cp1254, "\r\n");
}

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

void TestAppSettings::unwritablePath_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "no/such/folder/orvexa.ini";
    QTest::newRow("a folder") << "folder.ini";
}

void TestAppSettings::unwritablePath() {
    QFETCH(QString, relative);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
    const QString path = dir.filePath(relative);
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
    const QByteArray old = "[ORVEXA]\nCOM=3\nSITE=Eski\n; " + QByteArray(40, '-') + "\n";
    writeFile(path, old);

    TAppSettings s = defaults();
    s.SiteIsmi = QString(400, 'y');
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 256;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    try {
        SaveToIni(s, path);
    } catch (const SettingsError& e) {
        error = QString::fromStdString(e.what());
    }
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
    QTest::newRow("no section") << QByteArray("[ORVEXA]\nCOM=1\n") << file << "";
    QTest::newRow("section without host") << QByteArray("[Database]\nPort=5433\n") << file << "";
    QTest::newRow("server, defaults")
        << QByteArray("[database]\nhost=sunucu.site\n")
        << TDatabaseSite::Server("sunucu.site", 5432, "orvexa", "") << "";
    QTest::newRow("server, all given")
        << QByteArray(
               "[Database]\r\nHost = 10.0.0.5\r\nPort=6543\r\nName=gul_sitesi\r\n"
               "User=masa2\r\n")
        << TDatabaseSite::Server("10.0.0.5", 6543, "gul_sitesi", "masa2") << "";
    QTest::newRow("port not a number")
        << QByteArray("[Database]\nHost=h\nPort=54x\n") << file << "\"54x\"";
    QTest::newRow("port out of range")
        << QByteArray("[Database]\nHost=h\nPort=70000\n") << file << "\"70000\"";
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
    QCOMPARE(ReadDatabaseSite(ini, "/site/orvexa.mdb", &said), site);
    if (problem.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said));
    } else {
        QVERIFY2(said.contains(problem) && said.contains(ini), qPrintable(said));
        QVERIFY(!said.contains("gizli"));
    }
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
