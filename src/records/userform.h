#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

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
    QString DB_Path;  // the database file the dialog reads

    QComboBox* cxName;
    QLineEdit* PassEdit;
    QPushButton* cxButton1;
    TTextTable siLangLinked1;

  private:
    void FormCreate();
    void cxNamePropertiesChange();
    void PassEditPropertiesChange();

    std::unique_ptr<TDbConnection> ADOConnection1;
};

// Runs the login; sets OperatorName when an operator logged in.
void AskOperatorLogin();
