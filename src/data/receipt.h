#pragma once

#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>

class QPainter;

// The two receipt documents: fr_Makbuz (collection, after a load) and fr_Iade
// (refund). One page of 210 x 110 mm, laid out in millimetres.
enum class TReceiptKind { Makbuz, Iade };

// One drawing operation of a prepared page (a receipt, a page of a list).
// Rectangles are in millimetres from the top-left corner of the printable
// area (inside the margins).
struct TReceiptItem {
    // Rule: a line along the rectangle's top edge. Fill: the rectangle in `color`.
    enum class Kind { Frame, Text, Logo, Rule, Fill };
    Kind kind = Kind::Frame;
    QRectF rect;
    QString text;         // Text: what is drawn, already fitted to the cell
    bool bold = false;    // Text
    qreal pointSize = 0;  // Text
    int flags = 0;        // Text: Qt::Alignment, Qt::TextWordWrap
    QColor color;         // Fill
    bool operator==(const TReceiptItem&) const = default;
};

// A page as Prepare() left it; painting it needs no data any more.
struct TPreparedPage {
    QList<TReceiptItem> items;
    bool isEmpty() const { return items.isEmpty(); }
    bool operator==(const TPreparedPage&) const = default;
};

// Paints a prepared page; the painter's origin is the printable area's
// top-left corner and its device's logical dpi gives the millimetre scale.
void PaintPreparedPage(QPainter& painter, const TPreparedPage& page);

// A text cell, optionally framed: the text shrunk to fit and, if it still
// does not fit at the smallest size, cut with an ellipsis. Text never leaves
// its cell.
void AddTextCell(TPreparedPage& page, const QRectF& rect, const QString& text, bool bold,
                 qreal pointSize, int flags, bool framed = true);
// A one-line text cell without a frame, cut with an ellipsis when too wide:
// the quick form for the many cells of a list.
void AddLineCell(TPreparedPage& page, const QRectF& rect, const QString& text, bool bold,
                 qreal pointSize, int flags);

// Paper of both documents: 210 x 110 mm, portrait, 10 mm margins.
QPageLayout ReceiptPageLayout();

// "Liberation Sans" (metric twin of Arial), loaded from the system's font
// files once; returns the family name to use.
QString ReceiptFontFamily();
// The receipt font's files that `folder` lacks (the system's font folder
// unless told). Without them the receipts come out in another font, whose
// metrics do not fit their cells.
QStringList MissingReceiptFontFiles(const QString& folder = QString());

// Outcome of an export or a print: ok, or the reason it failed.
struct TReceiptResult {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

// <program folder>/Makbuzlar/<faturaNo>.pdf
QString MakbuzPdfPath(const QString& faturaNo);

class TReceiptDocument {
  public:
    explicit TReceiptDocument(TReceiptKind kind) : kind_(kind) {}

    TReceiptKind kind() const { return kind_; }

    // Reads every field once through fr_uds_MakbuzGetValue and lays out the
    // page. The prepared page stays until the next preparation. A receipt
    // made again later carries `copyMark` ("KOPYA") in its title box, so that
    // it cannot pass for the original.
    void Prepare(const QString& copyMark = QString());
    bool isPrepared() const { return !page_.isEmpty(); }
    const TPreparedPage& PreparedPage() const { return page_; }

    // Writes the prepared page as a PDF with author "ORVEXA", title and
    // subject. The folder is created when missing, an existing file is
    // replaced; the file appears whole or not at all.
    TReceiptResult ExportPdf(const QString& path, const QString& title,
                             const QString& subject) const;

  private:
    TReceiptKind kind_;
    TPreparedPage page_;
};
