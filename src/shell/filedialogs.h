#pragma once

#include <QString>

class QWidget;

// The save-file dialog of every window, so that tests can answer it.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The chosen path, or empty when the dialog was cancelled. `filter` may
    // be given as "Description|*.ext" pairs. Asks before replacing a file.
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& path,
                                 const QString& filter) = 0;
};

// The installed dialogs; QFileDialog unless a test installed its own.
FileDialogs& fileDialogs();
void SetFileDialogs(FileDialogs* d);  // nullptr restores QFileDialog
