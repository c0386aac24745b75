/*
 * Builds six tool buttons, each with a painted glyph, an object name from kKeys and a tooltip from
 * the text table, and moves the current row of one target, either a dataset or an item view.
 * setDataSet and setView each call detach first, so one target is followed at a time and the old
 * target's connections, kept in connections_, are dropped. A click goes to move, which hands off
 * to moveView when a view is set. After each move and each followed signal, updateButtons enables
 * the three back buttons when the current row is above the first and the three forward ones when
 * it is below the last.
 */
#include "navigator.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include "database.h"
#include "texttable.h"

namespace {
// Indexed by the Button values, so the order must match the enum from First to Last; the names
// serve both as the buttons' object names and as the keys of their hints in the text table.
constexpr const char* kKeys[] = {"First", "PriorPage", "Prior", "Next", "NextPage", "Last"};

// Triangles and bars drawn pointing right, mirrored for the back buttons.
QIcon glyph(TNavigator::Button which, const QColor& colour) {
    constexpr int size = 16;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // First, PriorPage and Prior come before Next in the enum, so this picks the three back
    // buttons; translate then scale(-1, 1) maps x to 16 - x.
    const bool back = which <= TNavigator::Prior;
    if (back) {
        p.translate(size, 0);
        p.scale(-1, 1);
    }
    // A triangle from x to x + 5 wide and from y 3 to 13 high, its tip at y 8 pointing right
    // before any mirroring.
    const auto triangle = [&](qreal x) {
        QPainterPath path;
        path.moveTo(x, 3);
        path.lineTo(x + 5, 8);
        path.lineTo(x, 13);
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    switch (which) {
        case TNavigator::Prior:
        case TNavigator::Next:
            // Spans x 5.5 to 10.5, centred on the 16-pixel icon.
            triangle(5.5);
            break;
        case TNavigator::PriorPage:
        case TNavigator::NextPage:
            triangle(3);
            triangle(8);
            break;
        case TNavigator::First:
        case TNavigator::Last:
            // The triangle spans x 4.5 to 9.5 and the bar 10.5 to 12.5; mirrored for First, the
            // bar ends up on the left.
            triangle(4.5);
            p.fillRect(QRectF(10.5, 3, 2, 10), colour);
            break;
    }
    return QIcon(pm);
}
}  // namespace

TNavigator::TNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Read once here, so a later palette change does not repaint the glyphs.
    const QColor colour = palette().color(QPalette::ButtonText);
    for (int i = First; i <= Last; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kKeys[i]));
        b->setIcon(glyph(Button(i), colour));
        b->setAutoRaise(false);
        // The keyboard stays with the grid or form the navigator serves.
        b->setFocusPolicy(Qt::NoFocus);
        // Only the single-step buttons repeat while held; the page and end buttons move once per
        // click.
        b->setAutoRepeat(i == Prior || i == Next);
        // i is captured by value, so each button keeps its own move.
        connect(b, &QToolButton::clicked, this, [this, i] { move(Button(i)); });
        layout->addWidget(b);
        buttons_[i] = b;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateHints();
    updateButtons();
}

// Disconnects only the connections this navigator made and forgets both targets; both set methods
// call it before taking a new target.
void TNavigator::detach() {
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    ds_ = nullptr;
    view_ = nullptr;
}

void TNavigator::setDataSet(TQueryDataSet* ds) {
    detach();
    ds_ = ds;
    if (ds) {
        const auto update = [this] { updateButtons(); };
        // A dataset's destroyed signal only refreshes the buttons, unlike the view's handler
        // below, which detaches first.
        connections_ << connect(ds, &TQueryDataSet::currentRowChanged, this, update)
                     << connect(ds, &QAbstractItemModel::modelReset, this, update)
                     << connect(ds, &QAbstractItemModel::rowsInserted, this, update)
                     << connect(ds, &QAbstractItemModel::rowsRemoved, this, update)
                     << connect(ds, &QObject::destroyed, this, update);
    }
    updateButtons();
}

void TNavigator::setView(QAbstractItemView* view) {
    detach();
    view_ = view;
    // Without a model and a selection model nothing is connected, but view_ is still set, so move
    // keeps using the view; a model given to the view later is not followed.
    if (view && view->model() && view->selectionModel()) {
        const auto update = [this] { updateButtons(); };
        QAbstractItemModel* m = view->model();
        connections_ << connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged,
                                this, update)
                     << connect(m, &QAbstractItemModel::modelReset, this, update)
                     << connect(m, &QAbstractItemModel::layoutChanged, this, update)
                     << connect(m, &QAbstractItemModel::rowsInserted, this, update)
                     << connect(m, &QAbstractItemModel::rowsRemoved, this, update)
                     // A widget says so before its guards are cleared.
                     << connect(view, &QObject::destroyed, this, [this] {
                            detach();
                            updateButtons();
                        });
    }
    updateButtons();
}

void TNavigator::setPageSize(int rows) {
    // Values below 1 become 1, e.g. 0 or -5 gives a page of one row.
    pageSize_ = qMax(1, rows);
}

QAbstractButton* TNavigator::button(int which) const {
    // Any index outside First..Last gives nullptr.
    return which >= First && which <= Last ? buttons_[which] : nullptr;
}

void TNavigator::showEvent(QShowEvent* event) {
    updateHints();  // the language may have changed since the window was made
    QWidget::showEvent(event);
}

// Computes a target row from the view's current row, bounded to [0, last]; with no current index
// the row counts as -1, so Prior and Next both land on row 0. Example: 25 rows, row 20, page 10:
// NextPage gives qMin(24, 30) = 24; from row 3 PriorPage gives 0.
void TNavigator::moveView(Button which) {
    QAbstractItemView* view = view_;
    QAbstractItemModel* m = view ? view->model() : nullptr;
    if (!m || m->rowCount() == 0) return;
    const int last = m->rowCount() - 1;
    const QModelIndex cur = view->currentIndex();
    const int row = cur.isValid() ? cur.row() : -1;
    int to = row;
    switch (which) {
        case First:
            to = 0;
            break;
        case PriorPage:
            to = qMax(0, row - pageSize_);
            break;
        case Prior:
            to = qMax(0, row - 1);
            break;
        case Next:
            to = qMin(last, row + 1);
            break;
        case NextPage:
            // qMax(0, row) makes a missing current row (-1) page from row 0, e.g. to row 10 with
            // the default page.
            to = qMin(last, qMax(0, row) + pageSize_);
            break;
        case Last:
            to = last;
            break;
    }
    // Keeps the current column, or column 0 when there is no current index.
    view->setCurrentIndex(m->index(to, cur.isValid() ? cur.column() : 0));
    // Refreshes directly too, as setCurrentIndex to the row already current emits no row change.
    updateButtons();
}

void TNavigator::move(Button which) {
    // A view takes precedence when one is set.
    if (view_) return moveView(which);
    TQueryDataSet* ds = ds_;
    // A closed or empty dataset makes every button a no-op.
    if (!ds || !ds->isOpen() || ds->isEmpty()) return;
    const int last = ds->recordCount() - 1;
    switch (which) {
        case First:
            ds->first();
            break;
        case PriorPage:
            // Example: record 3 with a page of 10 moves to 0 rather than -7.
            ds->moveTo(qMax(0, ds->recNo() - pageSize_));
            break;
        case Prior:
            ds->prior();
            break;
        case Next:
            ds->next();
            break;
        case NextPage:
            // A negative recNo is treated as 0 before adding a page, and the result stops at the
            // last record.
            ds->moveTo(qMin(last, qMax(0, ds->recNo()) + pageSize_));
            break;
        case Last:
            ds->last();
            break;
    }
    updateButtons();
}

// Back buttons need a current row above 0; forward buttons need rows and a current row below the
// last. For a view with no current index the row is -1, so back is off and forward is on while the
// model has rows.
void TNavigator::updateButtons() {
    if (const QAbstractItemView* view = view_) {
        const QAbstractItemModel* m = view->model();
        const int count = m ? m->rowCount() : 0;
        const int row =
            count > 0 && view->currentIndex().isValid() ? view->currentIndex().row() : -1;
        for (int i = First; i <= Last; ++i)
            buttons_[i]->setEnabled(i <= Prior ? row > 0 : count > 0 && row < count - 1);
        return;
    }
    const TQueryDataSet* ds = ds_;
    const bool rows = ds && ds->isOpen() && !ds->isEmpty();
    const int row = rows ? ds->recNo() : -1;
    const bool back = rows && row > 0;
    const bool on = rows && row < ds->recordCount() - 1;
    for (int i = First; i <= Last; ++i) buttons_[i]->setEnabled(i <= Prior ? back : on);
}

// Looks up each button's key among the hints of the TNavigator section; the first matching entry
// wins, and a key with no entry leaves that tooltip unchanged.
void TNavigator::updateHints() {
    const TextTableMaster* master = TextTableMaster::current();
    // 2 is used when no text table master exists.
    const int language = master ? master->ActiveLanguage() : 2;
    const QList<TextEntry> hints =
        TextTableData(QStringLiteral("TNavigator")).value(TextSection::stHints);
    for (int i = First; i <= Last; ++i) {
        for (const TextEntry& e : hints) {
            if (e.key != QLatin1String(kKeys[i])) continue;
            // texts is indexed from 0 while languages count from 1; an empty text in the active
            // language falls back to the first language's text.
            const QString& text = e.texts[language - 1];
            buttons_[i]->setToolTip(text.isEmpty() ? e.texts[0] : text);
            break;
        }
    }
}
