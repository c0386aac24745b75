/*
 * Runs the login dialog: it lists operator names over a private connection, reads the chosen
 * operator's stored hash once, and checks typed text against it on a worker thread as the clerk
 * types. Only one check runs at a time; text typed during a check waits in next_, and only the
 * latest waiting text is checked next. OK stays disabled until a verdict matches the text now in
 * the field, and Enter pressed during a check is remembered, so the dialog accepts once that check
 * succeeds. AskOperatorLogin shows the dialog and copies the chosen name to OperatorName on
 * acceptance.
 */
#include "userform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "database.h"
#include "databasetexts.h"
#include "databaseusers.h"
#include "password.h"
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
    // Disabled until a verified match, or until empty text is typed while no name is chosen.
    cxButton1->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxName);
    layout->addWidget(PassEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    layout->addLayout(buttons);
    // Fixed size, centred on the primary screen's available area when there is a screen.
    setFixedSize(280, 130);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(cxName, &QComboBox::currentIndexChanged, this, [this] { cxNamePropertiesChange(); });
    connect(PassEdit, &QLineEdit::textChanged, this, [this] { PassEditPropertiesChange(); });
    connect(cxButton1, &QPushButton::clicked, this, [this] {
        // Accepts only while the latest verdict allows it.
        if (cxButton1->isEnabled()) accept();
    });
    // Each finished check returns to this thread through the watcher's finished signal, carrying
    // its verdict.
    connect(&watcher_, &QFutureWatcher<bool>::finished, this,
            [this] { verified(watcher_.result()); });
    FormCreate();
}

// A check still running finishes on its own; its result goes nowhere.
TUserForm::~TUserForm() = default;

void TUserForm::FormCreate() {
    Op.clear();
    const TDatabaseSite site = ActiveDatabaseSite();
    DB_Path = site.describe();
    ADOConnection1 = std::make_unique<TDbConnection>(QStringLiteral("login"), site);
    try {
        ADOConnection1->open();
        // Signals are blocked while the list fills, so no change handler runs, and index -1 leaves
        // no operator chosen.
        const QSignalBlocker block(cxName);
        for (const TKullanici& k : TKullanicilar(*ADOConnection1).List()) cxName->addItem(k.ISIM);
        cxName->setCurrentIndex(-1);
    } catch (const DatabaseError& e) {
        // Shown, and the dialog opens empty so that it can only be closed.
        ShowMessage(nullptr, Prompts::Kind::Error,
                    FormatMessage(siLangLinked1.GetTextOrDefault(QStringLiteral("NO_OPERATORS")),
                                  {DatabaseFailureText(e)}));
    } catch (const std::exception& e) {
        ShowMessage(nullptr, Prompts::Kind::Error, QString::fromStdString(e.what()));
    }
}

void TUserForm::cxNamePropertiesChange() {
    const int i = cxName->currentIndex();
    // The no-selection index is ignored, and Op keeps its earlier value.
    if (i < 0) return;
    Op = cxName->itemText(i);
    // The old hash is dropped first, so a failed read leaves none and OK stays off for this
    // operator.
    hash_.reset();
    try {
        hash_ = TKullanicilar(*ADOConnection1).StoredSifre(Op);
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error,
                    FormatMessage(siLangLinked1.GetTextOrDefault(QStringLiteral("NO_PASSWORD")),
                                  {Op, DatabaseFailureText(e)}));
    }
    // clear() emits textChanged only when there was text, so the explicit call recomputes the
    // button for the new operator either way.
    PassEdit->clear();
    PassEditPropertiesChange();
    PassEdit->setFocus();
}

void TUserForm::PassEditPropertiesChange() {
    // OK only while the latest typed text is the chosen operator's password
    // exactly. Before a name is chosen there is no password: only the empty
    // text matches.
    acceptWhenVerified_ = false;
    // Every edit cancels a pending Enter and disables OK until a verdict for this exact text
    // arrives.
    cxButton1->setEnabled(false);
    const QString typed = PassEdit->text();
    if (Op.isEmpty()) {
        next_.reset();
        cxButton1->setEnabled(typed.isEmpty());
        return;
    }
    if (!hash_) {
        next_.reset();
        return;
    }
    // Only the latest text is kept; a check already running picks it up when it finishes.
    next_ = typed;
    if (!busy_) verifyNext();
}

void TUserForm::verifyNext() {
    if (!next_ || !hash_) return;
    // checking_ records which text this verdict will belong to.
    checking_ = *next_;
    next_.reset();
    busy_ = true;
    // The hash and the text are captured by value, so the worker touches no member of the form.
    watcher_.setFuture(QtConcurrent::run(
        [hash = *hash_, typed = checking_] { return VerifyPassword(hash, typed); }));
}

void TUserForm::verified(bool matches) {
    busy_ = false;
    if (next_) return verifyNext();  // typed on meanwhile: that text counts
    // A match counts only when the field still holds the checked text and a hash is still present.
    const bool ok = matches && checking_ == PassEdit->text() && hash_;
    cxButton1->setEnabled(ok);
    if (ok && acceptWhenVerified_) accept();
    acceptWhenVerified_ = false;
}

// Enter pressed while the text is still being checked logs in once it
// turns out right.
void TUserForm::keyPressEvent(QKeyEvent* event) {
    // Enter is intercepted only while a check is pending and OK is off; otherwise the default
    // button handles it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !cxButton1->isEnabled() && verifying()) {
        acceptWhenVerified_ = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

void AskOperatorLogin() {
    OperatorName.clear();
    TUserForm form;
    // OperatorName was cleared first, so it stays empty when the dialog is rejected.
    if (form.exec() == QDialog::Accepted) OperatorName = form.Op;
}
