#include "printpreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
class QtPrintPreview : public PrintPreview {
  public:
    void show(QWidget* parent, const QString& title, const PaintPages& paint) override {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&paint](QPrinter* p) { paint(*p); });
        dialog.exec();
    }
};
PrintPreview* installed = nullptr;
}  // namespace

PrintPreview& printPreview() {
    static QtPrintPreview real;
    return installed ? *installed : real;
}

void SetPrintPreview(PrintPreview* p) {
    installed = p;
}
