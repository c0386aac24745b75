/*
 * The subscriber registry dialog: entry fields above register a new subscriber, and a grid below
 * shows every subscriber, edited in place through AboneDelegate. The constructor builds the
 * fields, labels, grid and layouts and wires the model's error, duplicate and refusal handlers. It
 * then calls FormCreate, which opens the model and reads the operator's rights. cxButton1Click
 * checks every entry before it asks the database, inserts the subscriber, then reloads the list
 * and selects the new row. Row heights follow each row's address line count, and done runs
 * FormClose once to close the model and the connection.
 */
#include "aboneform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "abonevalues.h"
#include "busypointer.h"
#include "databasetexts.h"
#include "prompts.h"
#include "rights.h"
#include "tdm.h"

// The one message not read from the text table; both the model's duplicate handler and
// cxButton1Click's own existence check show it.
const char* const kAboneDuplicateMessage =
    "Error : Girdiğiz \"Sayaç Seri No\" zaten var . Lütfen farklı \"Sayaç Seri No\" giriniz .";

namespace {
using Field = TAboneRecord::Field;

// Grid headers in the text table: "cxGrid1DBTableView1ISIM"...
QString headerKey(int field) {
    // Each key is registered against header f in the constructor, so the text table's entry for
    // that key can give the column its caption.
    return QStringLiteral("cxGrid1DBTableView1") + QLatin1String(TAboneRecord::ColumnName(field));
}

// Each column edits in the field's own editor. Enter stores the value; in the
// address Enter starts a new line and Ctrl+Enter (or Tab) stores it.
class AboneDelegate : public QStyledItemDelegate {
  public:
    using PasteRefused = std::function<void(int column, const QString& text, int places)>;
    // The callback gets the column so the form can name the field by its header caption; it may be
    // empty and is checked before each call.
    AboneDelegate(PasteRefused onPasteRefused, QObject* parent)
        : QStyledItemDelegate(parent), onPasteRefused_(std::move(onPasteRefused)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const int column = index.column();
        // The address and telephone columns get their own editors and return early; every other
        // column falls through to a plain line edit.
        switch (column) {
            case Field::ADRES: {
                auto* edit = new QPlainTextEdit(parent);
                // Tab leaves the editor instead of typing a tab character, so Tab ends the edit as
                // well.
                edit->setTabChangesFocus(true);
                return edit;
            }
            case Field::TEL1:
            case Field::TEL2: {
                auto* edit = new TPhoneEdit(parent);
                // The editor is the context object, so the connection ends with the editor; the
                // lambda calls the callback through the delegate, which the grid owns.
                QObject::connect(edit, &TPhoneEdit::pasteRefused, edit,
                                 [this, column](const QString& text, int places) {
                                     if (onPasteRefused_) onPasteRefused_(column, text, places);
                                 });
                return edit;
            }
        }
        auto* edit = new QLineEdit(parent);
        // Balance and multiplier are right aligned; all plain line edits lose the default length
        // cap, and their text is checked only when the model stores it.
        if (column == Field::BAKIYE || column == Field::CARPAN)
            MakeNumberField(edit);
        else
            MakeTextField(edit);
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // A number as the cell shows it, so that it reads back the same.
        const QVariant v = index.data(Qt::DisplayRole);
        if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) return p->setPlainText(v.toString());
        if (auto* l = qobject_cast<QLineEdit*>(editor)) {
            l->setText(v.toString());
            // Only the telephone editors have a mask here; position 1 is just past the mask's
            // opening bracket, the first digit place.
            if (!l->inputMask().isEmpty()) l->setCursorPosition(1);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Branch order matters: TPhoneEdit is a QLineEdit, so it is tested before the plain line
        // edit branch, which would store the shown, possibly cut, text even when nothing was
        // changed.
        if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) {
            model->setData(index, p->toPlainText(), Qt::EditRole);
        } else if (auto* t = qobject_cast<TPhoneEdit*>(editor)) {
            // A stored number the mask cannot show whole is shown cut; only
            // what the clerk changed in it is stored.
            if (t->isModified()) model->setData(index, PhoneFieldText(t), Qt::EditRole);
        } else if (auto* l = qobject_cast<QLineEdit*>(editor)) {
            model->setData(index, l->text(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        // With a line spacing of 15 the address editor is 4 * 15 + 8 = 68 pixels high, unless the
        // row is already taller; other columns fill the cell exactly.
        QRect r = option.rect;
        // The address editor has room for a few lines, over the rows below.
        if (index.column() == Field::ADRES)
            r.setHeight(qMax(r.height(), editor->fontMetrics().lineSpacing() * 4 + 8));
        editor->setGeometry(r);
    }

  protected:
    // Enter on a single-line editor, or Ctrl+Enter on the address, commits and closes here. Other
    // keys, plain Enter in the address among them, go to the base filter.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool multiLine = qobject_cast<QPlainTextEdit*>(editor) != nullptr;
            if (enter && (!multiLine || (key->modifiers() & Qt::ControlModifier))) {
                emit commitData(editor);
                // NoHint: the current cell stays where it was after the value is stored.
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    PasteRefused onPasteRefused_;
};

// A typed value quoted in a message: a long one by its beginning.
QString quoted(const QString& typed) {
    // A 50-character value shows as its first 40 characters and "…". If the 40th is a high
    // surrogate, 39 are kept, so a surrogate pair is never split.
    qsizetype shown = 40;
    if (typed.size() <= shown) return typed;
    if (typed.at(shown - 1).isHighSurrogate()) --shown;  // not half a character
    return typed.left(shown) + QStringLiteral("…");
}
}  // namespace

TAboneForm::TAboneForm(TDM& dm, QWidget* parent)
    : QDialog(parent),
      Isim(new QLineEdit(this)),
      Apartman(new QLineEdit(this)),
      Kat(new QLineEdit(this)),
      Daire(new QLineEdit(this)),
      Adres(new QPlainTextEdit(this)),
      Tel1(new TPhoneEdit(this)),
      Tel2(new TPhoneEdit(this)),
      SayacSeriNo(new QLineEdit(this)),
      ceBakiye(new QLineEdit(QStringLiteral("0"), this)),
      ceCarpan(new QLineEdit(QStringLiteral("1"), this)),
      cxButton1(new QPushButton(QStringLiteral("Tamam"), this)),
      cxButton2(new QPushButton(QStringLiteral("İptal"), this)),
      cxGrid1(new QTableView(this)),
      cxNavigator1(new TNavigator(this)),
      siLangLinked1(this, QStringLiteral("TAboneForm")),
      dm_(dm) {
    setObjectName(QStringLiteral("TAboneForm"));
    setWindowTitle(QStringLiteral("Yeni Abone Tanımlama Formu"));

    struct Entry {
        QWidget* field;
        const char* name;
        const char16_t* label;
    };
    // Row i of the layout holds entry i, and Labels[i] (cxLabel i+1) is its caption. There are 10
    // entries for the 10 label slots, and entryCaption finds a caption through the buddy set here.
    const Entry entries[] = {
        {Isim, "Isim", u"Müşteri Adı"},
        {Apartman, "Apartman", u"Apartman"},
        {Kat, "Kat", u"Kat:"},
        {Daire, "Daire", u"Daire No:"},
        {Adres, "Adres", u"Adres:"},
        {Tel1, "Tel1", u"Tel #1:"},
        {Tel2, "Tel2", u"Tel #2:"},
        {SayacSeriNo, "SayacSeriNo", u"Sayaç No"},
        {ceBakiye, "ceBakiye", u"Bakiye:"},
        {ceCarpan, "ceCarpan", u"Akım Çarpanı:"},
    };
    auto* fields = new QGridLayout;
    for (int i = 0; i < int(std::size(entries)); ++i) {
        const Entry& e = entries[i];
        e.field->setObjectName(QLatin1String(e.name));
        Labels[i] = new QLabel(QString::fromUtf16(e.label), this);
        Labels[i]->setObjectName(QStringLiteral("cxLabel%1").arg(i + 1));
        Labels[i]->setBuddy(e.field);
        fields->addWidget(Labels[i], i, 0);
        fields->addWidget(e.field, i, 1);
    }
    // The numbers and telephones are short.
    for (QWidget* w : {static_cast<QWidget*>(Tel1), static_cast<QWidget*>(Tel2),
                       static_cast<QWidget*>(SayacSeriNo), static_cast<QWidget*>(ceBakiye),
                       static_cast<QWidget*>(ceCarpan)}) {
        // Telephones, meter number and the two numbers are capped at 200 pixels and kept to the
        // left of their cell.
        w->setMaximumWidth(200);
        fields->setAlignment(w, Qt::AlignLeft);
    }
    fields->setColumnStretch(1, 1);
    Adres->setTabChangesFocus(true);
    Adres->setFixedHeight(Adres->fontMetrics().lineSpacing() * 3 + 12);
    // The telephone fields are left out: their mask sets their length.
    for (QLineEdit* e : {Isim, Apartman, Kat, Daire, SayacSeriNo}) MakeTextField(e);
    MakeNumberField(ceBakiye);
    MakeNumberField(ceCarpan);
    // A refused paste in an entry field is named by its label; in the grid it is named by the
    // column header.
    for (TPhoneEdit* edit : {Tel1, Tel2})
        connect(edit, &TPhoneEdit::pasteRefused, this,
                [this, edit](const QString& pasted, int places) {
                    refusePaste(entryCaption(edit), pasted, places);
                });
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    // Neither button is auto default, so Enter in an entry field presses no button.
    cxButton1->setAutoDefault(false);
    cxButton2->setAutoDefault(false);

    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxNavigator1->setObjectName(QStringLiteral("cxNavigator1"));
    cxGrid1->setModel(&AboneList);
    cxGrid1->setItemDelegate(new AboneDelegate(
        [this](int column, const QString& pasted, int places) {
            refusePaste(columnCaption(column), pasted, places);
        },
        cxGrid1));
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    cxGrid1->setWordWrap(false);
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The one-line row height is read before fitRowHeights changes the default; rowHeight adds
    // extra address lines to it.
    lineRowHeight_ = cxGrid1->verticalHeader()->defaultSectionSize();
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    // Opened in ID order; a click on a caption sorts, a third one goes back.
    cxGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    cxGrid1->horizontalHeader()->setSortIndicatorClearable(true);
    cxGrid1->setSortingEnabled(true);
    // The form sees the grid's key presses for the Delete key; see eventFilter.
    cxGrid1->installEventFilter(this);
    cxGrid1->setColumnWidth(Field::ISIM, 170);
    cxGrid1->setColumnWidth(Field::ADRES, 230);
    cxGrid1->setColumnWidth(Field::TEL1, 120);
    cxGrid1->setColumnWidth(Field::TEL2, 120);
    cxNavigator1->setView(cxGrid1);
    for (int f = 0; f < TAboneRecord::kFieldCount; ++f)
        siLangLinked1.registerHeader(headerKey(f), &AboneList, f);
    // Failures and refusals met by the model while a cell is stored are shown over this dialog; a
    // refusal names the field by its column caption.
    AboneList.setErrorHandler([this](const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, text("NOT_CHANGED", {DatabaseFailureText(e)}));
    });
    AboneList.setDuplicateHandler([this] {
        ShowMessage(this, Prompts::Kind::Error, QString::fromUtf8(kAboneDuplicateMessage));
    });
    AboneList.setRefusedHandler([this](int field, const QString& typed) {
        ShowMessage(this, Prompts::Kind::Error, refusalText(field, columnCaption(field), typed));
    });
    connect(&AboneList, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Only changes whose column range includes the address can change a row's height;
                // each row in such a range is refitted.
                if (from.column() <= Field::ADRES && to.column() >= Field::ADRES)
                    for (int row = from.row(); row <= to.row(); ++row) fitRowHeight(row);
            });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(cxNavigator1);
    resize(900, 700);

    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { close(); });
    // Runs last, once the grid, handlers and lineRowHeight_ are set, so a failing open is shown as
    // a message and heights are computed from the one-line height.
    FormCreate();
}

QString TAboneForm::text(const char* key, const QStringList& args) const {
    // The key's text from the table, or its default, with the arguments filled in.
    return FormatMessage(siLangLinked1.GetTextOrDefault(QLatin1String(key)), args);
}

void TAboneForm::FormCreate() {
    siLangLinked1.TakeOverLanguage();
    // If the open fails, the message is shown and the dialog still opens.
    try {
        AboneList.open(dm_.adoCon, dm_.Operator());
        fitRowHeights();
        // A clerk registers subscribers; changing and deleting them is a
        // supervisor's (the data layer checks it again).
        const TAccess access = dm_.CurrentAccess();
        mayEdit_ = access.allows(TRight::EditSubscriber);
        mayDelete_ = access.allows(TRight::DeleteSubscriber);
        // Without the edit right the grid takes no edit triggers; deletion is checked on its own
        // in DeleteCurrentRow.
        if (!mayEdit_) {
            cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
            cxGrid1->setToolTip(text("NO_RIGHT_EDIT"));
        }
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
    }
}

// With a one-line height of 22 and a spacing of 15, three lines give 22 + 2 * 15 = 52; zero lines
// count as one, and nine as six.
int TAboneForm::rowHeight(int lines) const {
    // A long address shows its first lines; the tooltip has all of them.
    const int shown = qBound(1, lines, 6);
    return lineRowHeight_ + (shown - 1) * cxGrid1->fontMetrics().lineSpacing();
}

void TAboneForm::fitRowHeights() {
    // The height most rows need is the default; only the others are resized.
    QHeaderView* header = cxGrid1->verticalHeader();
    const int rows = AboneList.rowCount();
    // Slots 1 to 6 count rows by shown line count; slot 0 is unused, so the search starts at
    // begin() + 1. On a tie the smaller count wins, and an empty list gives 1.
    std::array<int, 7> count{};
    for (int row = 0; row < rows; ++row) ++count[qBound(1, AboneList.addressLines(row), 6)];
    const int common = int(std::max_element(count.begin() + 1, count.end()) - count.begin());
    header->setDefaultSectionSize(rowHeight(common));
    // Without updates each resize would place every section again.
    header->setUpdatesEnabled(false);
    // Only rows whose count differs from the common one get their own size.
    for (int row = 0; row < rows; ++row)
        if (qBound(1, AboneList.addressLines(row), 6) != common) fitRowHeight(row);
    header->setUpdatesEnabled(true);
}

void TAboneForm::fitRowHeight(int row) {
    if (row >= 0 && row < AboneList.rowCount())
        cxGrid1->verticalHeader()->resizeSection(row, rowHeight(AboneList.addressLines(row)));
}

// An empty meter number does nothing, without a message.
void TAboneForm::cxButton1Click() {
    const QString typed = SayacSeriNo->text().trimmed();
    if (typed.isEmpty()) return;
    // Every value is read before the database is asked anything; the first
    // one refused, top to bottom, is said and nothing is stored.
    if (CharacterCount(Isim->text()) > kMaxIsimLength) return refuseEntry(Field::ISIM, Isim);
    if (!IsMeterNumber(typed)) return refuseEntry(Field::SAYAC_NO, SayacSeriNo);
    const std::optional<qint64> bakiye = ReadBakiyeKurus(ceBakiye->text());
    if (!bakiye) return refuseEntry(Field::BAKIYE, ceBakiye);
    const std::optional<qint64> carpan = ReadCarpan(ceCarpan->text());
    if (!carpan) return refuseEntry(Field::CARPAN, ceCarpan);
    // Kept as eight digits, as the card carries it and every look-up asks.
    const QString sayacNo = MeterNumberText(typed);
    try {
        if (dm_.CheckSayacNoExists(sayacNo)) {
            ShowMessage(this, Prompts::Kind::Error, QString::fromUtf8(kAboneDuplicateMessage));
            return;
        }
        // The pointer is released before the refusal message, so the message is not shown under a
        // busy pointer.
        BusyPointer busy;
        if (!dm_.dbAboneEkle(Isim->text(), Adres->toPlainText(), PhoneFieldText(Tel1),
                             PhoneFieldText(Tel2), sayacNo, Apartman->text(), Kat->text(),
                             Daire->text(), KurusAsReal(*bakiye), double(*carpan))) {
            busy.release();
            showRefusedInsert(sayacNo);
            return;
        }
        // Stored: the fields are emptied even if the list cannot be read again.
        for (QLineEdit* e : {Isim, Apartman, Kat, Daire, static_cast<QLineEdit*>(Tel1),
                             static_cast<QLineEdit*>(Tel2), SayacSeriNo})
            e->clear();
        Adres->clear();
        Isim->setFocus();
        AboneList.reload();
        fitRowHeights();
        // The list may be sorted, so the new row is found by meter number; when it is not found
        // (-1), the selection is left as it is.
        const int row = AboneList.rowOfSayacNo(sayacNo);
        if (row >= 0) cxGrid1->setCurrentIndex(AboneList.index(row, Field::ISIM));
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
    }
}

// "Kat:" gives "Kat"; a field that no label has as its buddy gives an empty caption.
QString TAboneForm::entryCaption(const QWidget* entry) const {
    for (const QLabel* label : Labels) {
        if (label->buddy() != entry) continue;
        QString caption = label->text().trimmed();
        if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
        return caption.trimmed();
    }
    return QString();
}

// The header as the model now shows it.
QString TAboneForm::columnCaption(int field) const {
    return AboneList.headerData(field, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString TAboneForm::refusalText(int field, const QString& caption, const QString& typed) const {
    const auto number = [](qint64 n) { return QString::number(n); };
    switch (field) {
        case Field::ISIM:
            return text("NAME_TOO_LONG",
                        {caption, number(CharacterCount(typed)), number(kMaxIsimLength)});
        case Field::SAYAC_NO:
            return text("BAD_METER", {caption, quoted(typed)});
        case Field::BAKIYE:
            // The limit is kept in kuruş; integer division by 100 gives whole units for the
            // message.
            return text("BAD_BALANCE",
                        {caption, quoted(typed), QString::number(-kMaxBakiyeKurus / 100),
                         QString::number(kMaxBakiyeKurus / 100)});
        case Field::CARPAN:
            return text("BAD_MULTIPLIER",
                        {caption, quoted(typed), number(kMinCarpan), number(kMaxCarpan)});
    }
    return QString();
}

void TAboneForm::refuseEntry(int field, QLineEdit* entry) {
    // The caption comes from the entry's label and the value is quoted as typed.
    ShowMessage(this, Prompts::Kind::Error, refusalText(field, entryCaption(entry), entry->text()));
    entry->setFocus();
    entry->selectAll();
}

void TAboneForm::refusePaste(const QString& caption, const QString& pasted, int places) {
    ShowMessage(this, Prompts::Kind::Error,
                text("BAD_PHONE_PASTE", {caption, quoted(pasted), QString::number(places)}));
}

void TAboneForm::showRefusedInsert(const QString& sayacNo) {
    // A subscriber with the same number may have been stored meanwhile
    // (another program, another window).
    bool taken = false;
    // A failing existence check is ignored: taken stays false and the general message with the
    // insert's own error is shown, or an empty argument when there is none.
    try {
        taken = dm_.CheckSayacNoExists(sayacNo);
    } catch (const DatabaseError&) {
    }
    const auto& error = dm_.LastAboneEkleError();
    ShowMessage(this, Prompts::Kind::Error,
                taken ? text("NOT_SAVED_DUPLICATE", {sayacNo})
                      : text("NOT_SAVED", {error ? DatabaseFailureText(*error) : QString()}));
}

void TAboneForm::DeleteCurrentRow() {
    const int row = cxGrid1->currentIndex().row();
    // No current cell gives row -1, and nothing happens.
    if (row < 0 || row >= AboneList.rowCount()) return;
    if (!mayDelete_) {
        ShowMessage(this, Prompts::Kind::Warning, text("NO_RIGHT_DELETE"));
        return;
    }
    const TAboneRecord& r = AboneList.record(row);
    // The question names the subscriber and the meter number, as the grid holds them.
    if (!AskYesNo(this, text("DELETE_RECORD", {r.text[Field::ISIM], r.text[Field::SAYAC_NO]})))
        return;
    try {
        AboneList.deleteRow(row);
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, text("NOT_DELETED", {DatabaseFailureText(e)}));
    }
}

bool TAboneForm::eventFilter(QObject* watched, QEvent* event) {
    // While a cell is edited its editor has the keys.
    if (watched == cxGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Delete on the grid deletes the current row; while an editor is open the editor gets the
        // keys, so Delete edits its text instead.
        if (key == Qt::Key_Delete) {
            DeleteCurrentRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboneForm::done(int r) {
    // Accept, reject and closing the window all end in done, so FormClose runs on each of them.
    FormClose();
    QDialog::done(r);
}

void TAboneForm::FormClose() {
    // Guards against a second call closing the model and connection again.
    if (closed_) return;
    closed_ = true;
    // A cell still being edited is stored rather than lost.
    cxGrid1->setCurrentIndex(QModelIndex());
    AboneList.close();
    // The shared connection is closed only after the model that uses it.
    dm_.adoCon.close();
}
