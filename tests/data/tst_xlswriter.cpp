// The .xls writer, its files read back with two independent readers,
// xls2csv (catdoc) and ssconvert (gnumeric), and with the tests' own reader
// (support/xlsreader), which also checks the structures those two pass over.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>

#include "xlsreader.h"
#include "xlswriter.h"

using Rows = QList<QStringList>;
// Registers the list-of-rows type with Qt's meta-type system, so that QTest data columns can carry
// whole tables and QFETCH(Rows, ...) can read them back.
Q_DECLARE_METATYPE(Rows)

namespace {

// Returns the program's standard output. It waits up to 600,000 ms. On a timeout, a failed start,
// a crash or a nonzero exit code, it logs the first 2000 bytes of standard error and returns an
// empty array. The callers then see empty CSV or no sheets, and the sheet-count comparisons fail.
QByteArray runReader(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError().left(2000);
        return {};
    }
    return p.readAllStandardOutput();
}

// Trailing empty cells and rows are left out: the readers differ there.
Rows trimmed(Rows rows) {
    // Example: {{"a",""},{"",""},{}} first becomes {{"a"},{},{}}, and the trailing empty rows are
    // then dropped, leaving {{"a"}}. An empty row in the middle stays.
    for (QStringList& row : rows)
        while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
    while (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
}

// CSV where a field in double quotes may hold separators, line breaks and
// doubled quotes.
Rows parseCsv(const QString& text) {
    // `any` records whether the current line has seen a quote, a comma or a character. A line
    // holding only `""` or `,` therefore still yields fields, while a blank line yields an empty
    // row. Example: `a,"b""c"` followed by a line break gives the row {"a", "b\"c"}.
    Rows rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote, and the second one is
            // skipped.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            if (any || !field.isEmpty()) row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last row, when the text does not end in a line break.
    if (any || !field.isEmpty()) rows << (row << field);
    return trimmed(rows);
}

// xls2csv writes every sheet as CSV and separates the sheets with form feeds. Its sheets get empty
// names, because it prints none.
QList<XlsSheet> readWithXls2csv(const QString& path) {
    const QString out = QString::fromUtf8(
        runReader(QStringLiteral("xls2csv"), {QStringLiteral("-d"), QStringLiteral("utf-8"),
                                              QStringLiteral("-q"), QStringLiteral("3"), path}));
    QList<XlsSheet> sheets;
    QStringList pages = out.split(u'\f');  // the sheet break
    // A final form feed leaves a blank last piece, which is not a sheet.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (const QString& page : pages) sheets.append({{}, parseCsv(page)});
    return sheets;
}

// ssconvert is given the -S option and a file pattern with %n and %s, so it writes one CSV file
// per sheet, named by sheet number and sheet name. The files live in a temporary folder that is
// removed when this function returns.
QList<XlsSheet> readWithSsconvert(const QString& path) {
    QTemporaryDir dir;
    runReader(QStringLiteral("ssconvert"),
              {QStringLiteral("-S"), QStringLiteral("-T"), QStringLiteral("Gnumeric_stf:stf_csv"),
               path, dir.filePath(QStringLiteral("sheet-%n-%s.csv"))});
    // The files are keyed by sheet number. QMap::values() then returns the sheets in ascending
    // number order. entryList sorts by name, which would put sheet-10 before sheet-2.
    static const QRegularExpression re(QStringLiteral("^sheet-(\\d+)-(.*)\\.csv$"));
    QMap<int, XlsSheet> byNumber;
    for (const QString& file : QDir(dir.path()).entryList(QDir::Files)) {
        const auto m = re.match(file);
        if (!m.hasMatch()) continue;
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // The sheet name is taken from the file name.
        byNumber[m.captured(1).toInt()] = {m.captured(2), parseCsv(QString::fromUtf8(f.readAll()))};
    }
    return byNumber.values();
}

// These names serve both as labels in the data rows and as the keys that readBack dispatches on.
const QString kXls2csv = QStringLiteral("xls2csv");
const QString kSsconvert = QStringLiteral("ssconvert");
const QString kOwn = QStringLiteral("own reader");

// The sheets as the reader sees them (sheet names: not from xls2csv); the
// own reader's findings fail the test.
QList<XlsSheet> readBack(const QString& reader, const QString& path) {
    // Any name other than the two external readers goes to the tests' own reader.
    if (reader == kXls2csv) return readWithXls2csv(path);
    if (reader == kSsconvert) return readWithSsconvert(path);
    const XlsContents read = ReadXls(path);
    // The own reader's problems are logged (the first 20) and yield no sheets, so the caller's
    // sheet-count check fails.
    if (!read.problems.isEmpty()) {
        qWarning() << read.problems.mid(0, 20);
        return {};
    }
    return read.sheets;
}

// Writes the rows, the first one the header; empty on success, else the error.
QString writeXls(const QString& path, const Rows& rows) {
    // rows.value(0) gives an empty header when rows is empty. The loop stops at the first refused
    // row, and finish() runs only when every row was accepted.
    TXlsWriter w(path, rows.value(0));
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (!w.addRow(rows[i])) return w.error();
    return w.finish() ? QString() : w.error();
}

// The expected contents: every cell cut to the writer's per-cell limit, then trimmed like the
// readers' output. For example, a 40,000-character text is expected as its first kCellChars
// characters.
Rows cutToCells(Rows rows) {
    for (QStringList& row : rows)
        for (QString& cell : row) cell.truncate(TXlsWriter::kCellChars);
    return trimmed(rows);
}

// Hidden and system entries are counted too, so any spool or temporary file left beside the target
// shows up in the comparisons.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// An unreadable file gives an empty string.
QString fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    // A failed QVERIFY here is recorded, but it ends only this helper, not the calling test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// The sample mixes letters that are inside Latin-1 (ç, ö, ü) with letters outside it (ğ, ı, İ, ş).
// Strings containing the latter cannot be stored one byte per character.
const QString kTurkish = QStringLiteral("çğıİöşüÇĞÖŞÜ");
const QStringList kNames = {QStringLiteral("Ayşe Yılmaz"),  QStringLiteral("Çağrı Öztürk"),
                            QStringLiteral("İsmail Şahin"), QStringLiteral("Gülşen Ağaoğlu"),
                            QStringLiteral("Mehmet Demir"), QStringLiteral("Ümit Işık"),
                            QStringLiteral("Zeynep Kaya")};

// A long text of the given length built from the sample.
QString longText(const QString& sample, int length) {
    // Each copy of the sample is followed by a cycling digit from 0 to 9, so the repeats differ.
    // The result is then cut to exactly `length`. Example: longText("ab", 5) builds "ab0ab1" and
    // returns "ab0ab".
    QString s;
    s.reserve(length + sample.size());
    for (int i = 0; s.size() < length; ++i) s += sample + QString::number(i % 10);
    s.truncate(length);
    return s;
}

// Rows of an operations list. Few distinct texts (xls2csv reads only the
// first 65,536 shared strings), yet every row its own: the first two cells
// tell the row number.
QStringList operationRow(int r, int columns) {
    // Example: r = 300 with 4 columns gives {"1", "Zeynep Kaya 44", "Şube 2", "İade"}. Here
    // 300/256 = 1, 300 % 7 = 6 picks the name, 300 % 256 = 44, (300+2) % 50 = 2, and 300 % 3 = 0.
    // Together, 1×256+44 gives back the row number 300.
    QStringList row;
    for (int c = 0; c < columns; ++c) {
        switch (c % 4) {
            case 0:
                row << QString::number(r / 256 + c);
                break;
            case 1:
                row << kNames[r % kNames.size()] + QStringLiteral(" %1").arg(r % 256);
                break;
            case 2:
                row << QStringLiteral("Şube %1").arg((r + c) % 50);
                break;
            default:
                row << (r % 3 ? QStringLiteral("Yükleme") : QStringLiteral("İade"));
        }
    }
    return row;
}

// Rows whose texts are nearly all distinct, of many lengths.
QStringList distinctRow(int r) {
    // Two of the three texts are unique to each row, because of the row number and the multiple of
    // 7919. The product is taken in 64 bits. 200,000 rows therefore hold about 400,000 distinct
    // strings.
    return {QStringLiteral("İşlem %1 ").arg(r) + QString(r % 97, u'x'),
            QStringLiteral("ref-%1").arg(qint64(r) * 7919), kNames[r % kNames.size()]};
}

QStringList operationHeader(int columns) {
    QStringList header;
    // The header reads "Sütun 1" … "Sütun n".
    for (int c = 0; c < columns; ++c) header << QStringLiteral("Sütun %1").arg(c + 1);
    return header;
}

}  // namespace

// Every test writes into a fresh temporary folder. It reads the result back with xls2csv, with
// ssconvert or with the own reader, and also checks which entries the folder holds afterwards.
class TstXlsWriter : public QObject {
    Q_OBJECT

    // Each sheet: the header row, then the data rows in turn.
    static void checkSheets(const QList<XlsSheet>& sheets, const QString& reader,
                            const QStringList& header, const QList<int>& sheetRows,
                            const std::function<QStringList(int)>& row) {
        // sheetRows gives each sheet's row count, with its header row included.
        QCOMPARE(sheets.size(), sheetRows.size());
        // `next` counts data rows across all sheets. A later sheet's first data row therefore
        // continues where the previous sheet stopped, while the repeated header row is not
        // counted.
        int next = 0;
        for (qsizetype s = 0; s < sheets.size(); ++s) {
            const Rows& got = sheets[s].rows;
            QCOMPARE(got.size(), sheetRows[s]);
            QCOMPARE(got[0], header);
            for (qsizetype r = 1; r < got.size(); ++r, ++next) {
                const QStringList expected = row(next);
                QVERIFY2(got[r] == expected,
                         qPrintable(QStringLiteral("sheet %1 row %2: %3 for %4")
                                        .arg(s + 1)
                                        .arg(r)
                                        .arg(got[r].join(u'|'), expected.join(u'|'))));
            }
            // Sheet names can only be checked with readers that report them. The first sheet is
            // "İşlemler", and later ones are "İşlemler 2", "İşlemler 3", and so on.
            if (reader != kXls2csv) {
                const QString name =
                    s == 0 ? QStringLiteral("İşlemler") : QStringLiteral("İşlemler %1").arg(s + 1);
                QCOMPARE(sheets[s].name, name);
            }
        }
        // The data rows seen must equal the total minus one header per sheet. For {65536, 2}, that
        // is 65538 − 2 = 65536.
        QCOMPARE(next, std::accumulate(sheetRows.begin(), sheetRows.end(), 0) - sheetRows.size());
    }

  private slots:
    // A missing reader fails the whole run rather than skipping, so the read-back checks are never
    // silently left out.
    void initTestCase() {
        for (const char* program : {"xls2csv", "ssconvert"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty(),
                     "the readers come with catdoc and gnumeric (scripts/install.sh)");
    }

    // Each of the five tables is paired with each of the three readers, which gives fifteen rows.
    void cellsReadBack_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("continued");  // the file has strings run on into CONTINUE records

        const Rows turkish = {
            {QStringLiteral("Abone"), QStringLiteral("Açıklama")},
            {kTurkish, QStringLiteral("İSTANBUL ığdır")},
            {QStringLiteral("Ağrı"), QStringLiteral("Şırnak ") + kTurkish.toUpper()},
        };
        // These cells hold commas, quotes and line breaks that a CSV reader must see quoted. Some
        // cells are nothing but a line break or a comma.
        const Rows punctuation = {
            {QStringLiteral("Metin"), QStringLiteral("Not, ayrıca"), QStringLiteral("\"Tırnak\"")},
            {QStringLiteral("a,b,c"), QStringLiteral("\"alıntı\" ve \"\""), QStringLiteral("\"")},
            {QStringLiteral("satır 1\nsatır 2\nsatır 3"), QStringLiteral(" boşluklu "),
             QStringLiteral("\"a\nb\",c")},
            {QStringLiteral("\n"), QStringLiteral(","), QStringLiteral("'")},
        };
        // The third row has only empty cells and becomes an empty row after trimming. xls2csv
        // prints nothing for it. The last row is shorter than the header.
        const Rows empties = {
            {QStringLiteral("A"), QString(), QStringLiteral("C"), QStringLiteral("D")},
            {QString(), QStringLiteral("b"), QString(), QStringLiteral("d")},
            {QString(), QString(), QString(), QString()},
            {QStringLiteral("x")},
        };
        // Wide and one-byte texts, past the cell limit and at it.
        const Rows longTexts = {
            {QStringLiteral("Uzun"), QStringLiteral("Kısa")},
            {longText(kTurkish + QStringLiteral(" uzun metin\n"), 40000), QStringLiteral("ok")},
            {longText(QStringLiteral("plain text, "), 40000), QStringLiteral("ok")},
            {longText(kTurkish, TXlsWriter::kCellChars), longText(QStringLiteral("ab"), 32768)},
        };
        // Distinct strings of many lengths, one-byte and wide mixed, so that
        // CONTINUE records (each 8224 bytes at most) start at every kind of
        // place: between strings, inside one-byte and inside wide characters.
        // The texts take over 40 records' worth of bytes.
        Rows run = {{QStringLiteral("No"), QStringLiteral("Metin"), QStringLiteral("Ad")}};
        // Two rows in three start with one-byte "satir-", and every third starts with the wide
        // kTurkish. The run of x's has (i×37) % 181 characters, ranging from 0 to 180. Example: i
        // = 5 gives 185 % 181 = 4, so the text is "satir-x0x15". The trailing number keeps every
        // text distinct.
        for (int i = 0; i < 3000; ++i) {
            const QString text = (i % 3 ? QStringLiteral("satir-") : kTurkish) +
                                 longText(QStringLiteral("x"), (i * 37) % 181) + QString::number(i);
            run << QStringList{QString::number(i), text, kNames[i % kNames.size()]};
        }

        for (const QString& reader : {kXls2csv, kSsconvert, kOwn}) {
            // Rows are named "table, reader".
            const auto add = [&reader](const char* name, const Rows& rows, bool continued) {
                QTest::addRow("%s, %s", name, qPrintable(reader)) << reader << rows << continued;
            };
            add("Turkish letters", turkish, false);
            add("commas, quotes, line breaks", punctuation, false);
            add("empty cells", empties, false);
            add("texts past 32,767 characters", longTexts, true);
            add("strings over CONTINUE records", run, true);
        }
    }

    void cellsReadBack() {
        QFETCH(QString, reader);
        QFETCH(Rows, rows);
        QFETCH(bool, continued);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("islemler.xls"));
        // The write must report no error.
        QCOMPARE(writeXls(path, rows), QString());
        // Only the target file may remain: no spool or temporary files.
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("islemler.xls")});
        // The own reader confirms that the file really splits strings over CONTINUE records.
        // Without that check, a passing read-back would prove nothing about continuation.
        if (continued) {
            const XlsContents own = ReadXls(path);
            QVERIFY(own.continueRecords > 8);
            QVERIFY(own.stringsContinued >= 4);
        }

        const QList<XlsSheet> sheets = readBack(reader, path);
        QCOMPARE(sheets.size(), 1);
        Rows expected = cutToCells(rows);
        // xls2csv prints nothing for a row without cells.
        if (reader == kXls2csv) expected.removeAll(QStringList());
        const Rows& got = sheets[0].rows;
        QCOMPARE(got.size(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r)
            QVERIFY2(got[r] == expected[r], qPrintable(QStringLiteral("row %1").arg(r)));
    }

    // A sheet holds 65,536 rows, its header row included, so 65,535 data
    // rows; the next data row starts a new sheet that repeats the header.
    void sheetBoundaries_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("sheetRows");

        for (const QString& reader : {kXls2csv, kSsconvert, kOwn}) {
            const auto add = [&reader](const char* name, int dataRows, int columns,
                                       const QList<int>& sheetRows) {
                QTest::addRow("%s, %s", name, qPrintable(reader))
                    << reader << dataRows << columns << sheetRows;
            };
            // 65,534 data rows plus the header fit one sheet with one row to spare.
            add("65,535 rows in all", 65534, 4, {65535});
            // 65,535 data rows fill one sheet exactly.
            add("65,536 rows in all", 65535, 4, {65536});
            // Past 7 MB: the compound file needs DIFAT sectors.
            add("65,537 rows in all", 65536, 8, {65536, 2});
            // With 131,072 data rows, 65,535 go into each of the first two sheets and 2 into the
            // third, each sheet under its own header.
            add("131,073 rows in all", 131072, 1, {65536, 65536, 3});
        }
    }

    void sheetBoundaries() {
        QFETCH(QString, reader);
        QFETCH(int, dataRows);
        QFETCH(int, columns);
        QFETCH(QList<int>, sheetRows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("islemler.xls"));
        const QStringList header = operationHeader(columns);
        {
            TXlsWriter w(path, header);
            // The first refused row ends the test.
            for (int r = 0; r < dataRows; ++r) QVERIFY(w.addRow(operationRow(r, columns)));
            QVERIFY2(w.finish(), qPrintable(w.error()));
        }
        // 109 × 128 × 512 = 7,143,424 bytes. This is the most a compound file with 512-byte
        // sectors reaches when its header lists up to 109 FAT sectors, each mapping 128 sectors.
        // Only the 8-column file is checked against it.
        if (columns == 8) QVERIFY(QFileInfo(path).size() > 109 * 128 * 512);
        // Each expected row is regenerated from its running data-row number.
        checkSheets(readBack(reader, path), reader, header, sheetRows,
                    [columns](int r) { return operationRow(r, columns); });
    }

    // Over 65,536 distinct strings (32-bit string numbers), more than the
    // writer keeps in its look-up at once. xls2csv reads only the first
    // 65,536 shared strings, so it sits this one out.
    void distinctStrings_data() {
        QTest::addColumn<QString>("reader");
        QTest::newRow("ssconvert") << kSsconvert;
        QTest::newRow("own reader") << kOwn;
    }

    void distinctStrings() {
        QFETCH(QString, reader);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("islemler.xls"));
        const QStringList header = {QStringLiteral("İşlem"), QStringLiteral("Referans"),
                                    QStringLiteral("Abone")};
        // 200,000 data rows, at 65,535 per sheet, leave 200,000 − 196,605 = 3,395 for the fourth
        // sheet. With its header, that sheet has 3,396 rows.
        const int dataRows = 200000;
        {
            TXlsWriter w(path, header);
            for (int r = 0; r < dataRows; ++r) QVERIFY(w.addRow(distinctRow(r)));
            QVERIFY2(w.finish(), qPrintable(w.error()));
        }
        checkSheets(readBack(reader, path), reader, header, {65536, 65536, 65536, 3396},
                    distinctRow);
    }

    void replacesTargetOnlyOnSuccess() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("islemler.xls"));
        writeText(path, QStringLiteral("önceki dosya"));
        const Rows rows = {{QStringLiteral("Ad")}, {QStringLiteral("Şule")}};
        {
            TXlsWriter w(path, rows[0]);
            // A 100-byte limit makes finish() fail. The earlier file must be intact both while the
            // writer still exists and after it is destroyed.
            w.setWriteLimit(100);
            QVERIFY(w.addRow(rows[1]));
            QVERIFY(!w.finish());
            QCOMPARE(fileText(path), QStringLiteral("önceki dosya"));
        }
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("islemler.xls")});
        QCOMPARE(fileText(path), QStringLiteral("önceki dosya"));

        // A write without a limit then replaces the earlier file, and no other entry appears.
        QCOMPARE(writeXls(path, rows), QString());
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("islemler.xls")});
        QCOMPARE(readBack(kOwn, path).value(0).rows, rows);
        // xls2csv is called directly here, not through readBack.
        QCOMPARE(readWithXls2csv(path).value(0).rows, rows);
    }

    // The disk fills at some point of the export: before anything reached
    // it, while rows are spooled, while the file itself is written.
    void failedWriteLeavesNothing_data() {
        // A limit above 1 is still expected to fail (see the QVERIFY(!ok) below). So what the
        // limit counts includes the spooled rows as well as the file itself.
        QTest::addColumn<double>("limit");  // of the finished file's size
        QTest::addColumn<bool>("existing");
        for (bool existing : {false, true}) {
            const char* target = existing ? "over an existing file" : "new file";
            QTest::addRow("nothing written, %s", target) << 0.0 << existing;
            QTest::addRow("spooling rows, %s", target) << 0.4 << existing;
            QTest::addRow("writing the file, %s", target) << 1.3 << existing;
            QTest::addRow("near the end, %s", target) << 1.9 << existing;
        }
    }

    void failedWriteLeavesNothing() {
        QFETCH(double, limit);
        QFETCH(bool, existing);
        // 30,000 rows of 8 columns make a reference file whose size scales the limits.
        const int rows = 30000, columns = 8;
        const QStringList header = operationHeader(columns);
        QTemporaryDir full;
        const QString whole = full.filePath(QStringLiteral("whole.xls"));
        {
            TXlsWriter w(whole, header);
            for (int r = 0; r < rows; ++r) QVERIFY(w.addRow(operationRow(r, columns)));
            QVERIFY(w.finish());
        }
        const qint64 size = QFileInfo(whole).size();
        // 3 << 20 is 3 MiB.
        QVERIFY(size > 3 << 20);  // the spools go to disk while rows are added

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("islemler.xls"));
        if (existing) writeText(path, QStringLiteral("önceki dosya"));
        const QStringList before = entriesOf(dir.path());
        {
            TXlsWriter w(path, header);
            // For example, 0.4 allows 40% of the reference file's size. 0.0 allows no byte at all.
            w.setWriteLimit(qint64(limit * size));
            bool ok = true;
            // Either addRow or finish() may be the call that hits the limit.
            for (int r = 0; r < rows && ok; ++r) ok = w.addRow(operationRow(r, columns));
            if (ok) ok = w.finish();
            QVERIFY(!ok);
            // The error must name the target and carry the system's text for ENOSPC, so that a
            // reached limit reads like a full disk.
            QVERIFY2(w.error().contains(path), qPrintable(w.error()));
            QVERIFY2(w.error().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                     qPrintable(w.error()));
            // Already gone before the writer is.
            QCOMPARE(entriesOf(dir.path()), before);
            // After a failure, the writer refuses any further row and a second finish().
            QVERIFY(!w.addRow({QStringLiteral("x")}));
            QVERIFY(!w.finish());
        }
        QCOMPARE(entriesOf(dir.path()), before);
        // An existing target keeps its earlier content.
        if (existing) QCOMPARE(fileText(path), QStringLiteral("önceki dosya"));
    }

    void missingFolder() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Raporlar"));
        const QString path = folder + QStringLiteral("/islemler.xls");
        // The writer does not create the missing folder. The error already shows on the first row.
        TXlsWriter w(path, {QStringLiteral("Ad")});
        QVERIFY(!w.addRow({QStringLiteral("Şule")}));
        QVERIFY(!w.finish());
        QVERIFY2(w.error().contains(path), qPrintable(w.error()));
        QVERIFY2(w.error().contains(QStringLiteral("does not exist")), qPrintable(w.error()));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(entriesOf(dir.path()), QStringList());
    }

    void folderNotWritable() {
        // Folder permissions do not stop root, so the test cannot fail the write that way.
        if (geteuid() == 0) QSKIP("root writes into any folder");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("islemler.xls"));
        // Read and execute only: the folder cannot take new entries.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        TXlsWriter w(path, {QStringLiteral("Ad")});
        // && short-circuits, so finish() is not called once addRow fails.
        const bool ok = w.addRow({QStringLiteral("Şule")}) && w.finish();
        // Write access is restored before any check, so QTemporaryDir can remove the folder even
        // when a check ends the test early.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!ok);
        QVERIFY2(w.error().contains(path), qPrintable(w.error()));
        QCOMPARE(entriesOf(dir.path()), QStringList());
    }

    void refusesMoreColumnsThanASheetHolds_data() {
        QTest::addColumn<int>("headerColumns");
        QTest::addColumn<int>("rowColumns");
        QTest::addRow("header") << 257 << 1;
        QTest::addRow("row") << 3 << 257;
    }

    void refusesMoreColumnsThanASheetHolds() {
        QFETCH(int, headerColumns);
        QFETCH(int, rowColumns);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("islemler.xls"));
        {
            TXlsWriter w(path, operationHeader(headerColumns));
            // A one-cell row is accepted only when the header fits within 256 columns. With a
            // 257-column header, even the first row is refused.
            QVERIFY(w.addRow(operationRow(0, 1)) == (headerColumns <= 256));
            // Either the 257-column row or finish() must fail.
            QVERIFY(!(w.addRow(operationRow(1, rowColumns)) && w.finish()));
            QVERIFY2(w.error().contains(QStringLiteral("256")), qPrintable(w.error()));
        }
        QCOMPARE(entriesOf(dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstXlsWriter)
#include "tst_xlswriter.moc"
