#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// A document shown in a print preview window, from which the clerk prints it
// or saves it as PDF. Tests install a double that paints the pages instead.
class PrintPreview {
  public:
    using PaintPages = std::function<void(QPrinter& printer)>;
    struct Document {
        QString title;
        PaintPages paint;
        // A command of the preview's tool bar that saves the document as a
        // PDF: its text, the save dialog's title and proposed file, and the
        // saving itself (empty: saved; otherwise why not, shown as an error).
        // No command without savePdf.
        QString saveText;
        QString saveDialogTitle;
        QString savePath;
        std::function<QString(const QString& path)> savePdf;
    };
    virtual ~PrintPreview() = default;
    virtual void show(QWidget* parent, const Document& document) = 0;
};

// The installed preview; QPrintPreviewDialog unless a test installed its own.
PrintPreview& printPreview();
void SetPrintPreview(PrintPreview* p);  // nullptr restores the dialog

// The name the save dialog gave, ending in ".pdf".
QString PdfFileName(const QString& chosen);
