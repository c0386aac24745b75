/*
 * Lays out the operations list report as prepared pages, then paints them on a printer or PDF
 * writer. TIslemListFeed serves one row of values at a time through its IslemListRow cursor, and
 * GetValue finds a field by its position in FieldNames. Prepare walks the feed once from its first
 * row and stores every title, caption, shade, cell, total and footer as items of TPreparedPage. It
 * counts the pages before laying any out, so every footer can show "page / pages". Paint and
 * ExportPdf only draw what the last Prepare stored, so Prepare must run first.
 */
#include "islemlistreport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "localclock.h"

namespace {
constexpr qreal kPageHeight = 277;  // A4 inside 10 mm margins
// Vertical sizes use the same unit as the column edges: a 46 title band, then a 15 caption band,
// then lines of 5 down to kLinesBottom.
constexpr qreal kTitleHeight = 46;
constexpr qreal kHeaderHeight = 15;
constexpr qreal kLineHeight = 5;
// Just below kLinesBottom (270), so a page's last data line never overlaps its footer line.
constexpr qreal kFooterTop = 271;  // the page footer's 5 mm line, above the margin
constexpr qreal kLinesBottom = 270;
constexpr qreal kTextPt = 7;
constexpr qreal kCaptionPt = 7.5;
constexpr qreal kTitlePt = 11;
const QColor kShade(240, 240, 240);

const int kRight = Qt::AlignRight | Qt::AlignVCenter;
const int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// Takes the top first, then the horizontal edges, and returns x, y, width and height; band(14, 1,
// 40, 5) gives QRectF(1, 14, 39, 5).
QRectF band(qreal top, qreal left, qreal right, qreal height) {
    return QRectF(left, top, right - left, height);
}

// A zero-height Rule item, so it is a horizontal line from left to right at y.
void rule(TPreparedPage& page, qreal y, qreal left, qreal right) {
    page.items.append(
        {TReceiptItem::Kind::Rule, QRectF(left, y, right - left, 0), {}, false, 0, 0, {}});
}

// Null gives an empty text rather than "0".
QString number(const QVariant& v) {
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// A whole amount, blank when it is zero.
QString blankZero(const QVariant& v) {
    return v.isNull() || v.toLongLong() == 0 ? QString() : QString::number(v.toLongLong());
}

struct Column {
    const char16_t* caption;
    qreal left, right;
};
// The caption edges; the data cells use their own edges, given in Prepare.
const Column kColumns[] = {
    {u"No", 0, 10},
    {u"İşlem Tarihi", 10, 31},
    {u"Abone İsmi", 31, 52},
    {u"Sayaç No", 52, 77},
    {u"Kontör", 77, 102},
    {u"İade Edilen", 102, 126},
    {u"Toplam Tahsil Edilen", 126, 151},
    {u"kWh", 151, 173},
    {u"Ödeme", 173, 190},
};

// Each caption wraps in a band 9 high, starting 3 below top, with its own rule at top + 12; all of
// it fits in kHeaderHeight.
void addPageHeader(TPreparedPage& page, qreal top) {
    for (const Column& c : kColumns) {
        AddTextCell(page, band(top + 3, c.left, c.right, 9), QString::fromUtf16(c.caption), true,
                    kCaptionPt, Qt::AlignCenter | Qt::TextWordWrap, false);
        rule(page, top + 12, c.left, c.right);
    }
}

// The print time on the left and "page / pages" on the right, on the line at kFooterTop.
void addFooter(TPreparedPage& page, const QString& printed, int pageNo, int pages) {
    AddLineCell(page, band(kFooterTop, 1, 69, kLineHeight),
                QStringLiteral("Çıktı Tarihi: ") + printed, false, kTextPt, kLeft);
    AddLineCell(page, band(kFooterTop, 157, 187, kLineHeight),
                QStringLiteral("%1 / %2").arg(pageNo).arg(pages), false, kTextPt, kRight);
}

// The row's fields by name, as the report reads them.
struct Fields {
    // Lets Prepare write field("ISIM") for the current row's value; a name that is no field yields
    // the text "HATA".
    const TIslemListFeed& feed;
    QVariant operator()(const char* name) const {
        QVariant v;
        feed.GetValue(QLatin1String(name), v);
        return v;
    }
};
}  // namespace

// --- the feed

TIslemListFeed::TIslemListFeed(qint64 rowCount, RowAt rowAt)
    : rowCount_(rowCount), rowAt_(std::move(rowAt)) {}

// Built once; a name's index here is its index in the list that rowAt_ returns.
const QStringList& TIslemListFeed::FieldNames() {
    static const QStringList names = {"ISLEM_ID",
                                      "ISIM",
                                      "ADRES",
                                      "TEL1",
                                      "TEL2",
                                      "SAYAC_NO",
                                      "APARTMAN",
                                      "KAT",
                                      "DAIRE_NO",
                                      "KONTOR",
                                      "RKONTOR",
                                      "TKONTOR",
                                      "FATURA_NO",
                                      "T0",
                                      "T1",
                                      "T2",
                                      "T3",
                                      "T4",
                                      "TAHSILAT_YERI",
                                      "COKLU_TARIFE",
                                      "DUSUK_ALARM",
                                      "TARIFE_YAPISI",
                                      "KART_SERINO",
                                      "CIHAZ_ID",
                                      "YUKLENME_TS",
                                      "SITE_ADI",
                                      "PESIN_ODEME",
                                      "OPERATOR",
                                      "KWH",
                                      "BAKIYE",
                                      "CARPAN"};
    return names;
}

// Calls rowAt_ only when the cursor has moved since the last call, so the many GetValue calls for
// one row fetch it once. cachedRow_ starts at -1, so the first call always fetches. A cursor
// outside 0..rowCount_-1 gives an empty list, and every field then reads as a null QVariant.
const QVariantList& TIslemListFeed::current() const {
    if (cachedRow_ != IslemListRow) {
        cached_ =
            IslemListRow >= 0 && IslemListRow < rowCount_ ? rowAt_(IslemListRow) : QVariantList();
        cachedRow_ = IslemListRow;
    }
    return cached_;
}

// A linear search in any letter case: "sayac_no" matches SAYAC_NO at index 5, so the value is
// current().value(5).
void TIslemListFeed::GetValue(const QString& name, QVariant& value) const {
    const QStringList& names = FieldNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (name.compare(names[i], Qt::CaseInsensitive) == 0) {
            value = current().value(i);
            return;
        }
    }
    value = QStringLiteral("HATA");
}

std::optional<QString> TIslemListVariables::value(const QString& name) const {
    // Pairs each name with a pointer to its member; the found text is returned by value.
    const std::pair<const char*, const QString*> vars[] = {{"SITENIN_ADI", &SITENIN_ADI},
                                                           {"BASLANGIC_TARIHI", &BASLANGIC_TARIHI},
                                                           {"BITIS_TARIHI", &BITIS_TARIHI},
                                                           {"ABONE_ISMI", &ABONE_ISMI}};
    for (const auto& [key, text] : vars)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) return *text;
    return std::nullopt;
}

// --- the report

int TIslemListReport::LinesOnFirstPage() {
    // (270 - 46 - 15) / 5 = 41.8, truncated to 41 lines.
    return int((kLinesBottom - kTitleHeight - kHeaderHeight) / kLineHeight);
}

int TIslemListReport::LinesOnPage() {
    // (270 - 15) / 5 = 51 lines.
    return int((kLinesBottom - kHeaderHeight) / kLineHeight);
}

QPageLayout TIslemListReport::PageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

void TIslemListReport::Prepare(TIslemListFeed& feed, const TIslemListVariables& vars,
                               const QDateTime& printedAt) {
    pages_.clear();
    const QString printed = DateTimeText(printedAt, false);
    // The summary takes one line's room after the last row.
    const qint64 lineSlots = feed.rowCount() + 1;
    const int first = LinesOnFirstPage(), other = LinesOnPage();
    // Each page after the first takes up to 51 slots, rounded up. With 100 rows there are 101
    // slots: 41 go on page one, and ceil(60 / 51) = 2 more pages, so 3 in all. This has to match
    // where the loop below breaks pages, or the footers show a wrong total.
    const int pageCount = lineSlots <= first ? 1 : 1 + int((lineSlots - first + other - 1) / other);
    const Fields field{feed};
    const QLocale c = QLocale::c();

    // The title, from the first row and the window's variables.
    feed.First();
    TPreparedPage page;
    AddTextCell(page, band(0, 0, 190, 11),
                QStringLiteral("ORVEXA ÖN ÖDEMELİ SAYAÇ\nCARİ İŞLEMLER LİSTESİ"), true, kTitlePt,
                Qt::AlignCenter, false);
    const std::pair<const char16_t*, QString> title[] = {
        {u"Site İsmi:", field("SITE_ADI").toString()},
        {u"Başlangıç Tarihi:", vars.BASLANGIC_TARIHI},
        {u"Bitiş Tarihi:", vars.BITIS_TARIHI},
        {u"Abone İsmi:", vars.ABONE_ISMI},
        {u"Bakiye:", field("BAKIYE").isNull() ? QString() : c.toString(field("BAKIYE").toDouble())},
        {u"Çarpan:", field("CARPAN").isNull() ? QString() : c.toString(field("CARPAN").toDouble())},
    };
    // Below the two-line title band (0 to 11).
    qreal y = 14;
    for (const auto& [label, value] : title) {
        // The labels sit at y = 14, 19, 24, 29, 34 and 39, so only the last two (Bakiye, Çarpan)
        // get the short value cell.
        const bool narrow = y >= 34;  // Bakiye and Çarpan take 40-68
        AddLineCell(page, band(y, 1, 40, 5), QString::fromUtf16(label), true, kTextPt, kLeft);
        AddLineCell(page, band(y, 40, narrow ? 68 : 190, 5), value, false, kTextPt, kLeft);
        y += 5;
    }
    rule(page, 44.7, 1, 188);
    rule(page, 45.2, 1, 188);
    addPageHeader(page, kTitleHeight);
    // The first data line starts at 46 + 15 = 61.
    y = kTitleHeight + kHeaderHeight;

    qint64 line = 0;
    qint64 sumKontor = 0, sumRkontor = 0, sumTkontor = 0, cash = 0, card = 0;
    // Closes the current page. Its number is the count of stored pages plus one. A fresh page then
    // starts with captions at its top, and data lines from 15.
    auto newPage = [&] {
        addFooter(page, printed, int(pages_.size()) + 1, pageCount);
        pages_.append(std::move(page));
        page = TPreparedPage{};
        addPageHeader(page, 0);
        y = kHeaderHeight;
    };
    for (feed.First(); !feed.Eof(); feed.Next()) {
        // The 0.01 allows for rounding in the sums of y. Lines start at 61 + 5k on page one, so
        // the last one that fits is at 261 (41 lines). Later pages start at 15, so their last line
        // is at 265 (51 lines).
        if (y + kLineHeight > kLinesBottom + 0.01) newPage();
        ++line;
        // line runs on across pages, so the shading keeps alternating over page breaks.
        if (line % 2 == 1)
            page.items.append(
                {TReceiptItem::Kind::Fill, band(y, 0, 190, kLineHeight), {}, false, 0, 0, kShade});
        const QVariant ts = field("YUKLENME_TS");
        const QVariant kontor = field("KONTOR"), rkontor = field("RKONTOR"),
                       tkontor = field("TKONTOR");
        const bool pesin = field("PESIN_ODEME").toBool();
        // Kontör is blank when zero. Refunds always show " TL", even when null. Collected money is
        // blank when null or zero. kWh uses one decimal, so 12.345 gives "12.3 kWh".
        const QString cells[] = {
            QString::number(line),
            ts.toDateTime().isValid() ? ts.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                      : ts.toString(),
            field("ISIM").toString(),
            field("SAYAC_NO").toString(),
            blankZero(kontor),
            number(rkontor) + QStringLiteral(" TL"),
            tkontor.isNull() || tkontor.toLongLong() == 0 ? QString()
                                                          : number(tkontor) + QStringLiteral(" TL"),
            QString::asprintf("%4.1f", field("KWH").toDouble()) + QStringLiteral(" kWh"),
            pesin ? QStringLiteral("Peşin") : QStringLiteral("Kredi Kartı"),
        };
        const qreal lefts[] = {0, 10, 31, 52, 77, 102, 125, 150, 173};
        const qreal rights[] = {9, 31, 52, 77, 102, 125, 150, 173, 190};
        for (int i = 0; i < 9; ++i)
            AddLineCell(page, band(y, lefts[i], rights[i], kLineHeight), cells[i], false, kTextPt,
                        kRight);
        // A null value adds 0.
        sumKontor += kontor.toLongLong();
        sumRkontor += rkontor.toLongLong();
        sumTkontor += tkontor.toLongLong();
        // The money taken by payment kind.
        (pesin ? cash : card) += tkontor.toLongLong();
        y += kLineHeight;
    }
    // The summary needs its own line, which may open one more page; this is the +1 in lineSlots.
    if (y + kLineHeight > kLinesBottom + 0.01) newPage();
    AddLineCell(page, band(y, 0, 35, kLineHeight), QStringLiteral("Peşin Ödenen: %1 TL").arg(cash),
                false, kTextPt, kRight);
    AddLineCell(page, band(y, 35, 61, kLineHeight), QStringLiteral("Kredi Kartı: %1 TL").arg(card),
                false, kTextPt, kRight);
    AddLineCell(page, band(y, 61, 79, kLineHeight), QStringLiteral("TOPLAM:"), true, kTextPt,
                Qt::AlignCenter);
    AddLineCell(page, band(y, 79, 102, kLineHeight), QString::number(sumKontor), false, kTextPt,
                kRight);
    AddLineCell(page, band(y, 102, 126, kLineHeight), QStringLiteral("%1 TL").arg(sumRkontor),
                false, kTextPt, kRight);
    AddLineCell(page, band(y, 126, 150, kLineHeight), QStringLiteral("%1 TL").arg(sumTkontor),
                false, kTextPt, kRight);
    // The last page's footer, added after the summary like every other page's.
    addFooter(page, printed, int(pages_.size()) + 1, pageCount);
    pages_.append(std::move(page));
}

bool TIslemListReport::Paint(QPagedPaintDevice& device) const {
    // Set before begin(), so the first page already has the A4 portrait layout with 10 margins.
    device.setPageLayout(PageLayout());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        // Every page after the first needs newPage(); if the device refuses, painting stops and
        // false is returned.
        if (i > 0 && !device.newPage()) return false;
        PaintPreparedPage(painter, pages_[i]);
    }
    return painter.end();
}

TReceiptResult TIslemListReport::ExportPdf(const QString& path) const {
    auto fail = [&path](const QString& why) {
        return TReceiptResult{false,
                              QStringLiteral("Cannot write the report file %1: %2").arg(path, why)};
    };
    const QFileInfo target(path);
    // Checked first, so a missing folder is reported before any rendering.
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("the folder %1 does not exist").arg(target.absolutePath()));
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(QStringLiteral("CARİ İŞLEMLER LİSTESİ"));
        writer.setCreator(QStringLiteral("ORVEXA"));
        if (!Paint(writer)) return fail(QStringLiteral("the PDF writer did not start"));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit();
    // cancelWriting() drops a partial write, so the old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (file.write(pdf) != pdf.size()) {
        const QString e = file.errorString();
        file.cancelWriting();
        return fail(e);
    }
    if (!file.commit()) return fail(file.errorString());
    return {true, {}};
}
