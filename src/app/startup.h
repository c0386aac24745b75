#pragma once

#include <QApplication>

// The application object: an error that a command leaves unhandled is shown
// with its own text, and the program goes on.
class TApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Start-up on an existing application object: the login (while the database
// file is checked; a damaged file is said and ends the program with 1), then
// the data module and the main window (and a warning when the receipt font
// is missing), then the event loop. Returns the exit code.
int StartOrvexa();

// The warning shown after the login when the receipt font's files are not
// in `fontFolder` (the system's unless told); empty when they are.
QString ReceiptFontWarning(const QString& fontFolder = QString());

// The whole program.
int RunOrvexa(int argc, char** argv);
