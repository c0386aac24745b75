/*
 * Shows the operations list through TIslemlerModel. The rows are filtered by a date range and a
 * name prefix, shown in a flat table or, once columns are grouped, in a tree, with footer sums, a
 * printable report, an Excel export, receipt copies and copying to the clipboard. attachView gives
 * the model to only one view at a time, and widths_ keeps the column widths across the model's
 * resets. The constructor runs FormCreate, which opens the list and may throw, and then FormShow.
 * FormClose closes the list once, guarded by closed_, whether it is reached through done or the
 * destructor.
 */
#include "islemlerform.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <map>
#include <memory>

#include "appsettings.h"
#include "busypointer.h"
#include "databasetexts.h"
#include "filedialogs.h"
#include "islemlerexport.h"
#include "islemlistreport.h"
#include "localclock.h"
#include "printpreview.h"
#include "programpath.h"
#include "prompts.h"
#include "receiptagain.h"
#include "tdm.h"

// The end is the day after the start.
TIslemlerPeriod TIslemlerPeriod::Daily(const QDate& today) {
    return {today, today.addDays(1)};
}

TIslemlerPeriod TIslemlerPeriod::Weekly(const QDate& today) {
    // Seven days ending today: 10 June gives 4 June to 11 June.
    return {today.addDays(-6), today.addDays(1)};
}

// 15 May gives 16 April to 16 May.
TIslemlerPeriod TIslemlerPeriod::Monthly(const QDate& today) {
    // addMonths keeps to the month's last day: 31 March - 1 month = 28/29 February.
    return {today.addMonths(-1).addDays(1), today.addDays(1)};
}

namespace {

// The name field takes these keys only; anything else typed or pasted is
// dropped, the rest kept.
class NameKeys : public QValidator {
  public:
    using QValidator::QValidator;
    // ASCII letters and digits, space, dot and the listed Turkish letters.
    static bool allowed(QChar c) {
        static const QString turkish = QStringLiteral("ÇÖÜçöüĞğİıŞş");
        const char16_t u = c.unicode();
        return u == ' ' || u == '.' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
               (u >= 'a' && u <= 'z') || turkish.contains(c);
    }
    // Drops each character not allowed and moves the cursor left once for each one dropped before
    // it. "ab#c" with the cursor at 4 gives "abc" with the cursor at 3. The result is always
    // Acceptable, so input is filtered, never refused as a whole.
    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            if (allowed(input[i]))
                kept += input[i];
            else if (i < pos)
                --newPos;
        }
        input = kept;
        pos = qBound(0, newPos, int(input.size()));
        return Acceptable;
    }
};

// The language table's key for a column's caption.
QString headerKey(int column) {
    return QStringLiteral("cxGrid1DBTableView1") + IslemlerListColumns().value(column);
}

// Hidden in either view by applyColumns after every reset.
constexpr int kHiddenColumns[] = {TIslemCol::BAKIYE, TIslemCol::CARPAN};

}  // namespace

TIslemlerForm::TIslemlerForm(TDM& dm, QWidget* parent)
    : QDialog(parent),
      cxLabel1(new QLabel(QStringLiteral("Başlangıç:"), this)),
      cxLabel2(new QLabel(QStringLiteral("Bitiş:"), this)),
      cxLabel3(new QLabel(this)),
      cxDateEdit1(new TDateField(this)),
      cxDateEdit2(new TDateField(this)),
      IsimBulEdit(new QLineEdit(this)),
      cxButton1(new QPushButton(QStringLiteral("Göster"), this)),
      cxButton2(new QPushButton(QStringLiteral("Rapor"), this)),
      cxButton3(new QPushButton(QStringLiteral("Günlük"), this)),
      cxButton4(new QPushButton(QStringLiteral("Haftalık"), this)),
      cxButton5(new QPushButton(QStringLiteral("Aylık"), this)),
      cxButton6(new QPushButton(QStringLiteral("Excele Kaydet"), this)),
      cxButton7(new QPushButton(QStringLiteral("Makbuz Kopyası"), this)),
      GroupPanel(new TGroupPanel(
          [this](int c) { return IslemlerModel.headerData(c, Qt::Horizontal).toString(); }, this)),
      cxGrid1(new QTableView(this)),
      GroupGrid(new QTreeView(this)),
      Footer(new TSumFooter(this)),
      cxNavigator1(new TNavigator(this)),
      IslemlerModel(dm.dsIslemlerList),
      siLangLinked1(this, QStringLiteral("TIslemlerForm")),
      dm_(dm) {
    setObjectName(QStringLiteral("TIslemlerForm"));
    setWindowTitle(QStringLiteral("İşlemler"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    const std::pair<QObject*, const char*> names[] = {
        {cxLabel1, "cxLabel1"},       {cxLabel2, "cxLabel2"},       {cxLabel3, "cxLabel3"},
        {cxDateEdit1, "cxDateEdit1"}, {cxDateEdit2, "cxDateEdit2"}, {IsimBulEdit, "IsimBulEdit"},
        {cxButton1, "cxButton1"},     {cxButton2, "cxButton2"},     {cxButton3, "cxButton3"},
        {cxButton4, "cxButton4"},     {cxButton5, "cxButton5"},     {cxButton6, "cxButton6"},
        {cxButton7, "cxButton7"},     {GroupPanel, "GroupPanel"},   {cxGrid1, "cxGrid1"},
        {GroupGrid, "GroupGrid"},     {Footer, "Footer"},           {cxNavigator1, "cxNavigator1"},
    };
    for (const auto& [object, name] : names) object->setObjectName(QLatin1String(name));

    cxLabel1->setBuddy(cxDateEdit1);
    cxLabel2->setBuddy(cxDateEdit2);
    cxLabel3->setBuddy(IsimBulEdit);
    // The edit is the validator's parent, so the edit owns it.
    IsimBulEdit->setValidator(new NameKeys(IsimBulEdit));
    IsimBulEdit->setMaxLength(100);
    IsimBulEdit->setToolTip(QStringLiteral("Aradığınız ismi yazıp ENTER a basın"));
    IsimBulEdit->setMinimumWidth(180);
    // Enter runs "Göster" wherever the focus is.
    for (QPushButton* b : {cxButton2, cxButton3, cxButton4, cxButton5, cxButton6, cxButton7})
        b->setAutoDefault(false);
    cxButton1->setDefault(true);

    // Both views: fixed row heights, cells selected one by one or in blocks,
    // a click on a caption sorts, a caption dragged up groups.
    cxGrid1->setHorizontalHeader(new TGroupingHeader(cxGrid1));
    GroupGrid->setHeader(new TGroupingHeader(GroupGrid));
    cxGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed height from the font lets the table skip measuring rows.
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 8);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->setWordWrap(false);
    GroupGrid->setUniformRowHeights(true);
    GroupGrid->setAllColumnsShowFocus(false);
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(cxGrid1), static_cast<QAbstractItemView*>(GroupGrid)}) {
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Read-only: nothing is edited in either view.
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter takes the Copy key for copySelection.
        v->installEventFilter(this);
        connect(v, &QWidget::customContextMenuRequested, this, &TIslemlerForm::gridMenu);
    }
    for (QHeaderView* h : {cxGrid1->horizontalHeader(), GroupGrid->header()}) {
        // attachView sets the indicator again from the list's own sort column and order.
        h->setSortIndicator(TIslemCol::ISLEM_ID, Qt::AscendingOrder);
        h->setSortIndicatorShown(true);
        h->setSectionsClickable(true);
        h->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(h, &QWidget::customContextMenuRequested, this, &TIslemlerForm::headerMenu);
    }
    GroupGrid->hide();

    // 90 pixels by default, wider for the columns listed. applyColumns only ever widens these to
    // fit a caption.
    widths_.fill(90, TIslemCol::Count);
    widths_[TIslemCol::ISIM] = 170;
    widths_[TIslemCol::ADRES] = 200;
    widths_[TIslemCol::SAYAC_NO] = 110;
    widths_[TIslemCol::TEL1] = 120;
    widths_[TIslemCol::TEL2] = 120;
    widths_[TIslemCol::YUKLENME_TS] = 140;
    widths_[TIslemCol::SITE_ADI] = 120;
    widths_[TIslemCol::KWH] = 100;
    for (int c = 0; c < TIslemCol::Count; ++c)
        siLangLinked1.registerHeader(headerKey(c), &IslemlerModel, c);
    connect(&IslemlerModel, &TIslemlerModel::databaseError, this, [this](const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, text("NOT_READ", {DatabaseFailureText(e)}));
    });
    // Widths are read before a reset clears the header's sections; applyColumns puts them back
    // after the reset.
    connect(&IslemlerModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { rememberColumns(); });
    connect(GroupPanel, &TGroupPanel::columnsChanged, this,
            [this](const QList<int>& columns) { setGroupColumns(columns); });

    auto* filters = new QHBoxLayout;
    filters->addWidget(cxLabel1);
    filters->addWidget(cxDateEdit1);
    filters->addSpacing(8);
    filters->addWidget(cxLabel2);
    filters->addWidget(cxDateEdit2);
    filters->addSpacing(8);
    filters->addWidget(cxLabel3);
    filters->addWidget(IsimBulEdit, 1);
    for (QPushButton* b : {cxButton1, cxButton2, cxButton3, cxButton4, cxButton5, cxButton6})
        filters->addWidget(b);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cxNavigator1);
    bottom->addStretch();
    bottom->addWidget(cxButton7);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(GroupPanel);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(GroupGrid, 1);
    layout->addWidget(Footer);
    layout->addLayout(bottom);
    resize(1200, 720);

    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { cxButton3Click(); });
    connect(cxButton4, &QPushButton::clicked, this, [this] { cxButton4Click(); });
    connect(cxButton5, &QPushButton::clicked, this, [this] { cxButton5Click(); });
    connect(cxButton6, &QPushButton::clicked, this, [this] { cxButton6Click(); });
    connect(cxButton7, &QPushButton::clicked, this, [this] { ReceiptAgainClick(); });

    // A DatabaseError from FormCreate leaves the constructor.
    FormCreate();
    FormShow();
}

TIslemlerForm::~TIslemlerForm() {
    // The views let go of the model before it goes.
    cxGrid1->setModel(nullptr);
    GroupGrid->setModel(nullptr);
    // Does nothing when done has already closed the list.
    FormClose();
}

QString TIslemlerForm::text(const char* key, const QStringList& args) const {
    return FormatMessage(siLangLinked1.GetTextOrDefault(QLatin1String(key)), args);
}

void TIslemlerForm::FormCreate() {
    dm_.dsIslemlerList.open();  // a failure leaves the constructor
    siLangLinked1.TakeOverLanguage();
    // The captions in the window's language, also when that is the one the
    // window was made in.
    for (int c = 0; c < TIslemCol::Count; ++c) {
        const QString caption = TableText(QStringLiteral("TIslemlerForm"), TextSection::stCaptions,
                                          headerKey(c), siLangLinked1.ActiveLanguage());
        // An empty caption keeps the model's default.
        if (!caption.isEmpty()) IslemlerModel.setHeaderData(c, Qt::Horizontal, caption);
    }
    cxLabel3->setText(text("CUSTOMER_NAME"));
    GroupPanel->setHintText(text("GROUP_HINT"));
    for (TDateField* f : {cxDateEdit1, cxDateEdit2})
        f->setActionTexts(text("DATE_CLEAR"), text("DATE_NOW"), text("DATE_TODAY"));
    attachView();
}

void TIslemlerForm::FormShow() {
    const QDate today = LocalNow().date();
    // The dates are only filled in; the filter takes them when Göster is pressed.
    cxDateEdit1->setDate(today);
    cxDateEdit2->setDate(today.addDays(1));
    IsimBulEdit->setFocus();
    // Every operation shows; its sums follow the first paint.
    QTimer::singleShot(0, this, [this] { updateFooter(); });
}

void TIslemlerForm::FormClose() {
    // done and the destructor both call this; the list is closed once.
    if (closed_) return;
    closed_ = true;
    dm_.dsIslemlerList.close();
}

void TIslemlerForm::done(int r) {
    FormClose();
    QDialog::done(r);
}

QAbstractItemView* TIslemlerForm::currentView() const {
    // Grouped data is shown in the tree, ungrouped data in the table.
    if (IslemlerModel.groupColumns().isEmpty()) return cxGrid1;
    return GroupGrid;
}

QHeaderView* TIslemlerForm::currentHeader() const {
    if (IslemlerModel.groupColumns().isEmpty()) return cxGrid1->horizontalHeader();
    return GroupGrid->header();
}

void TIslemlerForm::rememberColumns() {
    if (!currentView()->model()) return;
    QHeaderView* h = currentHeader();
    // Hidden or zero-width sections are skipped. While grouped, ISLEM_ID is not taken because
    // applyColumns widens it to at least 240 for the group text, and that width would otherwise
    // stick once ungrouped.
    for (int c = 0; c < TIslemCol::Count && c < h->count(); ++c)
        if (!h->isSectionHidden(c) && h->sectionSize(c) > 0 &&
            (c != TIslemCol::ISLEM_ID || IslemlerModel.groupColumns().isEmpty()))
            widths_[c] = h->sectionSize(c);
}

// Gives the model to the view that suits the grouping and takes it from the
// other (a tree lays out every row it has, which a table of a million rows
// must not pay for).
void TIslemlerForm::attachView() {
    const bool grouped = !IslemlerModel.groupColumns().isEmpty();
    QAbstractItemView* shown = grouped ? static_cast<QAbstractItemView*>(GroupGrid) : cxGrid1;
    QAbstractItemView* other = grouped ? static_cast<QAbstractItemView*>(cxGrid1) : GroupGrid;
    const int sortColumn = IslemlerModel.list().sortColumn();
    const Qt::SortOrder sortOrder = IslemlerModel.list().sortOrder();
    // The current-change connection belongs to the old view's selection model, so it is dropped
    // before the views change.
    disconnect(currentConnection_);
    // The other view is emptied as well as hidden, so it lays out no rows.
    other->setModel(nullptr);
    other->hide();
    if (shown->model() != &IslemlerModel) shown->setModel(&IslemlerModel);
    QHeaderView* h = currentHeader();
    // Sorting is on without sorting again: the indicator shows the list's order.
    h->blockSignals(true);
    h->setSortIndicator(sortColumn, sortOrder);
    h->blockSignals(false);
    if (grouped) {
        // With sorting off, setting the indicator does not sort at once. A header click emits
        // sortIndicatorChanged, which calls sortByColumn, which asks the model to sort.
        // UniqueConnection keeps repeated attaches from connecting twice.
        GroupGrid->setSortingEnabled(false);
        connect(h, &QHeaderView::sortIndicatorChanged, GroupGrid, &QTreeView::sortByColumn,
                Qt::UniqueConnection);
    } else {
        cxGrid1->setSortingEnabled(false);
        connect(h, &QHeaderView::sortIndicatorChanged, cxGrid1, &QTableView::sortByColumn,
                Qt::UniqueConnection);
    }
    applyColumns();
    // A reset of the model (filter, sort, groups) sets the header's sections
    // back: the widths are put back after it.
    disconnect(resetConnection_);
    resetConnection_ =
        connect(&IslemlerModel, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
    shown->show();
    Footer->setView(shown, h);
    cxNavigator1->setView(shown);
    // setModel gives the view a new selection model, so the connection is made again each time.
    currentConnection_ = connect(shown->selectionModel(), &QItemSelectionModel::currentChanged,
                                 this, [this] { updateCommands(); });
    updateCommands();
}

void TIslemlerForm::applyColumns() {
    QHeaderView* h = currentHeader();
    // At least as wide as the caption.
    const QFontMetrics fm(h->font());
    for (int c = 0; c < TIslemCol::Count; ++c)
        widths_[c] =
            qMax(widths_[c],
                 fm.horizontalAdvance(IslemlerModel.headerData(c, Qt::Horizontal).toString()) + 24);
    for (int c = 0; c < TIslemCol::Count; ++c) h->resizeSection(c, widths_[c]);
    for (int c : kHiddenColumns) h->setSectionHidden(c, true);
    // A group's text stands in the first column.
    if (!IslemlerModel.groupColumns().isEmpty())
        h->resizeSection(TIslemCol::ISLEM_ID, qMax(widths_[TIslemCol::ISLEM_ID], 240));
}

void TIslemlerForm::setPeriod(const TIslemlerPeriod& p) {
    cxDateEdit1->setDate(p.from);
    cxDateEdit2->setDate(p.to);
}

void TIslemlerForm::cxButton1Click() {
    for (TDateField* f : {cxDateEdit1, cxDateEdit2}) {
        // A field that has digits but no valid date stops the search with a warning naming the
        // text.
        if (!f->isEmpty() && !f->date().isValid()) {
            ShowMessage(this, Prompts::Kind::Warning, text("BAD_DATE", {f->edit()->text()}));
            f->setFocus();
            return;
        }
    }
    TIslemlerFilter filter;
    const QDate from = cxDateEdit1->date(), to = cxDateEdit2->date();
    // The dates filter only when both are valid; with one left empty, no date range applies at
    // all.
    if (from.isValid() && to.isValid()) {
        if (to < from) {
            ShowMessage(this, Prompts::Kind::Warning, text("END_BEFORE_BEGIN"));
            cxDateEdit2->setFocus();
            return;
        }
        filter.from = from;
        filter.to = to;
    }
    // The name is a prefix filter; the validator keeps only allowed characters in it.
    filter.isimPrefix = IsimBulEdit->text();
    {
        BusyPointer busy;
        // The busy pointer is shown only while filtering and summing.
        IslemlerModel.setFilter(filter);
        updateFooter();
    }
    updateCommands();
    IsimBulEdit->selectAll();
    IsimBulEdit->setFocus();
}

void TIslemlerForm::cxButton3Click() {
    setPeriod(TIslemlerPeriod::Daily(LocalNow().date()));
}

void TIslemlerForm::cxButton4Click() {
    setPeriod(TIslemlerPeriod::Weekly(LocalNow().date()));
}

void TIslemlerForm::cxButton5Click() {
    setPeriod(TIslemlerPeriod::Monthly(LocalNow().date()));
}

void TIslemlerForm::updateFooter() {
    try {
        // The sums are read from the database and may throw; the footer is then emptied and the
        // error shown.
        const TIslemSums s = IslemlerModel.sums();
        Footer->setText(TIslemCol::KONTOR, QString::number(s.kontor));
        Footer->setText(TIslemCol::RKONTOR, QString::number(s.rkontor));
        Footer->setText(TIslemCol::TKONTOR, QString::number(s.tkontor) + QStringLiteral(" TL"));
    } catch (const DatabaseError& e) {
        Footer->clearTexts();
        ShowMessage(this, Prompts::Kind::Error, text("NOT_READ", {DatabaseFailureText(e)}));
    }
}

void TIslemlerForm::setGroupColumns(const QList<int>& columns) {
    {
        BusyPointer busy;
        // The model may adjust the columns it is given; the panel then shows the model's own list.
        IslemlerModel.setGroupColumns(columns);
        attachView();
    }
    GroupPanel->setColumns(IslemlerModel.groupColumns());
}

QList<int> TIslemlerForm::shownColumns() const {
    QList<int> columns;
    const QHeaderView* h = currentHeader();
    // Columns in the order shown, hidden ones left out; the export uses the same order for cells
    // and captions.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c)) columns << c;
    }
    return columns;
}

QStringList TIslemlerForm::shownCaptions() const {
    QStringList captions;
    for (int c : shownColumns()) captions << IslemlerModel.headerData(c, Qt::Horizontal).toString();
    return captions;
}

void TIslemlerForm::cxButton2Click() {
    qint64 rows = 0;
    try {
        // The row count is read first; the feed below fetches each row by its index when the
        // report asks for it.
        rows = dm_.dsIslemlerList.displayedCount();
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, text("NOT_READ", {DatabaseFailureText(e)}));
        return;
    }
    TIslemListFeed fr_uds_IslemList(
        rows, [this](qint64 row) { return dm_.dsIslemlerList.displayedRow(row); });
    fr_uds_IslemList.First();  // IslemListRow
    if (rows == 0) return;

    const QLocale system = QLocale::system();
    TIslemListVariables vars;
    vars.SITENIN_ADI = AppSettings.SiteIsmi;
    vars.BASLANGIC_TARIHI = system.toString(cxDateEdit1->date(), QLocale::ShortFormat);
    vars.BITIS_TARIHI = system.toString(cxDateEdit2->date(), QLocale::ShortFormat);
    vars.ABONE_ISMI = IsimBulEdit->text();
    // Shared so the preview's paint and save callbacks keep the report alive after this method
    // returns.
    auto frIslemList = std::make_shared<TIslemListReport>();
    try {
        BusyPointer busy;
        frIslemList->Prepare(fr_uds_IslemList, vars, LocalNow());
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, text("NOT_READ", {DatabaseFailureText(e)}));
        return;
    }
    PrintPreview::Document doc;
    doc.title = text("REPORT_TITLE");
    doc.paint = [frIslemList](QPrinter& printer) {
        printer.setPageLayout(TIslemListReport::PageLayout());
        frIslemList->Paint(printer);
    };
    doc.saveText = text("SAVE_PDF");
    doc.saveDialogTitle = text("SAVE_PDF");
    doc.savePath = ProgramFolder() + QStringLiteral("/Islemler.pdf");
    doc.savePdf = [this, frIslemList](const QString& path) {
        BusyPointer busy;
        const TReceiptResult saved = frIslemList->ExportPdf(path);
        return saved ? QString() : text("REPORT_NOT_SAVED", {saved.error});
    };
    printPreview().show(this, doc);
}

void TIslemlerForm::cxButton6Click() {
    const QString folder = ProgramFolder() + QStringLiteral("/XLS");
    QDir().mkpath(folder);  // the dialog opens there; no harm when it cannot be made
    const QString chosen = fileDialogs().saveFileName(
        this, text("SAVE_DIALOG_TITLE"), folder + QStringLiteral("/Islemler"),
        QStringLiteral("Microsoft Excel (*.xls)|*.xls"));
    if (chosen.isEmpty()) return;
    // The folder is checked because the path made from the dialog's choice can name a folder that
    // does not exist.
    const QString path = ExcelFileName(chosen);
    const QString dir = QFileInfo(path).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        ShowMessage(this, Prompts::Kind::Error, text("NO_FOLDER", {QDir::toNativeSeparators(dir)}));
        return;
    }
    TIslemlerExportResult result;
    {
        BusyPointer busy;
        result = ExportIslemler(dm_.dsIslemlerList, path, shownColumns(), shownCaptions());
    }
    if (!result.ok)
        ShowMessage(
            this, Prompts::Kind::Error,
            text("NOT_EXPORTED", {result.databaseError ? DatabaseFailureText(*result.databaseError)
                                                       : result.error}));
}

int TIslemlerForm::currentIslemId() const {
    const QModelIndex index = currentView()->currentIndex();
    // No current cell, or a group row, gives 0; otherwise the raw ID from the ISLEM_ID cell of the
    // same row.
    if (!index.isValid() || index.data(TIslemlerModel::IsGroupRole).toBool()) return 0;
    return index.siblingAtColumn(TIslemCol::ISLEM_ID).data(TIslemlerModel::RawRole).toInt();
}

void TIslemlerForm::updateCommands() {
    cxButton7->setEnabled(currentIslemId() > 0);
}

void TIslemlerForm::ReceiptAgainClick() {
    const int id = currentIslemId();
    if (id <= 0) return;
    // Three outcomes: done; a path without success, which names both the path and the error; or no
    // path at all, which names the operation's ID.
    TReceiptAgain made;
    {
        BusyPointer busy;
        made = MakeReceiptAgain(dm_, id, true);
    }
    const QString path = QDir::toNativeSeparators(made.path);
    if (made.ok)
        ShowMessage(this, Prompts::Kind::Information, text("RECEIPT_COPY_DONE", {path}));
    else if (!made.path.isEmpty())
        ShowMessage(this, Prompts::Kind::Error,
                    text("RECEIPT_COPY_PRINT_FAILED", {path, made.error}));
    else
        ShowMessage(this, Prompts::Kind::Error,
                    text("RECEIPT_COPY_FAILED", {QString::number(id), made.error}));
}

QString TIslemlerForm::selectedText() const {
    const QAbstractItemView* view = currentView();
    // Builds tab-separated lines, one per row, from the selected cells.
    QModelIndexList cells =
        view->selectionModel() ? view->selectionModel()->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty()) return {};
    // Rows in the order shown (the path of row numbers from the top), columns
    // in the header's order.
    auto path = [](QModelIndex i) {
        QList<int> rows;
        // The row path from the top: a cell in row 2 under the group in row 1 gives [1,2].
        // std::map sorts these lexicographically, so a group line [1] comes before its rows [1,2].
        for (i = i.siblingAtColumn(0); i.isValid(); i = i.parent()) rows.prepend(i.row());
        return rows;
    };
    const QHeaderView* h = currentHeader();
    std::map<QList<int>, std::map<int, QString>> lines;
    for (const QModelIndex& i : cells)
        if (!h->isSectionHidden(i.column()))
            lines[path(i)][h->visualIndex(i.column())] = i.data(Qt::DisplayRole).toString();
    QStringList out;
    for (const auto& [row, columns] : lines) {
        QStringList line;
        for (const auto& [visual, text] : columns) line << text;
        out << line.join(QLatin1Char('\t'));
    }
    return out.join(QLatin1Char('\n'));
}

void TIslemlerForm::copySelection() {
    const QString text = selectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool TIslemlerForm::eventFilter(QObject* watched, QEvent* event) {
    // The Copy key is consumed in either view so the view's own copy handling does not run.
    if ((watched == cxGrid1 || watched == GroupGrid) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TIslemlerForm::headerMenu(const QPoint& pos) {
    QHeaderView* h = currentHeader();
    const int column = h->logicalIndexAt(pos);
    const QList<int> grouped = IslemlerModel.groupColumns();
    QMenu menu(this);
    // Group by is offered for a column under the mouse that is not already grouped, and it appends
    // that column after the grouped ones.
    if (column >= 0 && !grouped.contains(column)) {
        QAction* by = menu.addAction(text("GROUP_BY"));
        connect(by, &QAction::triggered, this,
                [this, column, grouped] { setGroupColumns(QList<int>(grouped) << column); });
    }
    if (!grouped.isEmpty()) {
        connect(menu.addAction(text("UNGROUP")), &QAction::triggered, this,
                [this] { setGroupColumns({}); });
        menu.addSeparator();
        connect(menu.addAction(text("EXPAND_ALL")), &QAction::triggered, GroupGrid,
                &QTreeView::expandAll);
        connect(menu.addAction(text("COLLAPSE_ALL")), &QAction::triggered, GroupGrid,
                &QTreeView::collapseAll);
    }
    // The menu is not shown when it would be empty.
    if (!menu.isEmpty()) menu.exec(h->viewport()->mapToGlobal(pos));
}

void TIslemlerForm::gridMenu(const QPoint& pos) {
    QAbstractItemView* view = currentView();
    QMenu menu(this);
    QAction* copy = menu.addAction(text("COPY"));
    // The shortcut is shown in the menu only; the key itself is handled by eventFilter.
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(view->selectionModel() && view->selectionModel()->hasSelection());
    connect(copy, &QAction::triggered, this, &TIslemlerForm::copySelection);
    QAction* receipt = menu.addAction(cxButton7->text());
    // Enabled only on an operation row, as the receipt button is.
    receipt->setEnabled(currentIslemId() > 0);
    connect(receipt, &QAction::triggered, this, &TIslemlerForm::ReceiptAgainClick);
    menu.exec(view->viewport()->mapToGlobal(pos));
}
