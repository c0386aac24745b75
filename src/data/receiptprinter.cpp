/*
 * Decides which printer the receipts go to and prints a prepared page on it. receiptPrinter
 * returns the object installed through SetReceiptPrinter, else a function-local QtReceiptPrinter.
 * PrintReceipt refuses an unprepared document and sends its page for two copies. QtReceiptPrinter
 * opens the default printer or a PDF file, applies the receipt layout and paints the page once per
 * copy on successive pages, turning each failure into a message.
 */
#include "receiptprinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// Returned by reference so SetReceiptPrinter can overwrite it. The installed object is not owned
// here and must outlive its installation.
ReceiptPrinter*& installed() {
    static ReceiptPrinter* p = nullptr;
    return p;
}
}  // namespace

ReceiptPrinter& receiptPrinter() {
    static QtReceiptPrinter real;
    return installed() ? *installed() : real;
}

void SetReceiptPrinter(ReceiptPrinter* p) {
    installed() = p;
}

TReceiptResult PrintReceipt(const TReceiptDocument& doc) {
    if (!doc.isPrepared()) return {false, QStringLiteral("There is no prepared receipt to print.")};
    QString error;
    if (!receiptPrinter().printPages(doc.PreparedPage(), 2, &error)) return {false, error};
    return {true, {}};
}

bool QtReceiptPrinter::printPages(const TPreparedPage& page, int copies, QString* error) {
    // Sets *error only when a pointer was given, and always returns false.
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (page.isEmpty()) return fail(QStringLiteral("There is no prepared receipt to print."));
    QPrinter printer(QPrinter::HighResolution);
    if (outputPdf_.isEmpty()) {
        const QPrinterInfo def = QPrinterInfo::defaultPrinter();
        if (def.isNull()) return fail(QStringLiteral("No default printer is installed."));
        printer.setPrinterName(def.printerName());
        if (!printer.isValid())
            return fail(
                QStringLiteral("The printer \"%1\" is not available.").arg(def.printerName()));
    } else {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputPdf_);
    }
    printer.setDocName(QStringLiteral("Makbuz"));
    printer.setFullPage(false);
    // A driver that refuses the custom size still gets the job on its own paper.
    printer.setPageLayout(ReceiptPageLayout());
    // The copies are sent as pages: some drivers ignore a copy count.
    printer.setCopyCount(1);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QStringLiteral("The printer could not start the job."));
    for (int i = 0; i < copies; ++i) {
        // The first copy uses the page that begin opened, and each later copy needs newPage. On
        // failure the painter is ended before returning.
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return fail(QStringLiteral("The printer could not start a new page."));
        }
        PaintPreparedPage(painter, page);
    }
    if (!painter.end()) return fail(QStringLiteral("The printer could not finish the job."));
    // Catches errors the printer reports only once the job has been finished.
    if (printer.printerState() == QPrinter::Error)
        return fail(QStringLiteral("The printer reported an error."));
    return true;
}
