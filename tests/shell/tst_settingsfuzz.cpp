// Settings files of random make: random bytes, huge lines, mixed line
// endings and byte-order marks, written in many code pages. Reading never
// fails, a file the program does not change comes back byte for byte, a new
// key leaves every earlier byte where it stood, and settings read from any
// file survive their own save and reload. UTF-16 with its byte-order mark is
// read and stays UTF-16; a file that cannot be read faithfully (UTF-32, wide
// text without its mark) is refused and keeps every byte.
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "appsettings.h"
#include "fuzz.h"
#include "inifile.h"

namespace {
const char* const kCodePages[] = {"UTF-8",        "windows-1254", "windows-1250", "windows-1251",
                                  "windows-1252", "windows-1253", "windows-1255", "windows-1256",
                                  "windows-1257", "windows-1258", "ISO-8859-9",   "KOI8-R",
                                  "Shift_JIS",    "GB18030",      "Big5",         "EUC-KR",
                                  "UTF-16LE",     "UTF-16BE",     "UTF-32LE",     "UTF-32BE"};

const char* const kKeys[] = {"COM",          "Kontor",     "SeriNo",       "FaturaNo",
                             "T0",           "T1",         "T4",           "CokluTarifeAktif",
                             "TarifeYapisi", "DusukAlarm", "TahsilatYeri", "SITE",
                             "Language",     "YedekGun",   "Başka",        "x"};

// A random text: ASCII, Turkish letters, other scripts, control characters,
// quotes, brackets and equal signs, now and then very long.
QString randomText(QRandomGenerator& g, int maxLength) {
    static const QList<uint> alphabet =
        QStringLiteral("abcxyzABC0123456789 -+.,;:=[]\"'\\\tçğıİöşüÇĞÖŞÜ€ΩЖ中日é\u00A0\U0001F600")
            .toUcs4();
    const int n = g.bounded(100) == 0 ? 20000 + g.bounded(200000) : g.bounded(maxLength + 1);
    QList<uint> s;
    s.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (g.bounded(50) == 0)
            s += g.bounded(2) ? uint(g.bounded(1, 0xD800)) : uint(g.bounded(0xE000, 0x110000));
        else
            s += alphabet.at(g.bounded(alphabet.size()));
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(s.constData()), s.size());
}

QString randomNumber(QRandomGenerator& g) {
    switch (g.bounded(6)) {
        case 0:
            return QString::number(g.bounded(300));
        case 1:
            return QString::number(qint64(g.generate64()));
        case 2:
            return QStringLiteral("0x") + QString::number(g.generate(), 16);
        case 3:
            return QString::number(g.generateDouble() * 1e6 - 5e5, 'g', 12);
        case 4:
            return QStringLiteral("-") + QString::number(g.bounded(1000));
        default:
            return QStringLiteral("1e999");
    }
}

// A settings-like file: sections (ours among others), keys with numbers or
// texts, comments and junk lines, each line with its own ending.
QString randomSettings(QRandomGenerator& g) {
    static const QString endings[] = {"\n", "\r\n", "\r", ""};
    QString s;
    const int lines = g.bounded(40);
    for (int i = 0; i < lines; ++i) {
        switch (g.bounded(6)) {
            case 0:
                s += g.bounded(2) ? QStringLiteral("[ORVEXA]")
                                  : QLatin1Char('[') + randomText(g, 12) + QLatin1Char(']');
                break;
            case 1:
            case 2: {
                const QString key = QString::fromLatin1(kKeys[g.bounded(int(std::size(kKeys)))]);
                s += key + QStringLiteral("=") +
                     (g.bounded(2) ? randomNumber(g) : randomText(g, 30));
                break;
            }
            case 3:
                s += QStringLiteral("; ") + randomText(g, 40);
                break;
            default:
                s += randomText(g, 60);
        }
        s += endings[g.bounded(i + 1 < lines ? 3 : 4)];
    }
    return s;
}

struct RandomFile {
    QByteArray bytes;
    QString codePage;
    bool bom = false;
};

RandomFile randomFile(QRandomGenerator& g) {
    RandomFile f;
    if (g.bounded(5) == 0) {
        f.codePage = QStringLiteral("random bytes");
        f.bytes = QByteArray(g.bounded(4096), Qt::Uninitialized);
        for (char& c : f.bytes) c = char(g.bounded(256));
        return f;
    }
    const char* name = kCodePages[g.bounded(int(std::size(kCodePages)))];
    f.codePage = QString::fromLatin1(name);
    f.bom = g.bounded(4) == 0;
    QStringEncoder encode(name,
                          f.bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    if (!encode.isValid()) encode = QStringEncoder(QStringEncoder::Utf8);
    f.bytes = encode(randomSettings(g));
    return f;
}
}  // namespace

class TestSettingsFuzz : public QObject {
    Q_OBJECT

  private slots:
    void unknownCodePagesAreNamedHere() {
        // Every code page of the list is one this Qt can write, so that the
        // loop below tries them all.
        for (const char* name : kCodePages) QVERIFY2(QStringEncoder(name).isValid(), name);
    }

    void randomFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath("orvexa.ini");
        QRandomGenerator g = fuzzGenerator(20261213);
        for (int round = 0; round < 300 * fuzzRounds(); ++round) {
            const RandomFile file = randomFile(g);
            const QByteArray& bytes = file.bytes;
            const QByteArray where = QStringLiteral("round %1 (%2%3, %4 bytes)")
                                         .arg(round)
                                         .arg(file.codePage, file.bom ? " with BOM" : "")
                                         .arg(bytes.size())
                                         .toUtf8();

            // Unchanged, the file comes back as it was.
            IniFile ini = IniFile::fromBytes(bytes);
            QVERIFY2(ini.toBytes() == bytes, where);

            const bool utf16 = file.codePage.startsWith("UTF-16");
            const bool utf32 = file.codePage.startsWith("UTF-32");
            if (file.bom && utf16) QVERIFY2(ini.unreadable() == IniFile::Unreadable::No, where);
            if (file.bom && utf32) QVERIFY2(ini.unreadable() == IniFile::Unreadable::Utf32, where);

            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            f.close();

            if (ini.unreadable() != IniFile::Unreadable::No) {
                // Refused: no value, no change, the defaults, and not a byte
                // written whatever the run changed.
                ini.setValue(QStringLiteral("ORVEXA"), QStringLiteral("SITE"), "x");
                QVERIFY2(ini.toBytes() == bytes, where);
                QVERIFY2(!ini.value("ORVEXA", "SITE"), where);
                TAppSettings read;
                LoadFromIni(read, path);
                QVERIFY2(read.FileUnreadable == ini.unreadable() && read.Refused.isEmpty(), where);
                read.PortNum = 9;
                read.SiteIsmi = randomText(g, 20);
                SaveToIni(read, path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY2(f.readAll() == bytes, where);
                f.close();
                continue;
            }

            // A key in a section of its own goes after everything there was.
            ini.setValue(QStringLiteral("FUZZ-%1").arg(round), QStringLiteral("k"),
                         QStringLiteral("v"));
            QVERIFY2(ini.toBytes().startsWith(bytes), where);

            // A value of any text reads back as it was set (line breaks are
            // blanks, and outer blanks are not kept).
            const QString value = randomText(g, 80).simplified();
            ini.setValue(QStringLiteral("ORVEXA"), QStringLiteral("SITE"), value);
            QCOMPARE(IniFile::fromBytes(ini.toBytes()).value("orvexa", "site").value_or("-"),
                     value);
            // UTF-16 stays UTF-16 of the same order, with its mark, whole.
            if (file.bom && utf16) {
                const QByteArray out = ini.toBytes();
                QVERIFY2(out.startsWith(bytes.left(2)), where);
                QStringDecoder decode(file.codePage.toLatin1().constData());
                const QString text = decode(out);
                QVERIFY2(!decode.hasError() && !text.isEmpty(), where);
            }

            // The program's settings from any file: within their ranges, the
            // refused values kept in the file, and the same again after their
            // own save and reload.
            TAppSettings read;
            LoadFromIni(read, path);
            SaveToIni(read, path);
            TAppSettings again;
            LoadFromIni(again, path);
            if (!(again == read)) {
                QCOMPARE(again.SiteIsmi, read.SiteIsmi);
                QCOMPARE(again.Param.FaturaNo, read.Param.FaturaNo);
                QCOMPARE(again.Param.TahsilatYeri, read.Param.TahsilatYeri);
                QCOMPARE(again.Refused.size(), read.Refused.size());
                QFAIL(where);
            }
            QVERIFY2(read.PortNum >= 1 && read.Dil >= 1 && read.Dil <= 3 &&
                         read.Param.TekTarife <= 127 && read.YedekGun >= 0 &&
                         read.SiteIsmi.size() <= 2 * kMaxSiteLength,
                     where);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsFuzz)
#include "tst_settingsfuzz.moc"
