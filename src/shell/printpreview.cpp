/*
 * Shows a document in a modal QPrintPreviewDialog on a high-resolution printer, which calls the
 * document's paint function whenever it needs the pages. When the document can save itself as PDF,
 * a save command is added to the dialog's tool bar, asking for a file name and reporting the save
 * function's error text. printPreview returns the object set with SetPrintPreview, or else a
 * static dialog-based one.
 */
#include "printpreview.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include "filedialogs.h"
#include "prompts.h"

namespace {
class QtPrintPreview : public PrintPreview {
  public:
    void show(QWidget* parent, const Document& doc) override {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(doc.title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&doc](QPrinter* p) { doc.paint(*p); });
        if (doc.savePdf) {
            // Uses the first tool bar found in the dialog; with none, no save command is offered.
            if (auto* bar = dialog.findChild<QToolBar*>()) {
                bar->addSeparator();
                QAction* save = bar->addAction(doc.saveText);
                save->setObjectName(QStringLiteral("savePdf"));
                QObject::connect(save, &QAction::triggered, &dialog, [&doc, &dialog] {
                    const QString chosen = fileDialogs().saveFileName(
                        &dialog, doc.saveDialogTitle, doc.savePath, QStringLiteral("PDF (*.pdf)"));
                    // An empty name means the file dialog was cancelled.
                    if (chosen.isEmpty()) return;
                    const QString error = doc.savePdf(PdfFileName(chosen));
                    if (!error.isEmpty()) ShowMessage(&dialog, Prompts::Kind::Error, error);
                });
            }
        }
        dialog.exec();
    }
};
// Not owned; the caller keeps it alive while installed.
PrintPreview* installed = nullptr;
}  // namespace

PrintPreview& printPreview() {
    static QtPrintPreview real;
    return installed ? *installed : real;
}

void SetPrintPreview(PrintPreview* p) {
    installed = p;
}

QString PdfFileName(const QString& chosen) {
    // Matched without case: "Report.PDF" is kept, "report" becomes "report.pdf".
    return chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
               ? chosen
               : chosen + QStringLiteral(".pdf");
}
