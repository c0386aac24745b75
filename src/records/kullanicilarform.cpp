/*
 * A dialog that edits the operators of TOperatorsModel in place in a table, and keeps the site
 * name in the settings. Two delegates turn Enter or Tab in a cell editor into "commit, close, then
 * enterPressed". The dialog's own event filter handles Enter, Delete and search-by-typing when no
 * editor is open. The constructor opens the model through FormCreate and wires it to refresh
 * LevelsLabel on every change. The model reports refusals through handlers that show the active
 * language's texts. Ending the dialog goes through done, which runs FormClose once: it saves the
 * site name, posts a pending new row and closes the model.
 */
#include "kullanicilarform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "appsettings.h"
#include "databasetexts.h"
#include "password.h"
#include "passwordfield.h"
#include "prompts.h"
#include "rights.h"
#include "tdm.h"

namespace {
// Enter (or Tab) in a cell's editor stores the value, ends the edit and lets
// the window decide where to go: the view's own "edit the next item" would
// wrap onto the next operator's name with its text selected.
class GridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Run after the edit is committed and closed; the form sets it to enterPressed(true).
    std::function<void()> onEnter;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Only the editor itself (a child of the view's viewport), not the
        // parts of a composite editor such as a spin box's text field.
        auto* editor = qobject_cast<QWidget*>(object);
        // The editor's parent is the viewport, whose parent is the view; the inner parts of a
        // composite editor fail this test and get the default handling.
        const bool isEditor =
            editor && editor->parentWidget() &&
            qobject_cast<QAbstractItemView*>(editor->parentWidget()->parentWidget());
        if (!isEditor) return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                // Commits first, then closes with NoHint, so the view itself moves nowhere and
                // onEnter picks the next cell.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (onEnter) onEnter();
                // Consumed, so the view never sees this Enter or Tab.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// The password column edits in a masked field.
class PasswordDelegate : public GridDelegate {
  public:
    using GridDelegate::GridDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The default editor gets masked only when it is a QLineEdit; any other editor is returned
        // unchanged.
        auto* edit = qobject_cast<QLineEdit*>(GridDelegate::createEditor(parent, option, index));
        if (edit) MakePasswordField(edit);
        return edit;
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Only a typed password is stored; passing through the cell keeps the old one.
        auto* edit = qobject_cast<QLineEdit*>(editor);
        // isModified is set only by typing, so opening and leaving the cell never writes the shown
        // text back.
        if (edit && edit->isModified()) model->setData(index, edit->text(), Qt::EditRole);
    }
};
}  // namespace

TKullanicilarForm::TKullanicilarForm(TDM& dm, QWidget* parent)
    : QDialog(parent),
      UserGrid(new QTableView(this)),
      cxLabel1(new QLabel(QStringLiteral("Site İsmi:"), this)),
      IsimBulEdit(new QLineEdit(this)),
      cxButton1(new QPushButton(QStringLiteral("TAMAM"), this)),
      LevelsLabel(new QLabel(this)),
      siLangLinked1(this, QStringLiteral("TKullanicilarForm")),
      dm_(dm) {
    setObjectName(QStringLiteral("TKullanicilarForm"));
    setWindowTitle(QStringLiteral("Kullanıcı Düzenle"));
    UserGrid->setObjectName(QStringLiteral("UserGrid"));
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    IsimBulEdit->setObjectName(QStringLiteral("IsimBulEdit"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));

    UserGrid->setModel(&ADOTable1);
    auto* cells = new GridDelegate(UserGrid);
    auto* passwords = new PasswordDelegate(UserGrid);
    // Both delegates share one callback, so Enter behaves the same in the password column.
    cells->onEnter = passwords->onEnter = [this] { enterPressed(true); };
    UserGrid->setItemDelegate(cells);
    UserGrid->setItemDelegateForColumn(TOperatorsModel::SIFRE, passwords);
    UserGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    UserGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing searches in the name column; F2 or a double click edits; Enter
    // moves on to the next cell of the row.
    UserGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    UserGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    UserGrid->horizontalHeader()->setStretchLastSection(true);
    // Key presses to the view reach eventFilter below before the view handles them.
    UserGrid->installEventFilter(this);
    siLangLinked1.registerHeader(QStringLiteral("UserGridDBTableView1ISIM"), &ADOTable1,
                                 TOperatorsModel::ISIM);
    siLangLinked1.registerHeader(QStringLiteral("UserGridDBTableView1SIFRE"), &ADOTable1,
                                 TOperatorsModel::SIFRE);
    siLangLinked1.registerHeader(QStringLiteral("UserGridDBTableView1YETKI"), &ADOTable1,
                                 TOperatorsModel::YETKI);
    ADOTable1.setErrorHandler([this](const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, FailureText(e));
    });
    ADOTable1.setBadYetkiHandler([this](const QString& typed) {
        ShowMessage(this, Prompts::Kind::Error, text("YETKI_INVALID", {typed}));
    });
    // Fires on any row change; only leaving the kNewRow line posts that row, while moving within a
    // row does not.
    connect(UserGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex& previous) {
                // Leaving the new-row line posts it.
                if (previous.isValid() && previous.row() == TOperatorsModel::kNewRow)
                    ADOTable1.postNewRow();
            });

    LevelsLabel->setObjectName(QStringLiteral("LevelsLabel"));
    LevelsLabel->setWordWrap(true);
    // The model's new name is copied to OperatorName and to dm_, so both stay in step with the
    // renamed operator.
    connect(&ADOTable1, &TOperatorsModel::actorRenamed, this, [this](const QString& name) {
        OperatorName = name;
        dm_.SetOperator(name);
    });
    // Every edit, insert or delete recomputes whether an administrator is left.
    connect(&ADOTable1, &QAbstractItemModel::dataChanged, this, [this] { showLevels(); });
    connect(&ADOTable1, &QAbstractItemModel::rowsInserted, this, [this] { showLevels(); });
    connect(&ADOTable1, &QAbstractItemModel::rowsRemoved, this, [this] { showLevels(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LevelsLabel);
    layout->addWidget(UserGrid);
    auto* site = new QHBoxLayout;
    site->addWidget(cxLabel1);
    site->addWidget(IsimBulEdit, 1);
    layout->addLayout(site);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    layout->addLayout(buttons);
    resize(480, 360);

    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    // Runs last, so the delegates, handlers and connections are in place before the model opens.
    FormCreate();
}

void TKullanicilarForm::FormCreate() {
    // Taken over before the model opens, so an error shown during open already uses the active
    // language.
    siLangLinked1.TakeOverLanguage();
    try {
        ADOTable1.open(dm_.adoCon, dm_.Operator());
        showLevels();
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
    }
}

void TKullanicilarForm::showLevels() {
    // What the authority numbers mean, and whether they count yet.
    bool administrator = false;
    // Row 0 is left out of the count; any later row at administrator level is enough.
    for (int row = 1; row < ADOTable1.rowCount(); ++row)
        administrator |=
            LevelOf(ADOTable1.index(row, TOperatorsModel::YETKI).data(Qt::EditRole).toInt()) ==
            TLevel::Administrator;
    LevelsLabel->setText(text("LEVELS") + (administrator
                                               ? QString()
                                               : QStringLiteral("\n") + text("NO_ADMINISTRATOR")));
}

QString TKullanicilarForm::text(const char* key, const QStringList& args) const {
    return FormatMessage(siLangLinked1.GetTextOrDefault(QLatin1String(key)), args);
}

QString TKullanicilarForm::FailureText(const DatabaseError& e) const {
    const auto* refused = dynamic_cast<const OperatorError*>(&e);
    // Anything but an OperatorError gets the general "not stored" text, with the database's text
    // as its argument.
    if (!refused) return text("NOT_STORED", {DatabaseFailureText(e)});
    QString headline;
    switch (refused->reason()) {
        case OperatorError::Reason::NameEmpty:
            headline = text("NAME_EMPTY");
            break;
        case OperatorError::Reason::NameTooLong:
            headline =
                text("NAME_TOO_LONG", {refused->name(), QString::number(kMaxOperatorNameLength)});
            break;
        case OperatorError::Reason::NameTaken:
            headline = text("NAME_TAKEN", {refused->name()});
            break;
        case OperatorError::Reason::PasswordTooLong:
            headline = text("PASSWORD_TOO_LONG", {QString::number(kMaxPasswordLength)});
            break;
        case OperatorError::Reason::LastOperator:
            headline = text("LAST_OPERATOR", {refused->name()});
            break;
        case OperatorError::Reason::NoSuchOperator:
            headline = text("NO_SUCH_OPERATOR", {refused->name()});
            break;
        case OperatorError::Reason::PasswordTooShort:
            headline = text("PASSWORD_TOO_SHORT", {QString::number(kMinPasswordLength)});
            break;
        case OperatorError::Reason::WrongPassword:
            headline = text("WRONG_PASSWORD");
            break;
        case OperatorError::Reason::NoRight:
            headline = text("NO_RIGHT");
            break;
        case OperatorError::Reason::OwnLevel:
            headline = text("OWN_LEVEL");
            break;
        case OperatorError::Reason::AboveOwnLevel:
            headline = text("ABOVE_OWN_LEVEL");
            break;
        case OperatorError::Reason::OperatorAbove:
            headline = text("OPERATOR_ABOVE", {refused->name()});
            break;
        case OperatorError::Reason::LastAdministrator:
            headline = text("LAST_ADMINISTRATOR", {refused->name()});
            break;
    }
    // The headline in the active language, then the database's detail on its own line.
    return headline + QLatin1Char('\n') + DatabaseDetailText(e);
}

void TKullanicilarForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show caused by the program fills the site name; a show from the window system, such
    // as restoring a minimized window, keeps what the clerk typed.
    if (!e->spontaneous()) FormShow();
}

void TKullanicilarForm::FormShow() {
    IsimBulEdit->setText(AppSettings.SiteIsmi);
}

void TKullanicilarForm::cxButton1Click() {
    close();
}

void TKullanicilarForm::done(int r) {
    // FormClose runs before QDialog::done, while the dialog and its grid still stand.
    FormClose();
    QDialog::done(r);
}

void TKullanicilarForm::FormClose() {
    // done can run more than once; the flag keeps the save and close to the first time.
    if (closed_) return;
    closed_ = true;
    AppSettings.SiteIsmi = IsimBulEdit->text();
    // A cell or a new row still being typed is stored rather than lost.
    UserGrid->setCurrentIndex(QModelIndex());
    if (ADOTable1.isOpen()) {
        ADOTable1.postNewRow();
        ADOTable1.close();
    }
}

void TKullanicilarForm::DeleteCurrentRow() {
    const int row = UserGrid->currentIndex().row();
    // Nothing happens with no current cell (-1) or on row 0.
    if (row < 1) return;
    const QString question = siLangLinked1.GetTextOrDefault(QStringLiteral("DELETE_RECORD"));
    // The question text takes the operator's name as its argument.
    if (AskYesNo(this, question.arg(ADOTable1.nameAt(row)))) ADOTable1.deleteRow(row);
}

void TKullanicilarForm::enterPressed(bool fromEditor) {
    const QModelIndex cur = UserGrid->currentIndex();
    if (!cur.isValid()) return;
    const int row = cur.row();
    // Any cell but the last moves one to the right in the same row; it opens an editor only when
    // Enter came from one.
    if (cur.column() + 1 < ADOTable1.columnCount()) {
        // On to the next cell of the same operator, still editing if it was.
        const QModelIndex next = ADOTable1.index(row, cur.column() + 1);
        UserGrid->setCurrentIndex(next);
        if (fromEditor) UserGrid->edit(next);
        return;
    }
    // The last cell ends the row's edit and stays on it; the new-row line is
    // stored and stands empty for the next operator.
    if (row == TOperatorsModel::kNewRow && ADOTable1.postNewRow())
        UserGrid->setCurrentIndex(ADOTable1.index(TOperatorsModel::kNewRow, 0));
}

bool TKullanicilarForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == UserGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter without an editor moves right without opening one.
            enterPressed(false);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            DeleteCurrentRow();
            return true;
        }
        // Incremental search on the name column.
        const QString typed = key->text();
        if (UserGrid->currentIndex().column() == TOperatorsModel::ISIM && !typed.isEmpty() &&
            typed.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Letters build a prefix. When nothing matches, the search starts again from the
            // latest letter, so typing "A" then "h" tries "Ah", and if that fails, "h". The key is
            // consumed either way.
            search_ += typed;
            int row = ADOTable1.findByPrefix(search_);
            if (row < 0) {
                search_ = typed;
                row = ADOTable1.findByPrefix(search_);
            }
            if (row >= 0) UserGrid->setCurrentIndex(ADOTable1.index(row, TOperatorsModel::ISIM));
            return true;
        }
        // Any other key starts the next search afresh.
        search_.clear();
    }
    return QDialog::eventFilter(watched, event);
}
