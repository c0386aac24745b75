#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "texttable.h"

class TDM;

// An operator changes their own password: the present one, the new one twice.
// The new one is stored only when the present one is right and the new one
// meets the rules; every refusal says why and keeps the window open.
class TSifreForm : public QDialog {
    Q_OBJECT
  public:
    explicit TSifreForm(TDM& dm, QWidget* parent = nullptr);

    QLabel* cxLabel1;  // the operator
    QLineEdit* EskiSifre;
    QLineEdit* YeniSifre;
    QLineEdit* YeniSifreTekrar;
    QPushButton* cxButton1;  // store
    QPushButton* cxButton2;  // cancel
    TTextTable siLangLinked1;

    // Stores the new password; true when it was stored (the window closes).
    bool cxButton1Click();
    QString text(const char* key, const QStringList& args = {}) const;

  private:
    TDM& dm_;
};
