// The receipt documents, exported and printed for real and read back with
// poppler's pdftotext, pdfinfo and pdffonts.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "capturingprinter.h"
#include "guards.h"
#include "pdfwords.h"
#include "programpath.h"
#include "receipt.h"
#include "receiptdata.h"
#include "receiptprinter.h"
#include "sayi2str.h"

// Lets TReceiptKind be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(TReceiptKind)

namespace {

// Tolerance for positions read back from the PDF; cells and words may differ by this much on each
// side.
constexpr double kTol = 0.5;  // mm
// Offset in mm of the printable area on the page; pageRect adds it to the form's own coordinates.
constexpr double kMargin = 10.0;

// Splits pdfinfo's "Key: value" lines at the first colon, e.g. "Pages: 1" gives Pages → "1"; lines
// without a colon, or starting with one, are dropped, and a repeated key keeps its last value.
QMap<QString, QString> pdfInfo(const QString& pdf) {
    QMap<QString, QString> info;
    for (const QString& line : runProgram(QStringLiteral("pdfinfo"), {pdf}).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0) info[line.left(colon)] = line.mid(colon + 1).trimmed();
    }
    return info;
}

// A cell of the paper form in printable-area millimetres, as the form is
// drawn: left and right edge, top and height.
struct Cell {
    const char* name;
    double left, right, top, height;
    QString text;
    char align;  // L left, C centred across, B both ways, V centred down
};

QRectF pageRect(const Cell& c) {
    // Form coordinates shifted by the margin: the title cell 10..180 at top 0.1 becomes a 170 × 14
    // mm rectangle at (20, 10.1).
    return QRectF(c.left + kMargin, c.top + kMargin, c.right - c.left, c.height);
}

// A record together with the PDF title and subject that exportSample passes to ExportPdf.
struct Sample {
    MakbuzData data;
    QString title, subject;
};

Sample loadSample() {
    Sample s;
    MakbuzData& m = s.data;
    m.SITE_ISMI = "Çamlıca Evleri Sitesi";
    m.KONTOR = "200";
    m.KWH = "80.0 kWh";
    m.UnitePrice = "2.50";
    m.ABONE_ISMI = "Şükrü Güneş";
    m.APARTMAN = "C Blok";
    m.KAT = "4";
    m.DAIRE = "16";
    m.ADRES = "Işıklar Cad. No 12 Çankaya";
    m.TEL1 = "0312 555 66 77";
    m.TEL2 = "0532 111 22 33";
    m.SAYAC_SERINO = "1234567";
    m.YUKLENME_TARIHI = "05.03.2025 14:22:07";
    m.FATURA_NO = "1049";
    m.Odeme = "Peşin";
    m.Carpan = 5;
    // The sentence starts with a blank and spells the amount both as digits and through Sayi2Str;
    // the same text becomes the PDF subject.
    m.TAHSIL_EDILEN_PARA = QString(" %1 tarihinde, %2 karşılığı, %3 (%4) TL tahsil edilmiştir.")
                               .arg(m.YUKLENME_TARIHI, m.KWH, "1000", Sayi2Str(1000));
    s.title = m.ABONE_ISMI + ": Tahsilat Makbuzu";
    s.subject = m.TAHSIL_EDILEN_PARA;
    return s;
}

Sample refundSample() {
    Sample s;
    MakbuzData& m = s.data;
    m.SITE_ISMI = "Yıldız Konutları";
    m.KONTOR = "37";
    m.KWH = "14.8 kWh";
    m.UnitePrice = "1.75";
    m.ABONE_ISMI = "İlknur Çağlayan";
    // Building, floor and second phone are empty, so the refund checks empty cells and tests
    // whether the load's values linger.
    m.APARTMAN = "";
    m.KAT = "";
    m.DAIRE = "3A";
    m.ADRES = "Ömür Sk.";
    m.TEL1 = "0216 999 88 11";
    m.TEL2 = "";
    m.SAYAC_SERINO = "87654321";
    m.YUKLENME_TARIHI = "11.11.2024 09:05:59";
    m.FATURA_NO = "2210";
    m.Odeme = "Kredi Kartı";
    m.Carpan = 7;
    m.TAHSIL_EDILEN_PARA = QString(" %1 tarihinde, %2 karşılığı, %3 (%4) TL iade edilmiştir.")
                               .arg(m.YUKLENME_TARIHI, m.KWH, "259", Sayi2Str(259));
    s.title = m.ABONE_ISMI + ": Tahsilat Makbuzu";
    s.subject = m.TAHSIL_EDILEN_PARA;
    return s;
}

// Every cell with what it must show for the sample of its kind.
QList<Cell> expectedCells(TReceiptKind kind) {
    const bool iade = kind == TReceiptKind::Iade;
    // The sample is rebuilt on each call, so the expected texts always match what exportSample
    // receives.
    const MakbuzData m = iade ? refundSample().data : loadSample().data;
    // Most labels of fr_Iade start with a blank.
    const QString b = iade ? " " : "";
    return {
        {"title", 10, 180, 0.1, 14.0,
         iade ? "ÖN ÖDEMELİ ELEKTRİK SAYACI KONTÖR İADE MAKBUZU"
              : "ÖN ÖDEMELİ ELEKTRİK SAYACI KONTÖR TAHSİLAT MAKBUZU",
         'B'},
        {"date label", 10, 60, 14.1, 5, b + "Tarih:", 'L'},
        {"YUKLENME_TARIHI", 60, 120, 14.1, 5, m.YUKLENME_TARIHI, 'L'},
        {"Fatura label", 120, 140, 14.1, 5, "Fatura", 'C'},
        {"FATURA_NO", 140, 180, 14.1, 5, m.FATURA_NO, 'L'},
        {"site label", 10, 60, 19.1, 5, b + "Site İsmi:", 'L'},
        {"SITE_ISMI", 60, 180, 19.1, 5, m.SITE_ISMI, 'L'},
        {"subscriber label", 10, 60, 24.1, 5, b + "Abone İsmi:", 'L'},
        {"ABONE_ISMI", 60, 180, 24.1, 5, m.ABONE_ISMI, 'L'},
        {"building label", 10, 60, 29.1, 5, b + "Apartman:", 'L'},
        {"APARTMAN", 60, 180, 29.1, 5, m.APARTMAN, 'L'},
        {"floor label", 10, 60, 34.1, 5, b + "Kat:", 'L'},
        {"KAT", 60, 180, 34.1, 5, m.KAT, 'L'},
        {"flat label", 10, 60, 39.1, 5, b + "Daire:", 'L'},
        {"DAIRE", 60, 180, 39.1, 5, m.DAIRE, 'L'},
        {"address label", 10, 60, 44.1, 5, b + "Adres:", 'L'},
        {"ADRES", 60, 180, 44.1, 5, m.ADRES, 'L'},
        {"tel 1 label", 10, 60, 49.1, 5, b + "Tel 1:", 'L'},
        {"TEL1", 60, 104, 49.1, 5, m.TEL1, 'L'},
        {"tel 2 label", 104, 135, 49.1, 5, " Tel 2:", 'L'},
        {"TEL2", 135, 180, 49.1, 5, m.TEL2, 'L'},
        {"serial label", 10, 60, 54.1, 5, "Sayaç Seri Numarası:", 'L'},
        {"SAYAC_SERINO", 60, 104, 54.1, 5, m.SAYAC_SERINO, 'L'},
        {"payment label", 104, 135, 54.1, 5, " Ödeme:", 'L'},
        {"ODEME", 135, 180, 54.1, 5, m.Odeme, 'L'},
        {"credit label", 10, 60, 59.1, 5,
         iade ? "İade Edilen Kontör:" : "Sayaca Aktarılan Kontör:", 'L'},
        {"KONTOR", 60, 104, 59.1, 5, m.KONTOR, 'L'},
        {"kWh label", 104, 135, 59.1, 5, " kWh Değeri:", 'L'},
        {"KWH", 135, 180, 59.1, 5, m.KWH, 'L'},
        {"multiplier label", 10, 60, 64.0, 5, "Çarpan:", 'L'},
        {"CARPAN", 60, 180, 64.0, 5, QString::number(m.Carpan), 'L'},
        {"unit price label", 10, 60, 69.0, 5, "Birim Fiyat:", 'L'},
        {"UnitePrice", 60, 180, 69.0, 5, m.UnitePrice + " TL", 'L'},
        {"TAHSIL_EDILEN_PARA", 10, 180, iade ? 78.1 : 77.1, 9.0, m.TAHSIL_EDILEN_PARA, 'V'},
    };
}

QRectF unite(const QList<Word>& words) {
    QRectF u;
    // A default QRectF is null, and united() with a null rectangle returns the other one, so the
    // result is the bounding box of the words alone.
    for (const Word& w : words) u = u.united(w.mm);
    return u;
}

bool insideWithTolerance(const QRectF& inner, const QRectF& outer) {
    // The outer rectangle grows by kTol on each side, so a cell from 20 to 70 mm accepts words
    // from 19.5 to 70.5 mm.
    return outer.adjusted(-kTol, -kTol, kTol, kTol).contains(inner);
}

QString exportSample(TReceiptDocument& doc, const Sample& s, QString* error = nullptr) {
    // Prepare reads the shared Makbuz() record, so the sample must be stored there first; the file
    // goes to the path MakbuzPdfPath gives for the invoice number.
    Makbuz() = s.data;
    doc.Prepare();
    const QString path = MakbuzPdfPath(s.data.FATURA_NO);
    const TReceiptResult r = doc.ExportPdf(path, s.title, s.subject);
    if (error) *error = r.error;
    // An empty path means the export failed; the reason is in *error when the caller asked for it.
    return r.ok ? path : QString();
}

}  // namespace

// exported_ holds the words of one export per kind, made once in initTestCase and only read by the
// tests that follow; dir_ is replaced before every test.
class TestReceipt : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cellsOfTheForm_data();
    void cellsOfTheForm();
    void noTextOutsideTheCells_data();
    void noTextOutsideTheCells();
    void framesAndLogo_data();
    void framesAndLogo();
    void pdfProperties_data();
    void pdfProperties();
    void longTextStaysInItsCell_data();
    void longTextStaysInItsCell();
    void unknownFieldPrintsHata();
    void copyIsMarkedInTheTitleBox();

    void writesFolderAndReplacesFile_data();
    void writesFolderAndReplacesFile();
    void failedExportLeavesNoFile_data();
    void failedExportLeavesNoFile();
    void secondReceiptKeepsNothingOfTheFirst();

    void printsTwoCopiesOfThePreparedPage();
    void printFailuresAreReported();
    void realPrinterJobHasTwoPages();
    void noDefaultPrinterIsAClearError();

  private:
    void freshProgramFolder();
    QScopedPointer<QTemporaryDir> dir_;
    QMap<TReceiptKind, QList<Word>> exported_;
};

void TestReceipt::freshProgramFolder() {
    // reset() deletes the previous QTemporaryDir, which removes its files, so no test sees
    // receipts written by an earlier one.
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    // MakbuzPdfPath resolves under this program path, so receipts land in dir_/Makbuzlar (checked
    // in pdfProperties).
    SetProgramFilePath(dir_->filePath("orvexa"));
}

void TestReceipt::initTestCase() {
    // cellsOfTheForm measures expected widths with Liberation Sans, so the same regular and bold
    // faces must be available to Qt.
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"})
        QVERIFY(QFontDatabase::addApplicationFont(
                    QString("/usr/share/fonts/truetype/liberation2/") + file) >= 0);
    // One export per kind, read back once, checked by several tests.
    freshProgramFolder();
    for (TReceiptKind kind : {TReceiptKind::Makbuz, TReceiptKind::Iade}) {
        TReceiptDocument doc(kind);
        QString error;
        const QString pdf =
            exportSample(doc, kind == TReceiptKind::Iade ? refundSample() : loadSample(), &error);
        QVERIFY2(!pdf.isEmpty(), qPrintable(error));
        // The read-back words are kept by kind; cellsOfTheForm, noTextOutsideTheCells and the
        // other slots that use exported_ do not export again.
        exported_[kind] = readWords(pdf);
        QVERIFY(!exported_[kind].isEmpty());
    }
}

void TestReceipt::init() {
    freshProgramFolder();
    // Record and printer are cleared before each test, so no test depends on what an earlier test
    // left behind.
    Makbuz() = MakbuzData{};
    SetReceiptPrinter(nullptr);
}

void TestReceipt::cleanup() {
    // Runs even after a failed check, so a printer installed by a test is never left set for the
    // next one.
    SetReceiptPrinter(nullptr);
}

void TestReceipt::cellsOfTheForm_data() {
    QTest::addColumn<TReceiptKind>("kind");
    QTest::addColumn<int>("index");
    for (TReceiptKind kind : {TReceiptKind::Makbuz, TReceiptKind::Iade}) {
        const QList<Cell> cells = expectedCells(kind);
        for (int i = 0; i < cells.size(); ++i) {
            const QString row =
                QString(kind == TReceiptKind::Iade ? "fr_Iade " : "fr_Makbuz ") + cells[i].name;
            // One row per cell per kind; the row name is the form name plus the cell name, and the
            // index selects the cell from expectedCells.
            QTest::newRow(qPrintable(row)) << kind << i;
        }
    }
}

void TestReceipt::cellsOfTheForm() {
    QFETCH(TReceiptKind, kind);
    QFETCH(int, index);
    const Cell cell = expectedCells(kind).at(index);
    const QRectF rect = pageRect(cell);
    const QList<Word> in = wordsIn(exported_.value(kind), rect);
    // simplified() drops a label's leading blank and collapses runs of spaces, matching how the
    // words are joined.
    QCOMPARE(joined(in), cell.text.simplified());
    for (const Word& w : in)
        QVERIFY2(insideWithTolerance(w.mm, rect),
                 qPrintable(QString("%1 leaves its cell").arg(w.text)));
    // An empty cell, such as the refund's building, stops after the text check, since there is
    // nothing to align.
    if (in.isEmpty()) return;
    const QRectF all = unite(in);
    // Centring is judged by the words' bounding box: its centre must lie within kTol of the cell's
    // centre.
    if (cell.align == 'C' || cell.align == 'B')
        QVERIFY2(qAbs(all.center().x() - rect.center().x()) < kTol, "not centred across");
    if (cell.align == 'V' || cell.align == 'B')
        QVERIFY2(qAbs(all.center().y() - rect.center().y()) < kTol, "not centred down");
    if (cell.align == 'L' || cell.align == 'V') {
        // Left aligned after a small padding; a leading blank shows as the
        // width of a blank (about 1 mm at 10 pt) more.
        const double gap = in.first().mm.left() - rect.left();
        if (cell.text.startsWith(' '))
            QVERIFY2(gap > 1.2 && gap < 2.6, qPrintable(QString::number(gap)));
        else
            QVERIFY2(gap < 1.1, qPrintable(QString::number(gap)));
    }
    // Font and weight, from the words' widths: labels, the title and the
    // payment sentence bold, values regular; 13 pt title, 10 pt cells.
    const QString name = cell.name;
    const bool bold = name.endsWith("label") || name == "title" || name == "TAHSIL_EDILEN_PARA";
    const double pt = name == "title" ? 13.0 : 10.0;
    QFont font("Liberation Sans");
    font.setBold(bold);
    // At 1000 px the advance divided by 1000 is the width per pixel of size; times pt gives
    // points, and 25.4/72 turns points into mm. For example, an advance of 500 at 10 pt gives 5
    // pt, about 1.76 mm.
    font.setPixelSize(1000);
    const QFontMetricsF fm(font);
    for (const Word& w : in) {
        const double expected = fm.horizontalAdvance(w.text) / 1000.0 * pt * 25.4 / 72.0;
        // The allowed error is 1.5 % plus 0.05 mm, e.g. ±0.2 mm for a 10 mm word, which is tight
        // enough to tell bold from regular.
        QVERIFY2(qAbs(w.mm.width() - expected) <= 0.015 * expected + 0.05,
                 qPrintable(QString("%1: %2 mm wide, %3 mm expected for %4 pt%5")
                                .arg(w.text)
                                .arg(w.mm.width())
                                .arg(expected)
                                .arg(pt)
                                .arg(bold ? " bold" : "")));
    }
}

void TestReceipt::noTextOutsideTheCells_data() {
    QTest::addColumn<TReceiptKind>("kind");
    QTest::newRow("fr_Makbuz") << TReceiptKind::Makbuz;
    QTest::newRow("fr_Iade") << TReceiptKind::Iade;
}

void TestReceipt::noTextOutsideTheCells() {
    QFETCH(TReceiptKind, kind);
    const QList<Cell> cells = expectedCells(kind);
    for (const Word& w : exported_.value(kind)) {
        bool found = false;
        // A word counts as placed when its centre lies in some cell, without tolerance; a word in
        // no cell fails with its text.
        for (const Cell& c : cells) found = found || pageRect(c).contains(w.mm.center());
        QVERIFY2(found, qPrintable(QString("\"%1\" lies in no cell").arg(w.text)));
    }
}

void TestReceipt::framesAndLogo_data() {
    QTest::addColumn<TReceiptKind>("kind");
    QTest::newRow("fr_Makbuz") << TReceiptKind::Makbuz;
    QTest::newRow("fr_Iade") << TReceiptKind::Iade;
}

void TestReceipt::framesAndLogo() {
    // The page as poppler draws it: every cell framed on all four sides,
    // the logo inside the left end of the title box.
    QFETCH(TReceiptKind, kind);
    TReceiptDocument doc(kind);
    const QString pdf =
        exportSample(doc, kind == TReceiptKind::Iade ? refundSample() : loadSample());
    QVERIFY(!pdf.isEmpty());
    const double dpi = 200;
    const QString base = dir_->filePath("page");
    QProcess p;
    // The page is rendered at 200 dpi in grey into dir_/page.png (-singlefile drops the page
    // number from the name).
    p.start("pdftoppm", {"-r", QString::number(dpi), "-gray", "-singlefile", "-png", pdf, base});
    QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
    const QImage img(base + ".png");
    QVERIFY(!img.isNull());
    // Pixels per mm, about 7.87 at 200 dpi.
    const double k = dpi / 25.4;
    // Looks through a 7 × 7 pixel window (±3 px, about ±0.4 mm) so rounding of line positions does
    // not matter; grey below 128 counts as dark.
    auto darkNear = [&](QPointF mm) {
        const QPoint c = (mm * k).toPoint();
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (qGray(img.pixel(c.x() + dx, c.y() + dy)) < 128) return true;
        return false;
    };
    for (const Cell& c : expectedCells(kind)) {
        const QRectF r = pageRect(c);
        // Edge points a quarter of the way along, away from the texts.
        const double qx = r.left() + r.width() / 4, qy = r.top() + r.height() / 4;
        for (QPointF pt : {QPointF(qx, r.top()), QPointF(qx, r.bottom()), QPointF(r.left(), qy),
                           QPointF(r.right(), qy)})
            QVERIFY2(darkNear(pt),
                     qPrintable(
                         QString("%1: no frame at %2, %3 mm").arg(c.name).arg(pt.x()).arg(pt.y())));
        // Inside, between the frame and the text, the paper stays white.
        const QPointF inner(r.right() - 0.7, r.bottom() - 0.7);
        // A point 0.7 mm inside the bottom-right corner must be nearly white; only cells wider
        // than 2 mm are checked.
        if (r.width() > 2) QVERIFY(qGray(img.pixel((inner * k).toPoint())) > 200);
    }
    int dark = 0, all = 0;
    // A 12 mm square at 21..33 mm across and 11..23 mm down, inside the left end of the title box,
    // which starts at 20 and 10.1 mm.
    const QRect logo = QRectF(QPointF(21 * k, 11 * k), QPointF(33 * k, 23 * k)).toRect();
    for (int y = logo.top(); y <= logo.bottom(); ++y)
        for (int x = logo.left(); x <= logo.right(); ++x, ++all)
            dark += qGray(img.pixel(x, y)) < 128;
    // Between a tenth and two thirds of the square dark: something is drawn there, but it is not a
    // solid block.
    QVERIFY2(dark > all / 10 && dark < all * 2 / 3, qPrintable(QString::number(dark)));
}

void TestReceipt::pdfProperties_data() {
    QTest::addColumn<TReceiptKind>("kind");
    QTest::newRow("fr_Makbuz") << TReceiptKind::Makbuz;
    QTest::newRow("fr_Iade") << TReceiptKind::Iade;
}

void TestReceipt::pdfProperties() {
    QFETCH(TReceiptKind, kind);
    const Sample s = kind == TReceiptKind::Iade ? refundSample() : loadSample();
    TReceiptDocument doc(kind);
    const QString pdf = exportSample(doc, s);
    QVERIFY(!pdf.isEmpty());
    // The file lands at Makbuzlar/<invoice number>.pdf under the program folder.
    QCOMPARE(pdf, dir_->filePath("Makbuzlar/" + s.data.FATURA_NO + ".pdf"));

    const auto info = pdfInfo(pdf);
    QCOMPARE(info.value("Author"), QStringLiteral("ORVEXA"));
    QCOMPARE(info.value("Title"), s.title);
    QCOMPARE(info.value("Subject"), s.subject.trimmed());  // pdfinfo trims the line
    QCOMPARE(info.value("Pages"), QStringLiteral("1"));
    static const QRegularExpression sizeRe(R"(^([\d.]+) x ([\d.]+) pts)");
    const auto m = sizeRe.match(info.value("Page size"));
    QVERIFY(m.hasMatch());
    // Page size in points converted to mm must be 210 × 110 within 0.4 mm.
    QVERIFY(qAbs(m.captured(1).toDouble() * 25.4 / 72 - 210) <= 0.4);
    QVERIFY(qAbs(m.captured(2).toDouble() * 25.4 / 72 - 110) <= 0.4);

    // Regular and bold Liberation Sans, both embedded.
    const QStringList lines = runProgram("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    QStringList names;
    for (const QString& line : lines) {
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        QVERIFY(cols.size() >= 5);
        // Takes the name after the last '+', dropping the subset prefix that embedded fonts carry.
        names << cols.first().section('+', -1);
        // The first yes is pdffonts' embedded column, followed by the subset and Unicode columns
        // and the object number.
        QVERIFY2(line.contains(QRegularExpression(R"re(\s(yes)\s+(yes|no)\s+(yes|no)\s+\d+)re")),
                 qPrintable("not embedded: " + line));
    }
    names.sort();
    // Sorted, exactly these two names: any further font, or one that is missing, fails.
    QCOMPARE(names, QStringList({"LiberationSans", "LiberationSans-Bold"}));
}

void TestReceipt::longTextStaysInItsCell_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Each row names the field to overwrite and the cell, in form millimetres, where its text must
    // stay.
    QTest::addColumn<bool>("whole");  // the whole text is shown, else a cut text ending in …
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("height");
    const QString longName = "Mehmet Ali Süleymanoğlu Karabulut Çiftçioğlu Yıldırım Öztürk";
    QTest::newRow("name shrinks to fit")
        << "ABONE_ISMI" << longName << true << 60.0 << 180.0 << 24.1 << 5.0;
    QString address;
    // Forty words "Sokak1" to "Sokak40" are far too long for one line of the cell, so the text is
    // cut.
    for (int i = 1; i <= 40; ++i) address += QString("Sokak%1 ").arg(i);
    QTest::newRow("address is cut")
        << "ADRES" << address.trimmed() << false << 60.0 << 180.0 << 44.1 << 5.0;
    QTest::newRow("number in a narrow cell")
        << "FATURA_NO"
        << "123456789012345678901234" << true << 140.0 << 180.0 << 14.1 << 5.0;
    // Eighty W with no blank give no place to break, so the text can only be cut.
    QTest::newRow("unbroken text is cut")
        << "TEL1" << QString(80, 'W') << false << 60.0 << 104.0 << 49.1 << 5.0;
    QTest::newRow("sentence wraps")
        << "TAHSIL_EDILEN_PARA"
        << " 31.12.2025 23:59:59 tarihinde, 123456.7 kWh karşılığı, 987654321 "
           "(DOKUZYÜZSEKSENYEDİMİLYON ALTIYÜZELLİDÖRTBİN ÜÇYÜZYİRMİBİR) TL tahsil edilmiştir."
        << true << 10.0 << 180.0 << 77.1 << 9.0;
}

void TestReceipt::longTextStaysInItsCell() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, top);
    QFETCH(double, height);
    // Only the named field differs from the load sample; every other cell keeps its sample text.
    Sample s = loadSample();
    if (field == "ABONE_ISMI") s.data.ABONE_ISMI = text;
    if (field == "ADRES") s.data.ADRES = text;
    if (field == "FATURA_NO") s.data.FATURA_NO = text;
    if (field == "TEL1") s.data.TEL1 = text;
    if (field == "TAHSIL_EDILEN_PARA") s.data.TAHSIL_EDILEN_PARA = text;
    TReceiptDocument doc(TReceiptKind::Makbuz);
    const QString pdf = exportSample(doc, s);
    QVERIFY(!pdf.isEmpty());
    const QList<Word> words = readWords(pdf);
    const QRectF rect(left + kMargin, top + kMargin, right - left, height);
    const QList<Word> in = wordsIn(words, rect);
    for (const Word& w : in) QVERIFY2(insideWithTolerance(w.mm, rect), qPrintable(w.text));
    const QString shown = joined(in);
    if (whole) {
        QCOMPARE(shown, text.simplified());
    } else {
        // A cut text ends in U+2026 and still shows more than a few characters.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.size() > 5);
        // Without the ellipsis, what is shown must be the start of the full text.
        QVERIFY(text.simplified().startsWith(shown.chopped(1).trimmed()));
    }
    // The neighbours keep their own texts.
    for (const Cell& c : expectedCells(TReceiptKind::Makbuz)) {
        if (QString(c.name) == field || QString(c.name) == "title") continue;
        // The title and cells that overlap the field's cell by more than 0.2 mm are skipped, since
        // they share its area.
        if (pageRect(c).intersects(rect.adjusted(0.2, 0.2, -0.2, -0.2))) continue;
        const QString own = c.name == QString("TAHSIL_EDILEN_PARA")
                                ? s.data.TAHSIL_EDILEN_PARA.simplified()
                                : QString();
        // The payment sentence is compared whole whenever it is not the field under test.
        if (!own.isEmpty()) QCOMPARE(joined(wordsIn(words, pageRect(c))), own);
        for (const Word& w : wordsIn(words, pageRect(c)))
            QVERIFY2(!text.contains(w.text) || c.text.contains(w.text),
                     qPrintable(QString("%1 spilled into %2").arg(w.text, c.name)));
    }
}

void TestReceipt::unknownFieldPrintsHata() {
    // The feed is the only way to the values: an unknown name gives "HATA".
    QVariant v;
    // The field name is not known to the feed, so it must answer "HATA".
    fr_uds_MakbuzGetValue("NO_SUCH_FIELD", v);
    QCOMPARE(v.toString(), QStringLiteral("HATA"));
    // And an empty record gives empty cells, not leftovers or errors.
    TReceiptDocument doc(TReceiptKind::Makbuz);
    // init cleared the record, so the document is prepared from an empty record.
    doc.Prepare();
    const QString pdf = dir_->filePath("empty.pdf");
    QVERIFY(doc.ExportPdf(pdf, "t", "s").ok);
    QStringList texts;
    for (const Word& w : readWords(pdf)) texts << w.text;
    QVERIFY(!texts.contains("HATA"));
    // The unit-price cell adds " TL" itself, so it appears even when the price is empty.
    QVERIFY(texts.contains("TL"));  // the unit price cell's own suffix
}

// A receipt made again carries its mark in the title box, right of the title
// lines and clear of them; the original carries none.
void TestReceipt::copyIsMarkedInTheTitleBox() {
    for (TReceiptKind kind : {TReceiptKind::Makbuz, TReceiptKind::Iade}) {
        TReceiptDocument doc(kind);
        Makbuz() = kind == TReceiptKind::Iade ? refundSample().data : loadSample().data;
        // Preparing with "KOPYA" marks the page as a copy.
        doc.Prepare("KOPYA");
        const QString copy = dir_->filePath("copy.pdf");
        QVERIFY(doc.ExportPdf(copy, "t", "s").ok);
        // The title cell's rectangle on the page: 20 mm across, 10.1 mm down, 170 × 14 mm.
        const QRectF titleBox(kMargin + 10, kMargin + 0.1, 170, 14);
        const QList<Word> words = wordsIn(readWords(copy), titleBox);
        const auto mark = std::find_if(words.cbegin(), words.cend(),
                                       [](const Word& w) { return w.text == "KOPYA"; });
        QVERIFY(mark != words.cend());
        for (const Word& w : words)
            if (w.text != "KOPYA") QVERIFY2(w.mm.right() < mark->mm.left(), qPrintable(w.text));
        // Preparing again without a mark must leave no "KOPYA" on the page.
        doc.Prepare();
        QVERIFY(doc.ExportPdf(copy, "t", "s").ok);
        for (const Word& w : readWords(copy)) QVERIFY(w.text != "KOPYA");
    }
}

void TestReceipt::writesFolderAndReplacesFile_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QByteArray>("oldContent");  // empty: no file yet
    QTest::newRow("folder missing") << false << QByteArray();
    QTest::newRow("folder empty") << true << QByteArray();
    QTest::newRow("file replaced") << true << QByteArray("old receipt 4711 left here\n");
    // Longer than any receipt, so bytes of the old file would remain after the new %%EOF if the
    // file were overwritten rather than replaced whole.
    QTest::newRow("longer file replaced") << true << QByteArray(200000, 'x');
}

void TestReceipt::writesFolderAndReplacesFile() {
    QFETCH(bool, folderExists);
    QFETCH(QByteArray, oldContent);
    const QString folder = dir_->filePath("Makbuzlar");
    if (folderExists) QVERIFY(QDir().mkpath(folder));
    Sample s = loadSample();
    const QString target = folder + "/" + s.data.FATURA_NO + ".pdf";
    // Rows with old content write it at the target before the export.
    if (!oldContent.isEmpty()) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(oldContent);
    }
    TReceiptDocument doc(TReceiptKind::Makbuz);
    QString error;
    QCOMPARE(exportSample(doc, s, &error), target);
    QVERIFY(error.isEmpty());
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    QVERIFY(!bytes.contains("old receipt"));
    QCOMPARE(pdfInfo(target).value("Title"), s.title);
    // Only the receipt in the folder: no temporary file left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{s.data.FATURA_NO + ".pdf"});
}

void TestReceipt::failedExportLeavesNoFile_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("Makbuzlar is a file") << "file";
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("target is a folder") << "dir";
    QTest::newRow("nothing prepared") << "unprepared";
    QTest::newRow("no invoice number") << "nonumber";
    // Writes past a few hundred bytes fail, as on a full disk.
    QTest::newRow("disk full") << "full";
}

void TestReceipt::failedExportLeavesNoFile() {
    QFETCH(QString, obstacle);
    const QString folder = dir_->filePath("Makbuzlar");
    Makbuz() = loadSample().data;
    // The target is computed after the number is cleared, so MakbuzPdfPath gets an empty number.
    if (obstacle == "nonumber") Makbuz().FATURA_NO.clear();
    const QString target = MakbuzPdfPath(Makbuz().FATURA_NO);
    if (obstacle == "file") {
        // A plain file named Makbuzlar stands where the folder must be created.
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (obstacle == "readonly") {
        // Permission bits do not stop root, so the row would prove nothing.
        if (geteuid() == 0) QSKIP("root writes into read-only folders");
        QVERIFY(QDir().mkpath(folder));
        // Owner may read and enter the folder but not create files in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    } else if (obstacle == "dir") {
        // A directory at the target path leaves no place for the PDF file.
        QVERIFY(QDir().mkpath(target));
    }
    TReceiptDocument doc(TReceiptKind::Makbuz);
    if (obstacle != "unprepared") doc.Prepare();
    rlimit savedLimit{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &savedLimit) == 0);
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of
    // killing the test process.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (obstacle == "full") {
        QVERIFY(QDir().mkpath(folder));
        rlimit small = savedLimit;
        // 300 bytes: writes beyond that fail, as on a full disk.
        small.rlim_cur = 300;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    const TReceiptResult r = doc.ExportPdf(target, "t", "s");
    // The limit and signal are restored right after the export, before any QVERIFY below can
    // return early.
    QVERIFY(setrlimit(RLIMIT_FSIZE, &savedLimit) == 0);
    std::signal(SIGXFSZ, savedSignal);
    if (obstacle == "readonly")
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!r.ok);
    // The error must name the target path, so the user sees which file could not be written.
    QVERIFY2(r.error.contains(target), qPrintable(r.error));
    QVERIFY(!QFileInfo(target).isFile());
    // For the "file" row Makbuzlar is not a directory, so there is nothing to list.
    if (QFileInfo(folder).isDir()) {
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }
}

void TestReceipt::secondReceiptKeepsNothingOfTheFirst() {
    // One document object, as the data module holds it: a load, then a
    // refund for another subscriber with several fields empty.
    TReceiptDocument makbuz(TReceiptKind::Makbuz);
    TReceiptDocument iade(TReceiptKind::Iade);
    QVERIFY(!exportSample(makbuz, loadSample()).isEmpty());
    // The refund is exported after the load, through its own document, with the shared record
    // replaced in between.
    const QString second = exportSample(iade, refundSample());
    QVERIFY(!second.isEmpty());
    // The second page shows exactly the second record, cell by cell.
    const QList<Word> words = readWords(second);
    for (const Cell& c : expectedCells(TReceiptKind::Iade))
        QCOMPARE(joined(wordsIn(words, pageRect(c))), c.text.simplified());
    // And preparing the first document again takes the new record too.
    makbuz.Prepare();
    QString all;
    // The texts of every item on the page, joined with blanks, so the checks below can search
    // them.
    for (const TReceiptItem& it : makbuz.PreparedPage().items) all += it.text + ' ';
    // Values of the first record, none of which occur in the refund record.
    for (const char* old : {"Şükrü", "Çamlıca", "1049", "C Blok", "0532", "Peşin", "Işıklar"})
        QVERIFY2(!all.contains(QString::fromUtf8(old)), old);
    QVERIFY(all.contains("İlknur Çağlayan"));
}

void TestReceipt::printsTwoCopiesOfThePreparedPage() {
    Installed<CapturingReceiptPrinter> printer{SetReceiptPrinter};
    TReceiptDocument doc(TReceiptKind::Iade);
    Makbuz() = refundSample().data;
    doc.Prepare();
    // The page is copied before the record changes, so the comparison below is against what was
    // prepared.
    const TPreparedPage prepared = doc.PreparedPage();
    // The record changes after preparation; the print shows what was prepared.
    Makbuz() = loadSample().data;
    const TReceiptResult r = PrintReceipt(doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(printer->jobs.size(), 1);
    // One job with two copies, not two jobs.
    QCOMPARE(printer->jobs[0].copies, 2);
    // The page sent is the prepared one, even though Makbuz() now holds the load record.
    QVERIFY(printer->jobs[0].page == prepared);
    bool hasRefundTitle = false;
    for (const TReceiptItem& it : printer->jobs[0].page.items)
        hasRefundTitle = hasRefundTitle || it.text.contains("KONTÖR İADE MAKBUZU");
    QVERIFY(hasRefundTitle);
}

void TestReceipt::printFailuresAreReported() {
    Installed<CapturingReceiptPrinter> printer{SetReceiptPrinter};
    TReceiptDocument doc(TReceiptKind::Makbuz);
    // A document that was never prepared fails with an error and sends no job.
    TReceiptResult r = PrintReceipt(doc);  // nothing prepared yet
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(printer->jobs.isEmpty());
    // The printer's failure text must reach the caller unchanged.
    printer->failWith = "Kağıt sıkıştı";
    Makbuz() = loadSample().data;
    doc.Prepare();
    r = PrintReceipt(doc);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("Kağıt sıkıştı"));
}

void TestReceipt::realPrinterJobHasTwoPages() {
    // The real QPrinter path, sent to a file instead of a device.
    const QString out = dir_->filePath("job.pdf");
    // The real QPrinter path writes the job to this file.
    QtReceiptPrinter printer(out);
    SetReceiptPrinter(&printer);
    const ScopeExit restore([] { SetReceiptPrinter(nullptr); });
    TReceiptDocument doc(TReceiptKind::Makbuz);
    Makbuz() = loadSample().data;
    doc.Prepare();
    const TReceiptResult r = PrintReceipt(doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    const auto info = pdfInfo(out);
    // Two copies give two pages in the file.
    QCOMPARE(info.value("Pages"), QStringLiteral("2"));
    static const QRegularExpression sizeRe(R"(^([\d.]+) x ([\d.]+) pts)");
    const auto m = sizeRe.match(info.value("Page size"));
    QVERIFY(m.hasMatch());
    QVERIFY(qAbs(m.captured(1).toDouble() * 25.4 / 72 - 210) <= 0.4);
    QVERIFY(qAbs(m.captured(2).toDouble() * 25.4 / 72 - 110) <= 0.4);
    // Both pages carry the same receipt in the same cells.
    for (int page : {1, 2}) {
        // Each page is read on its own and checked cell by cell.
        const QList<Word> words = readWords(out, page);
        for (const Cell& c : expectedCells(TReceiptKind::Makbuz))
            QCOMPARE(joined(wordsIn(words, pageRect(c))), c.text.simplified());
    }
}

void TestReceipt::noDefaultPrinterIsAClearError() {
    // Skipped when a default printer exists, so the test never prints on real paper.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is installed here; not printing on it");
    TReceiptDocument doc(TReceiptKind::Makbuz);
    Makbuz() = loadSample().data;
    doc.Prepare();
    const TReceiptResult r = PrintReceipt(doc);  // the real printer
    QVERIFY(!r.ok);
    // The error must mention the printer so the user knows what is missing.
    QVERIFY2(r.error.contains("printer", Qt::CaseInsensitive), qPrintable(r.error));
}

QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
