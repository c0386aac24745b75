/*
 * Implements the operations grid's grouping and sums widgets: a horizontal header whose sections
 * can be dragged off it, a panel that takes those drops and shows the grouped columns as removable
 * buttons, and a footer that paints texts under the view's columns. The header puts the dragged
 * column's logical index, as text, into a kColumnMimeType drag. The panel reads that index back,
 * appends it unless it is already grouped, and emits columnsChanged with the whole list. The
 * footer places its texts by the header it was given, so setView must be called again whenever the
 * shown view changes.
 */
#include "islemlergrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

TGroupingHeader::TGroupingHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

// Keeps the press point and, for left presses only, the section under it; -1 means no drag may
// start from this press.
void TGroupingHeader::mousePressEvent(QMouseEvent* event) {
    pressPos_ = event->position().toPoint();
    pressSection_ = event->button() == Qt::LeftButton ? logicalIndexAt(pressPos_) : -1;
    QHeaderView::mousePressEvent(event);
}

void TGroupingHeader::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // A resize moves sideways; a drag to the group line leaves the header.
    if (pressSection_ >= 0 && (event->buttons() & Qt::LeftButton) &&
        cursor().shape() != Qt::SplitHCursor &&
        qAbs(pos.y() - pressPos_.y()) >= QApplication::startDragDistance() &&
        (pos.y() < 0 || pos.y() >= height())) {
        // Cleared before the drag so that one press starts at most one drag.
        const int section = pressSection_;
        pressSection_ = -1;
        auto* mime = new QMimeData;
        mime->setData(QLatin1String(kColumnMimeType), QByteArray::number(section));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const QString caption =
            model() ? model()->headerData(section, orientation()).toString() : QString();
        // The caption plus 12 pixels, leaving 6 on each side of the centred text.
        QPixmap pixmap(fontMetrics().horizontalAdvance(caption) + 12, height());
        pixmap.fill(palette().button().color());
        QPainter p(&pixmap);
        p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
        p.drawText(pixmap.rect(), Qt::AlignCenter, caption);
        p.end();
        drag->setPixmap(pixmap);
        // Blocks until the drop lands or is cancelled.
        drag->exec(Qt::CopyAction);
        // The press ends away from every section: no click, so no sort.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

TGroupPanel::TGroupPanel(Caption caption, QWidget* parent)
    : QFrame(parent),
      caption_(std::move(caption)),
      layout_(new QHBoxLayout(this)),
      hint_(new QLabel(this)) {
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::Mid);
    setAutoFillBackground(true);
    layout_->setContentsMargins(6, 3, 6, 3);
    hint_->setForegroundRole(QPalette::Light);
    layout_->addWidget(hint_);
    layout_->addStretch();
    setMinimumHeight(fontMetrics().height() * 2);
}

void TGroupPanel::setHintText(const QString& text) {
    hint_->setText(text);
}

// The layout holds the hint at index 0, then one button per column, then the stretch last, so
// taking item 1 while more than two items remain removes every button; with two buttons the count
// goes 4, 3, 2.
void TGroupPanel::setColumns(const QList<int>& columns) {
    columns_ = columns;
    // Buttons go between the hint and the stretch.
    while (layout_->count() > 2) {
        QLayoutItem* item = layout_->takeAt(1);
        delete item->widget();
        delete item;
    }
    hint_->setVisible(columns_.isEmpty());
    for (int i = 0; i < columns_.size(); ++i) {
        const int column = columns_[i];
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("group%1").arg(column));
        button->setText(caption_(column) + QStringLiteral("  ×"));
        button->setAutoRaise(false);
        // The panel updates itself before it emits, so a listener that reads the panel sees the
        // new list.
        connect(button, &QToolButton::clicked, this, [this, column] {
            QList<int> left = columns_;
            left.removeAll(column);
            setColumns(left);
            emit columnsChanged(columns_);
        });
        layout_->insertWidget(1 + i, button);
    }
}

void TGroupPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QLatin1String(kColumnMimeType))) event->acceptProposedAction();
}

// A drop of an already grouped column is still accepted and then ignored, so the list never holds
// a column twice.
void TGroupPanel::dropEvent(QDropEvent* event) {
    bool ok = false;
    const int column = event->mimeData()->data(QLatin1String(kColumnMimeType)).toInt(&ok);
    if (!ok) return;
    event->acceptProposedAction();
    if (columns_.contains(column)) return;
    QList<int> grouped = columns_;
    grouped << column;
    setColumns(grouped);
    emit columnsChanged(columns_);
}

TSumFooter::TSumFooter(QWidget* parent) : QWidget(parent) {
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TSumFooter::setView(QAbstractItemView* view, QHeaderView* header) {
    // Drops the old connections so that a previous view no longer triggers repaints.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    view_ = view;
    header_ = header;
    if (view_ && header_) {
        auto repaint = [this] { update(); };
        // Cell positions come from section sizes, their order and the horizontal scroll, so any
        // change to these needs a repaint.
        connections_ << connect(header, &QHeaderView::sectionResized, this, repaint)
                     << connect(header, &QHeaderView::sectionMoved, this, repaint)
                     << connect(header, &QHeaderView::geometriesChanged, this, repaint)
                     << connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                                repaint);
    }
    update();
}

void TSumFooter::setText(int column, const QString& text) {
    // Keyed by logical column; a second call for the same column replaces its text.
    texts_[column] = text;
    update();
}

void TSumFooter::clearTexts() {
    texts_.clear();
    update();
}

QSize TSumFooter::sizeHint() const {
    return {100, fontMetrics().height() + 8};
}

void TSumFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    // Without a view and header, only the background is drawn.
    if (!view_ || !header_) return;
    QHeaderView* header = header_;
    // The view's cells start after its frame.
    const int x0 = mapFrom(window(), view_->viewport()->mapTo(window(), QPoint(0, 0))).x();
    for (auto it = texts_.cbegin(); it != texts_.cend(); ++it) {
        if (header->isSectionHidden(it.key())) continue;
        const QRect cell(x0 + header->sectionViewportPosition(it.key()), 0,
                         header->sectionSize(it.key()), height());
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(1, 1, -2, -2));
        p.setPen(palette().color(QPalette::ButtonText));
        // Right-aligned, with 4 pixels of space on the left and 5 on the right, inside the frame
        // drawn above.
        p.drawText(cell.adjusted(4, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, it.value());
    }
}
