/*
 * Routes every save-file dialog through one replaceable FileDialogs object, turning
 * "description|pattern" filters into Qt's syntax before QFileDialog shows them.
 */
#include "filedialogs.h"

#include <QFileDialog>

namespace {
// "Description|*.ext|..." pairs become Qt's "Description (*.ext);;..."; a
// description that names its pattern already keeps it once.
QString QtFilter(const QString& filter) {
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read in pairs; a trailing description without a pattern is dropped, e.g.
    // "Text|*.txt|CSV" gives "Text (*.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = QStringLiteral("(%1)").arg(parts[i + 1]);
        out << (parts[i].contains(pattern) ? parts[i] : parts[i] + QLatin1Char(' ') + pattern);
    }
    return out.join(QStringLiteral(";;"));
}

class QtFileDialogs : public FileDialogs {
  public:
    QString saveFileName(QWidget* parent, const QString& title, const QString& path,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, path, QtFilter(filter));
    }
};
FileDialogs* installed = nullptr;
}  // namespace

FileDialogs& fileDialogs() {
    // Built on first use, and serves whenever no test dialog is installed.
    static QtFileDialogs real;
    return installed ? *installed : real;
}

void SetFileDialogs(FileDialogs* d) {
    installed = d;
}
