/*
 * Builds the password-change dialog in code and checks the change when Kaydet is pressed. The
 * three fields mask their input and allow one character past the maximum, so a long password is
 * refused by ChangeOwnSifre rather than cut by the field. cxButton1Click first compares the two
 * new entries locally, then hands the old and new passwords to TKullanicilar for the signed-in
 * operator, turning each OperatorError reason into a message aimed at the field to retype. The
 * dialog closes only after a stored change.
 */
#include "sifreform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "databasetexts.h"
#include "databaseusers.h"
#include "password.h"
#include "passwordfield.h"
#include "prompts.h"
#include "tdm.h"

TSifreForm::TSifreForm(TDM& dm, QWidget* parent)
    : QDialog(parent),
      cxLabel1(new QLabel(this)),
      EskiSifre(new QLineEdit(this)),
      YeniSifre(new QLineEdit(this)),
      YeniSifreTekrar(new QLineEdit(this)),
      cxButton1(new QPushButton(QStringLiteral("Kaydet"), this)),
      cxButton2(new QPushButton(QStringLiteral("İptal"), this)),
      siLangLinked1(this, QStringLiteral("TSifreForm")),
      dm_(dm) {
    setObjectName(QStringLiteral("TSifreForm"));
    setWindowTitle(QStringLiteral("Şifre Değiştir"));
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    EskiSifre->setObjectName(QStringLiteral("EskiSifre"));
    YeniSifre->setObjectName(QStringLiteral("YeniSifre"));
    YeniSifreTekrar->setObjectName(QStringLiteral("YeniSifreTekrar"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    for (QLineEdit* e : {EskiSifre, YeniSifre, YeniSifreTekrar}) {
        MakePasswordField(e);
        e->setMaxLength(kMaxPasswordLength + 1);  // one more: a longer one is refused, not cut
    }
    auto* labelOld = new QLabel(QStringLiteral("Şu anki şifre:"), this);
    labelOld->setObjectName(QStringLiteral("cxLabel2"));
    auto* labelNew = new QLabel(QStringLiteral("Yeni şifre:"), this);
    labelNew->setObjectName(QStringLiteral("cxLabel3"));
    auto* labelAgain = new QLabel(QStringLiteral("Yeni şifre (tekrar):"), this);
    labelAgain->setObjectName(QStringLiteral("cxLabel4"));
    auto* form = new QFormLayout;
    form->addRow(labelOld, EskiSifre);
    form->addRow(labelNew, YeniSifre);
    form->addRow(labelAgain, YeniSifreTekrar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxLabel1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    cxButton1->setDefault(true);
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    siLangLinked1.TakeOverLanguage();
    // The label names the operator and the allowed password lengths, the minimum and maximum as
    // numbers.
    cxLabel1->setText(text("FOR_OPERATOR", {dm_.Operator(), QString::number(kMinPasswordLength),
                                            QString::number(kMaxPasswordLength)}));
}

QString TSifreForm::text(const char* key, const QStringList& args) const {
    // Looks up key in this form's text table, or its default when missing, and fills the
    // placeholders from args.
    return FormatMessage(siLangLinked1.GetTextOrDefault(QLatin1String(key)), args);
}

bool TSifreForm::cxButton1Click() {
    // Shows the message and selects the field's text so that retyping replaces it; the false goes
    // back to the caller as the result.
    auto refuse = [this](const QString& message, QLineEdit* field) {
        ShowMessage(this, Prompts::Kind::Warning, message);
        field->selectAll();
        field->setFocus();
        return false;
    };
    // Checked before any database call, so a mismatch never reaches the stored password.
    if (YeniSifre->text() != YeniSifreTekrar->text())
        return refuse(text("NOT_SAME"), YeniSifreTekrar);
    try {
        // A temporary table object acting as the signed-in operator; a refusal arrives as an
        // exception.
        TKullanicilar(dm_.adoCon, dm_.Operator())
            .ChangeOwnSifre(EskiSifre->text(), YeniSifre->text());
    } catch (const OperatorError& e) {
        switch (e.reason()) {
            case OperatorError::Reason::WrongPassword:
                return refuse(text("WRONG_PASSWORD"), EskiSifre);
            case OperatorError::Reason::PasswordTooShort:
                return refuse(text("TOO_SHORT", {QString::number(kMinPasswordLength)}), YeniSifre);
            case OperatorError::Reason::PasswordTooLong:
                return refuse(text("TOO_LONG", {QString::number(kMaxPasswordLength)}), YeniSifre);
            // Any other reason is shown as a database failure, with no field selected.
            default:
                ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
                return false;
        }
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
        return false;
    }
    ShowMessage(this, Prompts::Kind::Information, text("CHANGED"));
    accept();
    return true;
}
