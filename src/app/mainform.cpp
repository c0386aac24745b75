#include "mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "aboneform.h"
#include "appsettings.h"
#include "bekleyenform.h"
#include "busypointer.h"
#include "closebackup.h"
#include "comportform.h"
#include "databasetexts.h"
#include "islemlerform.h"
#include "kullanicilarform.h"
#include "link.h"
#include "localclock.h"
#include "okuform.h"
#include "prompts.h"
#include "receiptagain.h"
#include "rights.h"
#include "sifreform.h"
#include "tdm.h"
#include "yukleform.h"

namespace {
QPushButton* bigButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(190, 110);  // wide enough for the captions of every language
    QFont f = b->font();
    f.setPointSize(f.pointSize() + 2);
    f.setBold(true);
    b->setFont(f);
    return b;
}
}  // namespace

TMainForm::TMainForm(TDM& dm, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      siLang1(this, QStringLiteral("TMainForm"), nullptr),
      siLangDispatcher1(siLang1),
      dm_(dm) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("ORVEXA Ön Ödemeli Sayaç Yönetim Programı v1.77"));

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    // Left to right as they stand on the window.
    cxButton1 = bigButton(central, "cxButton1", QStringLiteral("Abone Tanımla"));
    cxButton4 = bigButton(central, "cxButton4", QStringLiteral("Kart Oku"));
    cxButton2 = bigButton(central, "cxButton2", QStringLiteral("Kart Yükle"));
    cxButton3 = bigButton(central, "cxButton3", QStringLiteral("Cari Hesap"));
    for (QPushButton* b : {cxButton1, cxButton4, cxButton2, cxButton3}) row->addWidget(b);
    setCentralWidget(central);

    menuBar()->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    dxBarSubItem1 = menuBar()->addMenu(QStringLiteral("Sistem"));
    dxBarSubItem1->setObjectName(QStringLiteral("dxBarSubItem1"));
    dxBarButton1 = dxBarSubItem1->addAction(QStringLiteral("Com Port Seçimi"));
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
    dxBarButton1->setToolTip(QStringLiteral("Com Port Seçimi"));
    dxBarButton2 = dxBarSubItem1->addAction(QStringLiteral("Kullanıcı Tanımları"));
    dxBarButton2->setObjectName(QStringLiteral("dxBarButton2"));
    dxBarButton2->setToolTip(QStringLiteral("Kullanıcı Tanımları"));
    dxBarButton5 = dxBarSubItem1->addAction(QStringLiteral("Yarım Kalan İşlemler"));
    dxBarButton5->setObjectName(QStringLiteral("dxBarButton5"));
    dxBarButton5->setToolTip(QStringLiteral("Yarım Kalan İşlemler"));
    dxBarButton6 = dxBarSubItem1->addAction(QStringLiteral("Şifre Değiştir"));
    dxBarButton6->setObjectName(QStringLiteral("dxBarButton6"));
    dxBarButton6->setToolTip(QStringLiteral("Şifre Değiştir"));
    dxBarSubItem1->setToolTipsVisible(true);
    dxBarSubItem2 = menuBar()->addMenu(QStringLiteral("Dil Seçimi"));
    dxBarSubItem2->setObjectName(QStringLiteral("dxBarSubItem2"));
    languageGroup = new QActionGroup(this);
    languageGroup->setExclusive(true);
    dxBarButton3 = dxBarSubItem2->addAction(QStringLiteral("Türkçe"));
    dxBarButton3->setObjectName(QStringLiteral("dxBarButton3"));
    dxBarButton3->setToolTip(QStringLiteral("Türkçe"));
    dxBarButton4 = dxBarSubItem2->addAction(QStringLiteral("İngilizce"));
    dxBarButton4->setObjectName(QStringLiteral("dxBarButton4"));
    dxBarButton4->setToolTip(QStringLiteral("İngilizce"));
    for (QAction* a : {dxBarButton3, dxBarButton4}) {
        a->setCheckable(true);
        languageGroup->addAction(a);
    }
    dxBarButton4->setChecked(true);
    statusBar()->setObjectName(QStringLiteral("dxStatusBar1"));
    statusBar()->setSizeGripEnabled(false);

    connect(cxButton1, &QPushButton::clicked, this, &TMainForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TMainForm::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TMainForm::cxButton3Click);
    connect(cxButton4, &QPushButton::clicked, this, &TMainForm::cxButton4Click);
    connect(dxBarButton1, &QAction::triggered, this, &TMainForm::dxBarButton1Click);
    connect(dxBarButton2, &QAction::triggered, this, &TMainForm::dxBarButton2Click);
    connect(dxBarButton3, &QAction::triggered, this, &TMainForm::dxBarButton3Click);
    connect(dxBarButton4, &QAction::triggered, this, &TMainForm::dxBarButton4Click);
    connect(dxBarButton5, &QAction::triggered, this, &TMainForm::dxBarButton5Click);
    connect(dxBarButton6, &QAction::triggered, this, &TMainForm::dxBarButton6Click);

    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TMainForm::~TMainForm() {
    SetIdleCallback({});
    SetLinkPort(nullptr);
}

void TMainForm::FormCreate() {
    // The operator's rights are checked below the windows too.
    dm_.SetOperator(OperatorName);
    LoadFromIni();
    // While a device exchange waits, the windows go on handling their events.
    SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });
    SetLinkPort(dm_.Com.get());
    try {
        dm_.CheckConnection();
        databaseOpened_ = true;
    } catch (const DatabaseError& e) {
        databaseFailure_ = e;
    } catch (const std::exception& e) {
        startFailure_ = QString::fromStdString(e.what());
    }
}

void TMainForm::LoadFromIni() {
    ::LoadFromIni(AppSettings, SettingsPath());
}

void TMainForm::SaveToIni() {
    ::SaveToIni(AppSettings, SettingsPath());
}

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::setLanguage(int index) {
    try {
        siLang1.SetActiveLanguage(index);
    } catch (const LanguageError& e) {
        ShowMessage(this, Prompts::Kind::Error, QString::fromStdString(e.what()));
    }
}

void TMainForm::FormShow() {
    setLanguage(AppSettings.Dil);
    if (databaseOpened_) applyRights();
    if (AppSettings.Dil == 2) {
        dxBarButton3->setChecked(true);
        dxBarButton3Click();
    }
    // What the settings file held that could not be used, once, in the
    // language the settings gave.
    const QString refused =
        SettingsRefusedText(AppSettings, SettingsPath(), siLang1.ActiveLanguage());
    if (!refused.isEmpty()) ShowMessage(this, Prompts::Kind::Warning, refused);
    // Why the database did not open: its cause and what to do.
    if (databaseFailure_)
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(*databaseFailure_));
    else if (!startFailure_.isEmpty())
        ShowMessage(this, Prompts::Kind::Error, startFailure_);
    // Once the main window is on the screen: the receipts a crash kept from
    // being saved, which begins this session's mark; then the operations a
    // crash or a failed write left between the card write and their row, so
    // that one recorded now is in the mark like every other.
    if (databaseOpened_)
        QTimer::singleShot(0, this, [this] {
            BeginSessionAndRemakeReceipts(dm_, session_, this);
            SettlePendingOperations(dm_, this);
        });
}

void TMainForm::closeEvent(QCloseEvent* e) {
    FormClose();
    QMainWindow::closeEvent(e);
}

void TMainForm::FormClose() {
    try {
        SaveToIni();
    } catch (const std::exception& e) {
        ShowMessage(this, Prompts::Kind::Error, QString::fromStdString(e.what()));
    }
    MakeDailyBackup();
    if (databaseOpened_) {
        dm_.SetRecordedHook({});
        session_.End();
    }
}

// The day's backup of the file; a failure is told and the window closes all
// the same. A database that did not open at start-up was reported then.
void TMainForm::MakeDailyBackup() {
    // A server's site is backed up on the server (orvexa-db backup).
    if (!databaseOpened_ || dm_.adoCon.site().isServer()) return;
    BusyPointer busy;
    const QString failure =
        BackupOnClose(dm_.adoCon.databasePath(), LocalNow().date(), AppSettings.YedekGun);
    busy.release();
    if (!failure.isEmpty()) ShowMessage(this, Prompts::Kind::Error, failure);
}

// Each button opens a new instance of its window, modal, destroyed when it
// closes; an error the window leaves is shown here and the main window stays.
template <typename Form>
void TMainForm::openForm() {
    try {
        Form form(dm_, this);
        form.exec();
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
    } catch (const std::exception& e) {
        ShowMessage(this, Prompts::Kind::Error, QString::fromStdString(e.what()));
    }
}

void TMainForm::cxButton1Click() {
    openForm<TAboneForm>();
}

void TMainForm::cxButton3Click() {
    openForm<TIslemlerForm>();
}

void TMainForm::cxButton2Click() {
    openForm<TYukleForm>();
}

void TMainForm::cxButton4Click() {
    openForm<TOkuForm>();
}

// The setting changes only when a port was chosen; an error leaves it and is
// shown.
void TMainForm::applyRights() {
    TAccess access;
    try {
        access = dm_.CurrentAccess();
    } catch (const DatabaseError&) {
        return;  // each command says what the database says when it runs
    }
    const QString onlyAdministrator =
        siLang1.GetTextOrDefault(QStringLiteral("ONLY_ADMINISTRATOR"));
    for (auto [action, right] : {std::pair{dxBarButton1, TRight::ChoosePort},
                                 std::pair{dxBarButton2, TRight::ManageOperators}}) {
        const bool allowed = access.allows(right);
        action->setEnabled(allowed);
        action->setToolTip(allowed ? action->text() : onlyAdministrator);
    }
}

bool TMainForm::allowed(TRight right) {
    try {
        dm_.RequireRight(right);
        return true;
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error,
                    e.kind() == DatabaseError::Kind::Forbidden
                        ? siLang1.GetTextOrDefault(QStringLiteral("ONLY_ADMINISTRATOR"))
                        : DatabaseFailureText(e));
        return false;
    }
}

void TMainForm::dxBarButton1Click() {
    if (!allowed(TRight::ChoosePort)) return;
    try {
        TComPortForm form(this);
        quint8 number = AppSettings.PortNum;
        if (form.ComPortSec(number)) {
            AppSettings.PortNum = number;
            AppSettings.Chose(QStringLiteral("COM"));
        }
    } catch (const std::exception& e) {
        ShowMessage(this, Prompts::Kind::Error, QString::fromStdString(e.what()));
    }
}

void TMainForm::dxBarButton2Click() {
    if (!allowed(TRight::ManageOperators)) return;
    try {
        TKullanicilarForm form(dm_, this);
        form.exec();
    } catch (const std::exception&) {
        // Dropped: the window reports its own errors.
    }
    // Levels may have changed, the operator's own too.
    applyRights();
}

void TMainForm::dxBarButton6Click() {
    TSifreForm form(dm_, this);
    form.exec();
}

void TMainForm::dxBarButton5Click() {
    SettlePendingOperations(dm_, this, true);
}

void TMainForm::dxBarButton3Click() {
    AppSettings.Dil = 2;
    AppSettings.Chose(QStringLiteral("Language"));
    setLanguage(2);
}

void TMainForm::dxBarButton4Click() {
    AppSettings.Dil = 1;
    AppSettings.Chose(QStringLiteral("Language"));
    setLanguage(1);
}
