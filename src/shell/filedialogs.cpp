#include "filedialogs.h"

#include <QFileDialog>

namespace {
class QtFileDialogs : public FileDialogs {
  public:
    QString saveFileName(QWidget* parent, const QString& title, const QString& path,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, path, filter);
    }
};
FileDialogs* installed = nullptr;
}  // namespace

FileDialogs& fileDialogs() {
    static QtFileDialogs real;
    return installed ? *installed : real;
}

void SetFileDialogs(FileDialogs* d) {
    installed = d;
}
