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
    virtual ~PrintPreview() = default;
    virtual void show(QWidget* parent, const QString& title, const PaintPages& paint) = 0;
};

// The installed preview; QPrintPreviewDialog unless a test installed its own.
PrintPreview& printPreview();
void SetPrintPreview(PrintPreview* p);  // nullptr restores the dialog
