#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "carddesk.h"
#include "cardwindow.h"
#include "navigator.h"
#include "propertygrid.h"
#include "texttable.h"

class TDM;

// The loading form: the clerk finds a subscriber, checks the card values and
// loads, refunds or reads the card. The commands are TCardDesk's; the form
// reads its widgets, calls them and shows what they report.
class TYukleForm : public TCardWindow, private TCardDeskView {
    Q_OBJECT
  public:
    explicit TYukleForm(TDM& dm, QWidget* parent = nullptr);
    ~TYukleForm() override;

    QLabel* cxLabel1;  // CUSTOMER_NAME
    QLineEdit* IsimBulEdit;
    QLabel* cxLabel2;  // METER_SERIAL_NUMBER
    QLineEdit* SeriNoBulEdit;
    QLabel* cxLabel3;  // KONTOR_NUMBER
    QLineEdit* ReturnKontorEdit;
    TNavigator* cxDBNavigator1;
    TPropertyGrid* cxDBVerticalGrid1;  // the subscriber, read-only
    TPropertyGrid* cxVerticalGrid1;    // the card values
    TPropertyRow* vgKontorRow;
    TPropertyRow* vgFaturaNoRow;
    TPropertyRow* vgT0Row;
    TPropertyRow* vgT1Row;
    TPropertyRow* vgT2Row;
    TPropertyRow* vgT3Row;
    TPropertyRow* vgT4Row;
    TPropertyRow* vgTahsilatYeriRow;
    TPropertyRow* vgCokluTarifeRow;
    TPropertyRow* vgDusukAlarmRow;
    TPropertyRow* vgTarifeYapisiRow;
    TPropertyRow* vgPesinOdeme;
    QPushButton* cxButton3;  // "Kart Yükle"
    QPushButton* cxButton5;  // "İade"
    QPushButton* cxButton4;  // "Kart Oku"
    QPushButton* cxButton1;  // "Yazdır"
    QPushButton* cxButton2;  // "İptal"
    QLabel* StatusLabel;     // what the device is doing
    TTextTable siLangLinked1;
    TCardDesk desk;

    // The card commands.
    void cxButton3Click();
    void cxButton5Click();
    void cxButton4Click();
    void cxButton1Click();
    void cxButton2Click();

    // The subscriber shown and the card values as they stand.
    TAbone CurrentAbone() const;
    TCardValues CardValues() const;

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose() override;
    void IsimBulEditKeyUp();
    void SeriNoBulEditKeyUp();
    void vgKontorRowEditPropertiesEditValueChanged();
    void vgCokluTarifeRowEditPropertiesEditValueChanged();
    void showSubscriber();
    // The subscriber shown last (ID), whose card credit "Kontör Bakiyesi" may
    // show; another one empties it.
    QVariant shownAboneId_;
    bool mayRefund_ = true;

    // TCardDeskView
    QWidget* dialogParent() override { return this; }
    void setHeading(const QString& text) override;
    void setReturnKontor(const QString& text) override;
    void setCommandRunning(bool running) override;
    void setDeviceStep(DeviceStep step) override;
    void showReadCard(const QString& seriNo, quint16 kontor) override;
    void refreshSubscriber() override;

    TDM& dm_;
};
