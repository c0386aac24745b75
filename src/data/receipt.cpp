/*
 * Lays out and draws a fixed-size receipt page. Prepare turns the title, the kCells grid of labels
 * and fields and a closing sentence into a TPreparedPage: frames, texts and a logo, placed in
 * millimetres. PaintPreparedPage later draws those items on any painter, scaled to the device's
 * DPI. Text fitting is decided once against a 1200 dpi measuring image, so preview, print and PDF
 * shrink and cut text alike. ExportPdf paints the prepared page into an in-memory PDF, appends
 * document information and writes it through a QSaveFile. Fields are read by name through
 * fr_uds_MakbuzGetValue, so their values must be set before Prepare.
 */
#include "receipt.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QVariant>

#include "pdfdocinfo.h"
#include "programpath.h"
#include "receiptdata.h"

namespace {

constexpr qreal kCellPointSize = 10.0;
constexpr qreal kTitlePointSize = 13.0;
constexpr qreal kMinPointSize = 6.0;  // text shrinks down to this, then is cut
constexpr qreal kPadX = 0.5;          // mm between frame and text
constexpr qreal kPadY = 0.3;
constexpr qreal kLineWidth = 0.2;  // mm
// Resolution of the measuring image and of the PDF writer; keeping them equal makes measured
// widths match drawn ones.
constexpr qreal kMeasureDpi = 1200.0;

enum class CellKind { Label, Field, Title, Sentence };

// One box of the receipt grid in mm from the printable area's top-left; top and height give its
// row, left and right its span.
struct Cell {
    qreal top, height, left, right;
    CellKind kind;
    const char16_t* makbuz;  // label text, or the field name
    const char16_t* iade;    // label text of fr_Iade; nullptr: same as fr_Makbuz
    int align = Qt::AlignLeft | Qt::AlignTop;
};

// Positions in mm inside the printable area.
const Cell kCells[] = {
    {14.1, 5, 10, 60, CellKind::Label, u"Tarih:", u" Tarih:"},
    {14.1, 5, 60, 120, CellKind::Field, u"YUKLENME_TARIHI", nullptr},
    {14.1, 5, 120, 140, CellKind::Label, u"Fatura", nullptr, Qt::AlignHCenter | Qt::AlignTop},
    {14.1, 5, 140, 180, CellKind::Field, u"FATURA_NO", nullptr},
    {19.1, 5, 10, 60, CellKind::Label, u"Site İsmi:", u" Site İsmi:"},
    {19.1, 5, 60, 180, CellKind::Field, u"SITE_ISMI", nullptr},
    {24.1, 5, 10, 60, CellKind::Label, u"Abone İsmi:", u" Abone İsmi:"},
    {24.1, 5, 60, 180, CellKind::Field, u"ABONE_ISMI", nullptr},
    {29.1, 5, 10, 60, CellKind::Label, u"Apartman:", u" Apartman:"},
    {29.1, 5, 60, 180, CellKind::Field, u"APARTMAN", nullptr},
    {34.1, 5, 10, 60, CellKind::Label, u"Kat:", u" Kat:"},
    {34.1, 5, 60, 180, CellKind::Field, u"KAT", nullptr},
    {39.1, 5, 10, 60, CellKind::Label, u"Daire:", u" Daire:"},
    {39.1, 5, 60, 180, CellKind::Field, u"DAIRE", nullptr},
    {44.1, 5, 10, 60, CellKind::Label, u"Adres:", u" Adres:"},
    {44.1, 5, 60, 180, CellKind::Field, u"ADRES", nullptr},
    {49.1, 5, 10, 60, CellKind::Label, u"Tel 1:", u" Tel 1:"},
    {49.1, 5, 60, 104, CellKind::Field, u"TEL1", nullptr},
    {49.1, 5, 104, 135, CellKind::Label, u" Tel 2:", nullptr},
    {49.1, 5, 135, 180, CellKind::Field, u"TEL2", nullptr},
    {54.1, 5, 10, 60, CellKind::Label, u"Sayaç Seri Numarası:", nullptr},
    {54.1, 5, 60, 104, CellKind::Field, u"SAYAC_SERINO", nullptr},
    {54.1, 5, 104, 135, CellKind::Label, u" Ödeme:", nullptr},
    {54.1, 5, 135, 180, CellKind::Field, u"ODEME", nullptr},
    {59.1, 5, 10, 60, CellKind::Label, u"Sayaca Aktarılan Kontör:", u"İade Edilen Kontör:"},
    {59.1, 5, 60, 104, CellKind::Field, u"KONTOR", nullptr},
    {59.1, 5, 104, 135, CellKind::Label, u" kWh Değeri:", nullptr},
    {59.1, 5, 135, 180, CellKind::Field, u"KWH", nullptr},
    {64.0, 5, 10, 60, CellKind::Label, u"Çarpan:", nullptr},
    {64.0, 5, 60, 180, CellKind::Field, u"CARPAN", nullptr},
    {64.0, 5, 60, 104, CellKind::Field, u"CARPAN", nullptr},
    {64.0, 5, 104, 135, CellKind::Label, u" Geçmiş Bakiye:", nullptr},
    {64.0, 5, 135, 180, CellKind::Field, u"BAKIYE", nullptr},
    {69.0, 5, 10, 60, CellKind::Label, u"Birim Fiyat:", nullptr},
    {69.0, 5, 60, 180, CellKind::Field, u"UnitePrice", nullptr},
};

// The title box spans the grid's width from 0.1 mm; the sentence box is placed below the grid in
// Prepare.
constexpr qreal kTitleTop = 0.1, kTitleHeight = 14.0;
constexpr qreal kSentenceHeight = 9.0;

QRectF cellRect(qreal top, qreal height, qreal left, qreal right) {
    return QRectF(left, top, right - left, height);
}

QFont receiptFont(bool bold, qreal pointSize) {
    QFont f(ReceiptFontFamily());
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// Fonts are measured at a fixed high resolution so that the layout decided
// here holds on the PDF and on paper.
const QPaintDevice* measureDevice() {
    // Dots per metre from dots per inch: 1200 / 0.0254 gives about 47244.
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return i;
    }();
    return &img;
}

// Half a pixel of slack at 1200 dpi absorbs rounding in the measured bounding box.
bool fits(const QFontMetricsF& fm, const QRectF& boxPx, int flags, const QString& text) {
    const QRectF need = fm.boundingRect(boxPx, flags, text);
    return need.width() <= boxPx.width() + 0.5 && need.height() <= boxPx.height() + 0.5;
}

}  // namespace

// Tries the requested size, then shrinks in 0.5 pt steps until the text fits the padded box; a 10
// pt field that first fits at 8.5 pt is stored at 8.5. Below kMinPointSize it stays at that size
// and cuts the text. Boxes are measured in pixels of the measuring device: mm times 1200 / 25.4.
void AddTextCell(TPreparedPage& page, const QRectF& rect, const QString& text, bool bold,
                 qreal pointSize, int flags, bool framed) {
    // The frame is added even for empty text, so an empty field still shows its box.
    if (framed) page.items.append({TReceiptItem::Kind::Frame, rect, {}, false, 0, 0, {}});
    if (text.isEmpty()) return;
    const QRectF inner = rect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const qreal k = kMeasureDpi / 25.4;
    const QRectF boxPx(inner.x() * k, inner.y() * k, inner.width() * k, inner.height() * k);
    qreal pt = pointSize;
    QString shown = text;
    for (;; pt -= 0.5) {
        if (pt < kMinPointSize) {
            pt = kMinPointSize;
            const QFontMetricsF fm(receiptFont(bold, pt), measureDevice());
            // Longest prefix that fits with the ellipsis.
            qsizetype lo = 0, hi = text.size();
            // Binary search on the prefix length: mid rounds up so lo always advances, and the
            // loop ends at the longest prefix that fits with the ellipsis, or 0.
            while (lo < hi) {
                const qsizetype mid = (lo + hi + 1) / 2;
                if (fits(fm, boxPx, flags, text.left(mid) + QChar(0x2026)))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            // Blanks at the end of the prefix are dropped before the ellipsis.
            shown = text.left(lo).trimmed() + QChar(0x2026);
            break;
        }
        const QFontMetricsF fm(receiptFont(bold, pt), measureDevice());
        if (fits(fm, boxPx, flags, text)) break;
    }
    page.items.append({TReceiptItem::Kind::Text, inner, shown, bold, pt, flags, {}});
}

// Single-line variant without frame, vertical padding or shrinking: text wider than the box is
// elided at the right at the given size.
void AddLineCell(TPreparedPage& page, const QRectF& rect, const QString& text, bool bold,
                 qreal pointSize, int flags) {
    if (text.isEmpty()) return;
    const QRectF inner = rect.adjusted(kPadX, 0, -kPadX, 0);
    const qreal k = kMeasureDpi / 25.4;
    // A list has thousands of cells in a few fonts: their metrics are kept.
    static QHash<QPair<bool, qreal>, QFontMetricsF> metrics;
    auto it = metrics.constFind({bold, pointSize});
    if (it == metrics.cend())
        it = metrics.insert({bold, pointSize},
                            QFontMetricsF(receiptFont(bold, pointSize), measureDevice()));
    // Widths are compared in measuring-device pixels, the same unit as the cached metrics.
    const QString shown = it->horizontalAdvance(text) <= inner.width() * k
                              ? text
                              : it->elidedText(text, Qt::ElideRight, inner.width() * k);
    page.items.append({TReceiptItem::Kind::Text, inner, shown, bold, pointSize, flags, {}});
}

namespace {

// The named field's value is turned into text with QVariant::toString.
QString fieldText(const char16_t* name) {
    QVariant v;
    fr_uds_MakbuzGetValue(QString::fromUtf16(name), v);
    return v.toString();
}

// Our logo: a meter dial with a lightning bolt over the name, all as paths.
void paintLogo(QPainter& p, const QRectF& r) {
    p.save();
    p.translate(r.topLeft());
    // Drawing happens in a 100 by 100 box scaled to r, so the coordinates below are hundredths of
    // the rectangle.
    p.scale(r.width() / 100.0, r.height() / 100.0);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(50, 38), 33, 33);
    QPolygonF bolt;
    bolt << QPointF(56, 10) << QPointF(33, 43) << QPointF(48, 43) << QPointF(42, 66)
         << QPointF(67, 31) << QPointF(52, 31) << QPointF(60, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(bolt);
    QPainterPath name;
    QFont f(ReceiptFontFamily());
    f.setBold(true);
    f.setPixelSize(20);
    name.addText(0, 0, f, QStringLiteral("ORVEXA"));
    const QRectF b = name.boundingRect();
    // Centres the name path at x 50 with its bottom at 97 of the box.
    p.translate(50 - b.center().x(), 97 - b.bottom());
    p.drawPath(name);
    p.restore();
}

}  // namespace

namespace {
const char kReceiptFontFolder[] = "/usr/share/fonts/truetype/liberation2";
const char* const kReceiptFontFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"};
}  // namespace

QString ReceiptFontFamily() {
    // The font files are registered once per process; the family name is returned even when they
    // could not be added.
    static const QString family = [] {
        for (const char* file : kReceiptFontFiles)
            QFontDatabase::addApplicationFont(QLatin1String(kReceiptFontFolder) + QLatin1Char('/') +
                                              QLatin1String(file));
        return QStringLiteral("Liberation Sans");
    }();
    return family;
}

QStringList MissingReceiptFontFiles(const QString& folder) {
    // An empty folder means the default font folder.
    const QString dir = folder.isEmpty() ? QLatin1String(kReceiptFontFolder) : folder;
    QStringList missing;
    for (const char* file : kReceiptFontFiles) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(file);
        if (!QFileInfo(path).isReadable()) missing << path;
    }
    return missing;
}

// A 210 by 110 mm page with 10 mm margins leaves a 190 by 90 mm printable area, where the kCells
// coordinates lie.
QPageLayout ReceiptPageLayout() {
    const QPageSize size(QSizeF(210, 110), QPageSize::Millimeter, QStringLiteral("Makbuz"),
                         QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// Invoice 123 gives the program folder plus /Makbuzlar/123.pdf.
QString MakbuzPdfPath(const QString& faturaNo) {
    return ProgramFolder() + QStringLiteral("/Makbuzlar/") + faturaNo + QStringLiteral(".pdf");
}

// Millimetres are scaled by the device's logical DPI, so the same page draws on a screen, a
// printer or the PDF writer; the pen width scales the same way.
void PaintPreparedPage(QPainter& p, const TPreparedPage& page) {
    const qreal kx = p.device()->logicalDpiX() / 25.4;
    const qreal ky = p.device()->logicalDpiY() / 25.4;
    auto px = [kx, ky](const QRectF& mm) {
        return QRectF(mm.x() * kx, mm.y() * ky, mm.width() * kx, mm.height() * ky);
    };
    p.save();
    QPen pen(Qt::black, kLineWidth * kx);
    pen.setJoinStyle(Qt::MiterJoin);
    for (const TReceiptItem& it : page.items) {
        switch (it.kind) {
            case TReceiptItem::Kind::Frame:
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(px(it.rect));
                break;
            case TReceiptItem::Kind::Logo:
                paintLogo(p, px(it.rect));
                break;
            case TReceiptItem::Kind::Rule: {
                const QRectF r = px(it.rect);
                p.setPen(pen);
                p.drawLine(r.topLeft(), r.topRight());
                break;
            }
            case TReceiptItem::Kind::Fill:
                p.fillRect(px(it.rect), it.color);
                break;
            case TReceiptItem::Kind::Text: {
                const QRectF r = px(it.rect);
                p.save();
                // Clipping stops text that overflows its box from drawing over its neighbours.
                p.setClipRect(r);
                p.setPen(Qt::black);
                p.setFont(receiptFont(it.bold, it.pointSize));
                p.drawText(r, it.flags, it.text);
                p.restore();
                break;
            }
        }
    }
    p.restore();
}

void TReceiptDocument::Prepare(const QString& copyMark) {
    TPreparedPage page;
    const bool iade = kind_ == TReceiptKind::Iade;

    const QRectF title = cellRect(kTitleTop, kTitleHeight, 10, 180);
    const QString titleText =
        QStringLiteral("ÖN ÖDEMELİ ELEKTRİK SAYACI \n") +
        (iade ? QStringLiteral("KONTÖR İADE MAKBUZU") : QStringLiteral("KONTÖR TAHSİLAT MAKBUZU"));
    AddTextCell(page, title, titleText, true, kTitlePointSize, Qt::AlignCenter);
    page.items.append({TReceiptItem::Kind::Logo,
                       QRectF(title.left() + 0.5, title.top() + 0.5, 13.0, 13.0),
                       {},
                       false,
                       0,
                       0,
                       {}});
    // Right of the centred title lines, clear of them.
    if (!copyMark.isEmpty())
        AddTextCell(page, QRectF(148, 1.0, 31, 6), copyMark, true, kTitlePointSize,
                    Qt::AlignRight | Qt::AlignTop, false);

    // A load that deducted a past balance shows it beside the multiplier,
    // in the multiplier cell's right part; otherwise that cell is whole.
    const bool balance = !fieldText(u"BAKIYE").isEmpty();
    // Row 64 holds the CARPAN label, a whole-width CARPAN cell, and a narrow CARPAN cell followed
    // by the balance label and field. With a balance, the whole-width cell is skipped; without
    // one, every cell from x 60 except the whole-width one is skipped.
    for (const Cell& c : kCells) {
        const bool balanceRow = c.top == 64.0 && c.left >= 60;
        if (balanceRow && balance == (c.right == 180 && c.left == 60)) continue;
        const QRectF r = cellRect(c.top, c.height, c.left, c.right);
        if (c.kind == CellKind::Label) {
            // Refund receipts use the iade label where one is given, else the common label.
            const char16_t* text = (iade && c.iade) ? c.iade : c.makbuz;
            AddTextCell(page, r, QString::fromUtf16(text), true, kCellPointSize, c.align);
        } else {
            QString value = fieldText(c.makbuz);
            // The two money fields get the currency suffix.
            if (QStringView(c.makbuz) == u"UnitePrice" || QStringView(c.makbuz) == u"BAKIYE")
                value += QStringLiteral(" TL");
            AddTextCell(page, r, value, false, kCellPointSize, c.align);
        }
    }

    // The sentence sits 1 mm lower on refund receipts and wraps inside its 9 mm box.
    const QRectF sentence = cellRect(iade ? 78.1 : 77.1, kSentenceHeight, 10, 180);
    AddTextCell(page, sentence, fieldText(u"TAHSIL_EDILEN_PARA"), true, kCellPointSize,
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap);
    // Replaces any page prepared before; ExportPdf refuses to run until a page exists.
    page_ = std::move(page);
}

TReceiptResult TReceiptDocument::ExportPdf(const QString& path, const QString& title,
                                           const QString& subject) const {
    auto fail = [&path](const QString& why) {
        return TReceiptResult{
            false, QStringLiteral("Cannot write the receipt file %1: %2").arg(path, why)};
    };
    if (page_.isEmpty()) return fail(QStringLiteral("no receipt has been prepared"));
    const QFileInfo target(path);
    // A name that is only the extension, as MakbuzPdfPath gives for an empty invoice number, is
    // refused.
    if (target.fileName().isEmpty() || target.fileName() == QLatin1String(".pdf"))
        return fail(QStringLiteral("the file name is empty"));
    if (!QDir().mkpath(target.absolutePath()))
        return fail(QStringLiteral("the folder %1 cannot be created").arg(target.absolutePath()));

    // Built in memory because AppendPdfDocumentInfo has to edit the finished bytes; painter.end
    // completes the PDF before the inner scope closes.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(int(kMeasureDpi));
        writer.setPageLayout(ReceiptPageLayout());
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ORVEXA"));
        QPainter painter;
        if (!painter.begin(&writer)) return fail(QStringLiteral("the PDF writer did not start"));
        PaintPreparedPage(painter, page_);
        painter.end();
    }
    QString why;
    // Author, creator and producer are fixed texts; the creation date is the time of export.
    PdfDocumentInfo info{title,
                         QStringLiteral("ORVEXA"),
                         subject,
                         QStringLiteral("ORVEXA"),
                         QStringLiteral("Qt ") + QLatin1String(qVersion()),
                         QDateTime::currentDateTime()};
    if (!AppendPdfDocumentInfo(pdf, info, &why)) return fail(why);

    // Written beside the target and renamed over it on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    // A short write cancels the save, leaving any existing file at path as it was.
    if (file.write(pdf) != pdf.size()) {
        const QString e = file.errorString();
        file.cancelWriting();
        return fail(e);
    }
    // commit replaces the target with the fully written file, or reports why it could not.
    if (!file.commit()) return fail(file.errorString());
    return {true, {}};
}
