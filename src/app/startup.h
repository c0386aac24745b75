#pragma once

#include <QApplication>

// The application object: an error that a command leaves unhandled is shown
// with its own text, and the program goes on.
class TApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Start-up on an existing application object: the login, then the data
// module and the main window, then the event loop. Returns the exit code.
int StartOrvexa();

// The whole program.
int RunOrvexa(int argc, char** argv);
