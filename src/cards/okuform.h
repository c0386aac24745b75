#pragma once

#include <QLabel>
#include <QPushButton>

#include "cardreader.h"
#include "cardwindow.h"
#include "navigator.h"
#include "propertygrid.h"
#include "texttable.h"

class TDM;

// The card reading view: what the card on the device holds, and the
// subscriber whose meter it carries. Writes nothing.
class TOkuForm : public TCardWindow, private TCardReadingView {
    Q_OBJECT
  public:
    explicit TOkuForm(TDM& dm, QWidget* parent = nullptr);
    ~TOkuForm() override;

    TNavigator* cxNavigator1;
    TPropertyGrid* cxDBVerticalGrid1;  // the subscriber
    TPropertyGrid* cxVerticalGrid1;    // the card
    QPushButton* cxButton1;            // "Kart Oku"
    QPushButton* cxButton2;            // "İptal"
    QLabel* StatusLabel;
    TTextTable siLangLinked1;

    void cxButton1Click();
    void cxButton2Click();

  private:
    void FormCreate();
    void FormClose() override;
    void showSubscriber();

    // TCardReadingView
    QWidget* dialogParent() override { return this; }
    void setCommandRunning(bool running) override;
    void setDeviceStep(DeviceStep step) override;
    void clearCardRows() override;
    void showCardRows(const TCardRowTexts& rows) override;

    TDM& dm_;
};
