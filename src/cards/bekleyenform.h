#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "cardwindow.h"
#include "pendingsettle.h"
#include "texttable.h"

class TDM;

// The operations that were cut off between the card write and their row (a
// crash, a power cut, a failed write whose card was not restored). The clerk
// settles each: the program reads its card, or the clerk decides by hand.
class TBekleyenForm : public TCardWindow {
    Q_OBJECT
  public:
    explicit TBekleyenForm(TDM& dm, QWidget* parent = nullptr);

    QLabel* cxLabel1;
    QTableWidget* cxGrid1;
    QPushButton* cxButton1;  // read the card and settle
    QPushButton* cxButton2;  // record by hand
    QPushButton* cxButton3;  // discard by hand
    QPushButton* cxButton4;  // close
    QLabel* StatusLabel;
    TTextTable siLangLinked1;

    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    // Lists the pending entries; false when there are none.
    bool Reload();
    int pendingCount() const { return int(pending_.size()); }

    QString text(const char* key) const;

  private:
    const TPendingIslem* current() const;
    // The clerk's decision without the card: the right to decide, a
    // confirmation and a reason first.
    void decideByHand(bool written);
    std::optional<QString> askReason(const TPendingIslem& entry);
    void setCommandRunning(bool running);
    void settleWithCard();
    void showRecorded(const TPendingSettler::Result& r);

    TDM& dm_;
    TPendingSettler settler_;
    QList<TPendingIslem> pending_;
};

// Shows the window when entries are pending; otherwise nothing, or a message
// that none is when `sayWhenNone`.
void SettlePendingOperations(TDM& dm, QWidget* parent, bool sayWhenNone = false);
