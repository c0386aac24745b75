#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "operatorsmodel.h"
#include "texttable.h"

class DatabaseError;
class TDM;

// The operators window: KULLANICILAR edited in place, and the site name.
class TKullanicilarForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKullanicilarForm(TDM& dm, QWidget* parent = nullptr);

    QTableView* UserGrid;
    QLabel* cxLabel1;
    QLineEdit* IsimBulEdit;
    QPushButton* cxButton1;
    // What the authority numbers mean; whether the site has an administrator.
    QLabel* LevelsLabel;
    TOperatorsModel ADOTable1;
    TTextTable siLangLinked1;

    // The grid's delete command: asks, then deletes the current operator.
    void DeleteCurrentRow();
    // A refused change as the clerk reads it: what to do in the active
    // language, the database's own words only on the detail line.
    QString FailureText(const DatabaseError& e) const;

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void cxButton1Click();
    // Enter on a cell, in its editor or not.
    void enterPressed(bool fromEditor);
    QString text(const char* key, const QStringList& args = {}) const;
    void showLevels();

    TDM& dm_;
    QString search_;
    bool closed_ = false;
};
