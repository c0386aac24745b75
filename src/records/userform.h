#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>

#include "appsettings.h"
#include "texttable.h"

class TDbConnection;

// The login dialog. It opens before the settings are read, so it always shows
// its built-in Turkish texts, and it reaches the database through a
// connection of its own.
class TUserForm : public QDialog {
    Q_OBJECT
  public:
    explicit TUserForm(QWidget* parent = nullptr);
    ~TUserForm() override;

    QString Op;       // the chosen operator
    QString DB_Path;  // the database the dialog reads: its file, or its server

    QComboBox* cxName;
    QLineEdit* PassEdit;
    QPushButton* cxButton1;
    TTextTable siLangLinked1;

    // A typed text is being checked against the operator's password.
    bool verifying() const { return busy_ || next_.has_value(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FormCreate();
    void cxNamePropertiesChange();
    void PassEditPropertiesChange();
    void verifyNext();
    void verified(bool matches);

    std::unique_ptr<TDbConnection> ADOConnection1;
    // The chosen operator's stored hash, read once when the name is chosen;
    // none when it could not be read.
    std::optional<QString> hash_;
    // A password hash takes tens of milliseconds: it is checked on a worker
    // thread, one text at a time; the latest typed text waits its turn.
    QFutureWatcher<bool> watcher_;
    QString checking_;
    std::optional<QString> next_;
    bool busy_ = false;  // a check runs; its verdict has not arrived
    bool acceptWhenVerified_ = false;
};

// Runs the login; sets OperatorName when an operator logged in.
void AskOperatorLogin();
