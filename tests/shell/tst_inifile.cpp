/*
 * Checks that IniFile reads raw bytes into section and key lookups, takes edits, and writes bytes
 * back, using Qt Test data tables. Each data function builds rows of input bytes and expectations.
 * The matching test function fetches one row, parses it with IniFile::fromBytes, applies setValue
 * for each {section, key, value} triple in order, and compares lookups or the exact toBytes
 * output. Because triples are applied in turn, a later triple can overwrite an earlier one. Most
 * tests also parse their own output again, so whatever toBytes writes must read back the same. The
 * unreadable and save tests write real files in a temporary directory to check load and save.
 */
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QtTest>

#include "codepage.h"
#include "inifile.h"

using Edits = QList<QStringList>;  // {section, key, value}
// Without this declaration IniFile::Unreadable could not be a QTest column type, and addColumn and
// QFETCH in the unreadable test would not compile.
Q_DECLARE_METATYPE(IniFile::Unreadable)

namespace {
// Text in a wide encoding, without a byte-order mark.
QByteArray wide(QStringEncoder::Encoding encoding, const QString& text) {
    // The encoder is built with default flags, which emit no byte-order mark, so each row adds
    // kBomLE or kBomBE itself and controls exactly whether a mark is present.
    QStringEncoder encode(encoding);
    return encode(text);
}
QByteArray le16(const QString& text) {
    return wide(QStringEncoder::Utf16LE, text);
}
QByteArray be16(const QString& text) {
    return wide(QStringEncoder::Utf16BE, text);
}
// These are the UTF-16 byte-order marks. The little-endian one is also the first two bytes of the
// UTF-32 little-endian mark, so the UTF-32 rows differ from UTF-16 only by the two zero bytes that
// follow.
const QByteArray kBomLE("\xFF\xFE");
const QByteArray kBomBE("\xFE\xFF");
}  // namespace

class TestIniFile : public QObject {
    Q_OBJECT
  private slots:
    void lookup_data();
    void lookup();
    void edit_data();
    void edit();
    void writeBack_data();
    void writeBack();
    void hostileBytes_data();
    void hostileBytes();
    void unreadable_data();
    void unreadable();
    void savesAndReplaces();
};

// When found is false the value column is not compared, so those rows pass an empty string.
void TestIniFile::lookup_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[ORVEXA]\nCOM=3\n") << "ORVEXA"
                           << "COM" << true << "3";
    // Section and key names match without regard to case.
    QTest::newRow("other case") << QByteArray("[orVexa]\ncom=3\n") << "ORVEXA"
                                << "COM" << true << "3";
    // Case-insensitive matching also covers Turkish letters, including the dotted capital I, not
    // only ASCII.
    QTest::newRow("turkish letters, other case") << QByteArray("[Ayarlar]\nŞEHİR=x\n") << "AYARLAR"
                                                 << "şehİr" << true << "x";
    QTest::newRow("blanks around name and value")
        << QByteArray("[ ORVEXA ]\n  COM \t=  7  \n") << "ORVEXA"
        << "COM" << true << "7";
    // After trimming, one enclosing pair of double quotes is removed, and the blanks inside the
    // quotes are kept.
    QTest::newRow("quotes dropped") << QByteArray("[S]\nk=\"  a b  \"\n") << "S"
                                    << "k" << true << "  a b  ";
    QTest::newRow("unmatched quote kept") << QByteArray("[S]\nk=\"abc\n") << "S"
                                          << "k" << true << "\"abc";
    // Only the first '=' separates key from value, so "a=b" is the whole value.
    QTest::newRow("equals in value") << QByteArray("[S]\nk=a=b\n") << "S"
                                     << "k" << true << "a=b";
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << "S"
                                 << "k" << true << "";
    // "K" counts as the same key as "k", and the earlier line is the one returned.
    QTest::newRow("first key wins") << QByteArray("[S]\nk=1\nK=2\n") << "S"
                                    << "k" << true << "1";
    // Only the first section called S is searched, so the k in the second S is not found.
    QTest::newRow("first section wins") << QByteArray("[S]\na=1\n[S]\nk=2\n") << "S"
                                        << "k" << false << "";
    QTest::newRow("key in other section") << QByteArray("[T]\nk=1\n[S]\nx=1\n") << "S"
                                          << "k" << false << "";
    // Lines before the first header belong to no section.
    QTest::newRow("key before any section") << QByteArray("k=1\n[S]\n") << "S"
                                            << "k" << false << "";
    QTest::newRow("comment is no key") << QByteArray("[S]\n;k=1\n") << "S"
                                       << "k" << false << "";
    QTest::newRow("line without equals") << QByteArray("[S]\nk\n") << "S"
                                         << "k" << false << "";
    // Keys are compared whole: "key" does not match "k".
    QTest::newRow("prefix is no match") << QByteArray("[S]\nkey=1\n") << "S"
                                        << "k" << false << "";
    QTest::newRow("crlf") << QByteArray("[S]\r\nk=v\r\n") << "S"
                          << "k" << true << "v";
    QTest::newRow("no final break") << QByteArray("[S]\nk=v") << "S"
                                    << "k" << true << "v";
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[S]\nk=\xC5\x9F") << "S"
                               << "k" << true << "ş";
    // The file has no mark and bytes that are not valid UTF-8, so it is read as windows-1254, as
    // the expected Turkish letters show.
    QTest::newRow("windows-1254") << QByteArray("[S]\nk=G\xFCne\xFE \xDDnci\xFD\n") << "S"
                                  << "k" << true << "Güneş İnciı";
    // The explicit length of 10 keeps the embedded NUL, and the value keeps it as well.
    QTest::newRow("nul inside value") << QByteArray("[S]\nk=a\0b\n", 10) << "S"
                                      << "k" << true << QString::fromUtf8("a\0b", 3);
    QTest::newRow("utf-16 le with BOM, CRLF")
        << kBomLE + le16("; Ayarlar\r\n[Şube]\r\nŞehir = İstanbul \r\n") << "ŞUBE"
        << "şehir" << true << "İstanbul";
    QTest::newRow("utf-16 be with BOM") << kBomBE + be16("[S]\nk=\"Çağ 😀\"") << "S"
                                        << "k" << true << "Çağ 😀";
    // The mark must not become part of the first line, or "[S]" would not be recognised as a
    // header.
    QTest::newRow("utf-16, the BOM's character is no part of the first line")
        << kBomLE + le16("[S]\nk=1\n") << "S"
        << "k" << true << "1";
}

void TestIniFile::lookup() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // value returns an optional, and *v is dereferenced only when the row expects a hit.
    const auto v = IniFile::fromBytes(file).value(section, key);
    QCOMPARE(v.has_value(), found);
    if (found) QCOMPARE(*v, value);
}

// expected holds the exact bytes after all edits, so line endings, spacing and order are all
// checked.
void TestIniFile::edit_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QByteArray>("expected");

    // An empty input gives LF endings and no leading blank line.
    QTest::newRow("new file") << QByteArray() << Edits{{"S", "a", "1"}, {"S", "b", "2"}}
                              << QByteArray("[S]\na=1\nb=2\n");
    // Only the matched line is rewritten, as key=value in the key's own spelling "cOm", which
    // drops its blanks and the trailing "; x". Every other line keeps its bytes, and com under [T]
    // stays 5 because only section S is edited.
    QTest::newRow("replaced in place, own spelling, other lines kept")
        << QByteArray("; note  \n[s]\n  cOm = 1 ; x\nOther=  keep  \n\n[T]\ncom=5\n")
        << Edits{{"S", "COM", "9"}}
        << QByteArray("; note  \n[s]\ncOm=9\nOther=  keep  \n\n[T]\ncom=5\n");
    // A new key goes right after the section's last key line, ahead of its trailing comment and
    // blank line.
    QTest::newRow("new key after last key of its section")
        << QByteArray("[S]\na=1\n; trailing comment\n\n[T]\nx=1\n") << Edits{{"S", "b", "2"}}
        << QByteArray("[S]\na=1\nb=2\n; trailing comment\n\n[T]\nx=1\n");
    // The third edit replaces b in place, so b stays first although it was set last.
    QTest::newRow("keys come in the order written")
        << QByteArray("[S]\n") << Edits{{"S", "b", "1"}, {"S", "a", "2"}, {"S", "b", "3"}}
        << QByteArray("[S]\nb=3\na=2\n");
    QTest::newRow("empty section gets key after header")
        << QByteArray("[S]\n\n[T]\n") << Edits{{"S", "k", "v"}} << QByteArray("[S]\nk=v\n\n[T]\n");
    // A section that does not exist is appended at the end after one blank line.
    QTest::newRow("missing section at end") << QByteArray("[T]\nx=1\n") << Edits{{"S", "k", "v"}}
                                            << QByteArray("[T]\nx=1\n\n[S]\nk=v\n");
    // The missing final line break is added before the new section is appended.
    QTest::newRow("missing section, file without final break")
        << QByteArray("[T]\nx=1") << Edits{{"S", "k", "v"}} << QByteArray("[T]\nx=1\n\n[S]\nk=v\n");
    QTest::newRow("last key without final break")
        << QByteArray("[S]\na=1") << Edits{{"S", "b", "2"}} << QByteArray("[S]\na=1\nb=2\n");
    // New lines, including the blank separator, take the file's CRLF.
    QTest::newRow("crlf file keeps crlf")
        << QByteArray("[S]\r\na=1\r\n[T]\r\n") << Edits{{"S", "b", "2"}, {"U", "c", "3"}}
        << QByteArray("[S]\r\na=1\r\nb=2\r\n[T]\r\n\r\n[U]\r\nc=3\r\n");
    QTest::newRow("only first duplicate replaced")
        << QByteArray("[S]\nk=1\nk=2\n") << Edits{{"S", "K", "9"}} << QByteArray("[S]\nk=9\nk=2\n");
    QTest::newRow("first of two same sections")
        << QByteArray("[S]\na=1\n[S]\nk=2\n") << Edits{{"S", "k", "9"}}
        << QByteArray("[S]\na=1\nk=9\n[S]\nk=2\n");
    // CRLF, CR and LF in a value each become one space, so "a\r\n[X]\nCOM=5" is written as "a [X]
    // COM=5" and cannot start a section of its own.
    QTest::newRow("line break in value cannot add a line")
        << QByteArray("[S]\n") << Edits{{"S", "k", "a\r\n[X]\nCOM=5"}}
        << QByteArray("[S]\nk=a [X] COM=5\n");
    // Reading trims and drops one pair of quotes: such values are quoted.
    QTest::newRow("value in quotes of its own")
        << QByteArray("[S]\n") << Edits{{"S", "k", "'Merkez'"}}
        << QByteArray("[S]\nk=\"'Merkez'\"\n");
    // Reading would trim the trailing blank, so the writer puts the value in quotes to keep it.
    QTest::newRow("value with outer blanks")
        << QByteArray("[S]\n") << Edits{{"S", "k", "AB12 "}} << QByteArray("[S]\nk=\"AB12 \"\n");
}

void TestIniFile::edit() {
    QFETCH(QByteArray, file);
    QFETCH(Edits, edits);
    QFETCH(QByteArray, expected);
    IniFile ini = IniFile::fromBytes(file);
    for (const QStringList& e : edits) ini.setValue(e[0], e[1], e[2]);
    QCOMPARE(ini.toBytes(), expected);
    // What was written reads back.
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    // Only the last edit is read back, because earlier edits in a row may be overwritten, as b=1
    // is by b=3.
    const QStringList& last = edits.back();
    QString wanted = last[2];
    // CRLF is replaced first so that it becomes one space and not two.
    wanted.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), ' ');
    QCOMPARE(again.value(last[0], last[1]).value_or("<missing>"), wanted);
}

// A file is written back in the encoding it was read in; every line the
// program did not write keeps its bytes and its line ending.
void TestIniFile::writeBack_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QByteArray>("expected");

    // Windows-1254: "; Ayarlar: şğüçİı", "[Şehir]", "İl=İstanbul", "SITE=Güneş".
    const QByteArray cpHead =
        "; Ayarlar: \xFE\xF0\xFC\xE7\xDD\xFD\r\n[\xDE"
        "ehir]\r\n"
        "\xDDl=\xDDstanbul\r\n\r\n";
    // Every new value fits the code page, so the file stays windows-1254 and the untouched head
    // keeps its bytes.
    QTest::newRow("windows-1254: foreign lines, changed and new values")
        << QByteArray(cpHead + "[ORVEXA]\r\nCOM=1\r\nSITE=G\xFCne\xFE\r\n; son\r\n")
        << Edits{{"ORVEXA", "COM", "3"}, {"ORVEXA", "SITE", "Çağrı Şişli"}, {"ORVEXA", "T0", "25"}}
        << QByteArray(cpHead +
                      "[ORVEXA]\r\nCOM=3\r\nSITE=\xC7"
                      "a\xF0r\xFD \xDEi\xFEli\r\nT0=25\r\n; son\r\n");
    // The euro sign fits the code page, so the file is not converted.
    QTest::newRow("windows-1254: euro sign is in the code page")
        << QByteArray("[A]\nx=\xFE\n[S]\nk=1\n") << Edits{{"S", "k", "5 €"}}
        << QByteArray("[A]\nx=\xFE\n[S]\nk=5 \x80\n");
    // The bytes in the comment are kept unchanged, because only the edited line is encoded again.
    QTest::newRow("windows-1254: undefined byte in a comment kept")
        << QByteArray("; \x81\x8D \xFD\n[S]\nk=1") << Edits{{"S", "k", "ı"}}
        << QByteArray("; \x81\x8D \xFD\n[S]\nk=\xFD");
    // One value outside the code page re-encodes the whole file as UTF-8, untouched lines
    // included, with no mark added and CRLF kept.
    QTest::newRow("windows-1254: a value outside the code page turns the file utf-8")
        << QByteArray(cpHead + "[ORVEXA]\r\nSITE=G\xFCne\xFE\r\n")
        << Edits{{"ORVEXA", "SITE", "Ātā İş"}}
        << QByteArray(
               "; Ayarlar: \xC5\x9F\xC4\x9F\xC3\xBC\xC3\xA7\xC4\xB0\xC4\xB1\r\n"
               "[\xC5\x9E"
               "ehir]\r\n\xC4\xB0l=\xC4\xB0stanbul\r\n\r\n"
               "[ORVEXA]\r\nSITE=\xC4\x80t\xC4\x81 \xC4\xB0\xC5\x9F\r\n");
    // A character outside the 16-bit range also cannot be written in the code page, so this file
    // too becomes UTF-8.
    QTest::newRow("windows-1254: a character beyond 16 bits turns the file utf-8")
        << QByteArray("; \xFE\n[S]\nk=1\n") << Edits{{"S", "k", "a😀"}}
        << QByteArray("; \xC5\x9F\n[S]\nk=a\xF0\x9F\x98\x80\n");
    QTest::newRow("utf-8 with BOM keeps it")
        << QByteArray("\xEF\xBB\xBF; \xC5\x9F\n[S]\nk=1\n") << Edits{{"S", "k", "ğ"}}
        << QByteArray("\xEF\xBB\xBF; \xC5\x9F\n[S]\nk=\xC4\x9F\n");
    QTest::newRow("utf-8 with BOM, section added")
        << QByteArray("\xEF\xBB\xBF[A]\r\nx=1") << Edits{{"S", "k", "ā"}}
        << QByteArray("\xEF\xBB\xBF[A]\r\nx=1\r\n\r\n[S]\r\nk=\xC4\x81\r\n");
    // The replaced k line keeps its own LF, while the new n line is written with CRLF here. Each
    // foreign line keeps its own ending.
    QTest::newRow("utf-8 without BOM, foreign spacing and line endings kept")
        << QByteArray("[A]\r\n  x = \xC3\xA7 \t\n[S]\r\nk=1\n;\r\n")
        << Edits{{"S", "k", "€"}, {"S", "n", "2"}}
        << QByteArray("[A]\r\n  x = \xC3\xA7 \t\n[S]\r\nk=\xE2\x82\xAC\nn=2\r\n;\r\n");
    // UTF-16 with its byte-order mark stays UTF-16 of the same order.
    const QString wideHead = "; Ayarlar: şğüçİı\r\n[Şehir]\r\nİl = İstanbul \r\n\r\n";
    QTest::newRow("utf-16 le, CRLF: foreign lines, changed and new values")
        << kBomLE + le16(wideHead + "[ORVEXA]\r\nCOM=1\r\nSITE=Güneş\r\n; son\r\n")
        << Edits{{"ORVEXA", "COM", "3"},
                 {"ORVEXA", "SITE", "Çağrı Şişli ā"},
                 {"ORVEXA", "T0", "25"}}
        << kBomLE +
               le16(wideHead + "[ORVEXA]\r\nCOM=3\r\nSITE=Çağrı Şişli ā\r\nT0=25\r\n; son\r\n");
    // The emoji is written as a surrogate pair in big-endian order, after the kept mark.
    QTest::newRow("utf-16 be, LF, a character beyond 16 bits")
        << kBomBE + be16("; ş\n[S]\nk=1\n") << Edits{{"S", "k", "a😀"}}
        << kBomBE + be16("; ş\n[S]\nk=a😀\n");
    QTest::newRow("utf-16 le, no final break, section added")
        << kBomLE + le16("[A]\r\nx=ğ") << Edits{{"S", "k", "Ü"}}
        << kBomLE + le16("[A]\r\nx=ğ\r\n\r\n[S]\r\nk=Ü\r\n");
    // The explicit length of 17 keeps the NUL. The lone CR and the NUL stay inside the comment
    // line's bytes.
    QTest::newRow("utf-16 le, a line with a lone CR and nuls kept")
        << kBomLE + le16(QString::fromUtf16(u"; a\rb\0c\n[S]\nk=1\n", 17)) << Edits{{"S", "k", "2"}}
        << kBomLE + le16(QString::fromUtf16(u"; a\rb\0c\n[S]\nk=2\n", 17));
    // The three mark bytes are followed by a byte that is not valid UTF-8, so the file is read as
    // windows-1254 and the three leading bytes are kept in front of it.
    QTest::newRow("windows-1254 with BOM bytes before it keeps them")
        << QByteArray("\xEF\xBB\xBF[S]\nk=\xFE\n") << Edits{{"S", "k", "Ş"}}
        << QByteArray("\xEF\xBB\xBF[S]\nk=\xDE\n");
}

void TestIniFile::writeBack() {
    QFETCH(QByteArray, file);
    QFETCH(Edits, edits);
    QFETCH(QByteArray, expected);
    IniFile ini = IniFile::fromBytes(file);
    for (const QStringList& e : edits) ini.setValue(e[0], e[1], e[2]);
    QCOMPARE(ini.toBytes(), expected);
    // Every value reads back, in whichever encoding it went.
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    // Within each row the edits name distinct keys, so every value, and not only the last, must
    // read back.
    for (const QStringList& e : edits)
        QCOMPARE(again.value(e[0], e[1]).value_or("<missing>"), e[2]);
    // Nothing changed: the file keeps every byte.
    QCOMPARE(IniFile::fromBytes(file).toBytes(), file);
}

void TestIniFile::hostileBytes_data() {
    QTest::addColumn<QByteArray>("junk");
    QByteArray random(64 * 1024, Qt::Uninitialized);
    // The fixed seed makes the random bytes the same on every run, so a failure can be repeated.
    QRandomGenerator gen(1754);
    for (char& c : random) c = char(gen.bounded(256));
    QTest::newRow("random bytes") << random;
    QTest::newRow("10,000-character line") << QByteArray(10000, 'x');
    // The header has no closing bracket.
    QTest::newRow("10,000-character section line") << "[" + QByteArray(10000, 'S');
    // The explicit length of 13 keeps the NUL bytes.
    QTest::newRow("nuls and lone CRs") << QByteArray("\0\0[S\0]\r\r=\0\n\r\n", 13);
    QTest::newRow("broken utf-8") << QByteArray("\xC3\n\xF0\x9F\n[\xFF]\n=\n==\n");
}

// Foreign bytes around the section never break reading or writing, and
// survive where they stand.
void TestIniFile::hostileBytes() {
    QFETCH(QByteArray, junk);
    // The newline after the junk makes the header start its own line. The 10,000-character value
    // shows that long lines are read whole.
    const QByteArray file = junk + "\n[ORVEXA]\nSITE=" + QByteArray(10000, 'a') + "\n" + junk;
    IniFile ini = IniFile::fromBytes(file);
    QCOMPARE(ini.value("ORVEXA", "SITE").value_or(QString()).size(), 10000);
    ini.setValue("ORVEXA", "COM", "4");
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    QCOMPARE(again.value("ORVEXA", "COM").value_or(QString()), QString("4"));
    QCOMPARE(again.value("ORVEXA", "SITE").value_or(QString()).size(), 10000);
    // The bytes before the section survive the edit unchanged.
    QVERIFY(ini.toBytes().startsWith(junk));
}

// What cannot be written back as it was read is not read: it holds no value,
// takes none, and is never saved.
void TestIniFile::unreadable_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<IniFile::Unreadable>("why");
    using U = IniFile::Unreadable;
    const QString text = "[ORVEXA]\r\nCOM=3\r\nSITE=Güneş\r\n";
    // This mark begins with the UTF-16 little-endian mark, so it must be reported as UTF-32 and
    // not read as UTF-16.
    QTest::newRow("utf-32 le with BOM")
        << QByteArray("\xFF\xFE\0\0", 4) + wide(QStringEncoder::Utf32LE, text) << U::Utf32;
    QTest::newRow("utf-32 be with BOM")
        << QByteArray("\0\0\xFE\xFF", 4) + wide(QStringEncoder::Utf32BE, text) << U::Utf32;
    // A file with only the mark and no text gets the same verdict.
    QTest::newRow("utf-32 le BOM alone") << QByteArray("\xFF\xFE\0\0", 4) << U::Utf32;
    QTest::newRow("utf-16 le without BOM") << le16(text) << U::Utf16WithoutBom;
    QTest::newRow("utf-16 be without BOM") << be16(text) << U::Utf16WithoutBom;
    QTest::newRow("utf-16 without BOM, all Turkish letters")
        << le16("[Ş]\nğüşıöç=ĞÜŞİÖÇ\n") << U::Utf16WithoutBom;
    // UTF-32 without a mark is reported with the same reason as UTF-16 without one.
    QTest::newRow("utf-32 without BOM")
        << wide(QStringEncoder::Utf32LE, text) << U::Utf16WithoutBom;
    // One extra byte after the text makes the UTF-16 byte count odd.
    QTest::newRow("utf-16 le BOM, odd byte count") << kBomLE + le16(text) + "\n" << U::BrokenUtf16;
    // In little-endian order these two bytes are a low surrogate with no high surrogate before it.
    QTest::newRow("utf-16 le BOM, lone low surrogate")
        << kBomLE + le16("[ORVEXA]\nSITE=") + QByteArray("\x00\xDC", 2) + le16("\n")
        << U::BrokenUtf16;
    // The high surrogate is the last unit, with no low surrogate after it.
    QTest::newRow("utf-16 be BOM, high surrogate at the end")
        << kBomBE + be16("[ORVEXA]\nSITE=a") + QByteArray("\xD8\x3D", 2) << U::BrokenUtf16;
    QTest::newRow("utf-16 be BOM, high surrogate before a letter")
        << kBomBE + be16("[ORVEXA]\nSITE=") + QByteArray("\xD8\x3D", 2) + be16("a\n")
        << U::BrokenUtf16;
}

void TestIniFile::unreadable() {
    QFETCH(QByteArray, file);
    QFETCH(IniFile::Unreadable, why);
    IniFile ini = IniFile::fromBytes(file);
    QCOMPARE(ini.unreadable(), why);
    // The value is missing before the edits and stays missing after them: setValue leaves an
    // unreadable file as it is, and toBytes returns the input bytes.
    QVERIFY(!ini.value("ORVEXA", "COM"));
    ini.setValue("ORVEXA", "COM", "5");
    ini.setValue("Yeni", "k", "v");
    QVERIFY(!ini.value("ORVEXA", "COM"));
    QCOMPARE(ini.toBytes(), file);

    QTemporaryDir dir;
    const QString path = dir.filePath("orvexa.ini");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const IniFile loaded = IniFile::load(path);
    QCOMPARE(loaded.unreadable(), why);
    // Saving is refused both over the original file and at a new path. The checks below confirm
    // the original bytes are intact and other.ini was never created.
    QVERIFY(!loaded.save(path));
    QVERIFY(!ini.save(dir.filePath("other.ini")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), file);
    QVERIFY(!QFile::exists(dir.filePath("other.ini")));
}

void TestIniFile::savesAndReplaces() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("orvexa.ini");
    // A path with no file behind it loads as an empty file.
    QVERIFY(IniFile::load(path).toBytes().isEmpty());  // missing file reads as empty

    // A default-constructed IniFile starts empty, like a fresh file.
    IniFile ini;
    ini.setValue("S", "k", "ş");
    QVERIFY(ini.save(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[S]\nk=\xC5\x9F\n"));  // utf-8, no BOM, LF
    // The value saved in UTF-8 loads back with both names in the other case.
    QCOMPARE(IniFile::load(path).value("s", "K").value_or(QString()), QString("ş"));

    // Saving fails both when the path is a directory and when parent folders are missing.
    QVERIFY(!ini.save(dir.path()));                            // a folder
    QVERIFY(!ini.save(dir.filePath("missing/folder/x.ini")));  // no such folder
}

// The tests create no widgets, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
