#include "userform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "database.h"
#include "databaseusers.h"
#include "passwordfield.h"
#include "prompts.h"

TUserForm::TUserForm(QWidget* parent)
    : QDialog(parent),
      cxName(new QComboBox(this)),
      PassEdit(new QLineEdit(this)),
      cxButton1(new QPushButton(QStringLiteral("&Tamam"), this)),
      siLangLinked1(this, QStringLiteral("TUserForm"), nullptr) {
    setObjectName(QStringLiteral("TUserForm"));
    setWindowTitle(QStringLiteral("Operatör Girişi"));
    cxName->setObjectName(QStringLiteral("cxName"));
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));

    cxName->setEditable(false);
    MakePasswordField(PassEdit);
    PassEdit->setAlignment(Qt::AlignCenter);
    cxButton1->setDefault(true);
    cxButton1->setAutoDefault(true);
    cxButton1->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxName);
    layout->addWidget(PassEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    layout->addLayout(buttons);
    setFixedSize(280, 130);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(cxName, &QComboBox::currentIndexChanged, this, [this] { cxNamePropertiesChange(); });
    connect(PassEdit, &QLineEdit::textChanged, this, [this] { PassEditPropertiesChange(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] {
        if (cxButton1->isEnabled()) accept();
    });
    FormCreate();
}

TUserForm::~TUserForm() = default;

void TUserForm::FormCreate() {
    Op.clear();
    DB_Path = DatabasePath();
    ADOConnection1 = std::make_unique<TDbConnection>(QStringLiteral("login"), DB_Path);
    try {
        ADOConnection1->open();
        const QSignalBlocker block(cxName);
        for (const TKullanici& k : TKullanicilar(*ADOConnection1).List()) cxName->addItem(k.ISIM);
        cxName->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        // Shown, and the dialog opens empty so that it can only be closed.
        ShowMessage(nullptr, Prompts::Kind::Error, QString::fromStdString(e.what()));
    }
}

void TUserForm::cxNamePropertiesChange() {
    const int i = cxName->currentIndex();
    if (i < 0) return;
    Op = cxName->itemText(i);
    PassEdit->clear();
    PassEditPropertiesChange();
    PassEdit->setFocus();
}

void TUserForm::PassEditPropertiesChange() {
    // The typed text must be the chosen operator's password exactly. Before a
    // name is chosen there is no password: only the empty text matches.
    const QString typed = PassEdit->text();
    bool matches = typed.isEmpty();
    if (!Op.isEmpty()) {
        try {
            matches = TKullanicilar(*ADOConnection1).CheckSifre(Op, typed);
        } catch (const std::exception&) {
            matches = false;
        }
    }
    cxButton1->setEnabled(matches);
}

void AskOperatorLogin() {
    OperatorName.clear();
    TUserForm form;
    if (form.exec() == QDialog::Accepted) OperatorName = form.Op;
}
