#pragma once

#include <QCloseEvent>
#include <QDialog>

// A window with card commands. The serial link is not re-entrant and a
// command waits for the device with the window's events served, so while a
// command runs a request to close the window (İptal, Esc, the close box)
// waits until the command has ended.
class TCardWindow : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;
    bool commandRunning() const { return running_; }

  protected:
    // Runs a command unless one runs already; a close asked for meanwhile
    // happens after it.
    template <typename F>
    void runCommand(F command) {
        if (running_) return;
        command();
        if (closeRequested_ && !running_) {
            closeRequested_ = false;
            close();
        }
    }
    void setRunning(bool running) { running_ = running; }
    // Runs FormClose once: when the window closes, or from a destructor.
    void closeOnce() {
        if (closed_) return;
        closed_ = true;
        FormClose();
    }
    virtual void FormClose() {}

    void done(int r) override {
        if (running_) {
            closeRequested_ = true;
            return;
        }
        closeOnce();
        QDialog::done(r);
    }
    void closeEvent(QCloseEvent* e) override {
        if (running_) {
            closeRequested_ = true;
            e->ignore();
            return;
        }
        QDialog::closeEvent(e);
    }

  private:
    bool running_ = false;
    bool closeRequested_ = false;
    bool closed_ = false;
};
