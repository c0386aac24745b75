#pragma once

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <utility>

#include "datefield.h"
#include "islemlergrid.h"
#include "islemlermodel.h"
#include "navigator.h"
#include "texttable.h"

class TDM;

// The start and end dates a period command puts in the date fields; the end
// is exclusive.
struct TIslemlerPeriod {
    QDate from;
    QDate to;
    // "Günlük": today; "Haftalık": the seven days ending today; "Aylık": from
    // the day after the same day a month earlier (31 March gives 1 March).
    static TIslemlerPeriod Daily(const QDate& today);
    static TIslemlerPeriod Weekly(const QDate& today);
    static TIslemlerPeriod Monthly(const QDate& today);
};

// The operations window: every operation in a grid read a page at a time,
// filtered by period and name, sorted and grouped by any column, with the
// sums below; the list report, the export to Excel and a receipt's copy.
class TIslemlerForm : public QDialog {
    Q_OBJECT
  public:
    // Opens the operations list; throws DatabaseError when it cannot.
    explicit TIslemlerForm(TDM& dm, QWidget* parent = nullptr);
    ~TIslemlerForm() override;

    QLabel* cxLabel1;  // "Başlangıç:"
    QLabel* cxLabel2;  // "Bitiş:"
    QLabel* cxLabel3;  // the name field's, CUSTOMER_NAME
    TDateField* cxDateEdit1;
    TDateField* cxDateEdit2;
    QLineEdit* IsimBulEdit;
    QPushButton* cxButton1;  // "Göster"
    QPushButton* cxButton2;  // "Rapor"
    QPushButton* cxButton3;  // "Günlük"
    QPushButton* cxButton4;  // "Haftalık"
    QPushButton* cxButton5;  // "Aylık"
    QPushButton* cxButton6;  // "Excele Kaydet"
    QPushButton* cxButton7;  // the selected operation's receipt again
    TGroupPanel* GroupPanel;
    // The grid: a table while nothing is grouped, a tree of groups otherwise.
    // Only the one shown has the model.
    QTableView* cxGrid1;
    QTreeView* GroupGrid;
    TSumFooter* Footer;
    TNavigator* cxNavigator1;
    TIslemlerModel IslemlerModel;
    TTextTable siLangLinked1;

    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();
    void cxButton6Click();
    void ReceiptAgainClick();

    // Grouping, outermost first (the group line and the header's menu).
    void setGroupColumns(const QList<int>& columns);
    // The selected cells as tab-separated lines, as copied.
    QString selectedText() const;
    void copySelection();
    // The captions of the columns shown, in their order, and those columns.
    QList<int> shownColumns() const;
    QStringList shownCaptions() const;
    QAbstractItemView* currentView() const;
    QHeaderView* currentHeader() const;

  protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void setPeriod(const TIslemlerPeriod& p);
    void updateFooter();
    void updateCommands();
    void headerMenu(const QPoint& pos);
    void gridMenu(const QPoint& pos);
    int currentIslemId() const;
    void attachView();
    void applyColumns();
    void rememberColumns();
    QString text(const char* key, const QStringList& args = {}) const;

    TDM& dm_;
    bool closed_ = false;
    QVector<int> widths_;  // column widths, kept across the two views
    QMetaObject::Connection currentConnection_;
    QMetaObject::Connection resetConnection_;
};
