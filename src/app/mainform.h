#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <optional>

#include "databaseerror.h"
#include "rights.h"
#include "sessionmark.h"
#include "texttable.h"

class TDM;

// The main window: four large buttons, the System and Language menus.
class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(TDM& dm, QWidget* parent = nullptr);
    ~TMainForm() override;

    QPushButton* cxButton1;  // "Abone Tanımla"
    QPushButton* cxButton4;  // "Kart Oku"
    QPushButton* cxButton2;  // "Kart Yükle"
    QPushButton* cxButton3;  // "Cari Hesap"
    QMenu* dxBarSubItem1;    // "Sistem"
    QMenu* dxBarSubItem2;    // "Dil Seçimi"
    QAction* dxBarButton1;   // "Com Port Seçimi"
    QAction* dxBarButton2;   // "Kullanıcı Tanımları"
    QAction* dxBarButton3;   // "Türkçe"
    QAction* dxBarButton4;   // "İngilizce"
    QAction* dxBarButton5;   // "Yarım Kalan İşlemler"
    QAction* dxBarButton6;   // "Şifre Değiştir"
    QActionGroup* languageGroup;
    TTextTable siLang1;
    TextTableMaster siLangDispatcher1;

    void LoadFromIni();
    void SaveToIni();
    // The database's backup of the day into Yedek/ (when it closes).
    void MakeDailyBackup();

    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void dxBarButton1Click();
    void dxBarButton2Click();
    void dxBarButton3Click();
    void dxBarButton4Click();
    void dxBarButton5Click();
    void dxBarButton6Click();
    // The commands the operator at the desk may use, the others off with a
    // tooltip that says why (each checks again when it runs).
    void applyRights();
    // Checks the right below the window; says so when it is lacking.
    bool allowed(TRight right);

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void setLanguage(int index);
    template <typename Form>
    void openForm();

    TDM& dm_;
    bool shown_ = false;
    bool databaseOpened_ = false;
    // Why the database did not open at start-up, told once the window shows
    // in its language.
    std::optional<DatabaseError> databaseFailure_;
    QString startFailure_;
    TSessionMark session_{SessionMarkPath()};
};
