/*
 * Presents a TIslemlerList as a Qt item model that is built as views ask for it. A tree of Node
 * objects mirrors the group levels; each node holds its key path and its sums, and once
 * loadChildren has run it also holds one child per group of the next level. Every index carries
 * its parent's node as internal pointer, so groupNode and parentNodeOf turn an index back into a
 * node. Data rows under a last-level group, or under the root, are fetched from the list by row
 * number inside data. Each change of filter, grouping or sort runs beginResetModel, the list call,
 * reset and endResetModel, which drops the whole tree and the cached flat row count. Database
 * errors caught during reads are reported once per reset through a queued databaseError signal.
 */
#include "islemlermodel.h"

#include <QFont>
#include <QLocale>
#include <QMetaObject>
#include <vector>

// A group in the tree; the root (level -1) stands for the whole filtered list. Nodes are owned by
// their parent's children vector, so the raw parent pointers and the pointers stored in model
// indexes stay valid until reset replaces root_.
struct TIslemlerModel::Node {
    Node* parent = nullptr;
    int row = 0;        // place among the parent's children
    int level = -1;     // -1: the root
    QVariantList keys;  // key path down to this group
    // Count and credit totals of this group as list_.groups delivered them; rowCount of a
    // last-level group uses this count as its number of data rows.
    TIslemSums sums;
    std::vector<std::unique_ptr<Node>> children;  // groups of the next level
    // Set before the groups are fetched, so a failing fetch is not retried on every call and the
    // node keeps no children until the next reset.
    bool loaded = false;
};

// Captions start as the column names; setHeaderData may replace them later.
TIslemlerModel::TIslemlerModel(TIslemlerList& list, QObject* parent)
    : QAbstractItemModel(parent), list_(list), root_(std::make_unique<Node>()) {
    for (const QString& c : IslemlerListColumns()) captions_ << c;
}

TIslemlerModel::~TIslemlerModel() = default;

// Only called between beginResetModel and endResetModel: replacing root_ destroys every Node, so
// indexes made before would point at freed nodes. Clearing reported_ lets the next failure be
// reported again.
void TIslemlerModel::reset() {
    root_ = std::make_unique<Node>();
    flatCount_ = -1;
    reported_ = false;
}

void TIslemlerModel::setFilter(const TIslemlerFilter& filter) {
    beginResetModel();
    list_.setFilter(filter);
    reset();
    endResetModel();
}

void TIslemlerModel::setGroupColumns(const QList<int>& columns) {
    beginResetModel();
    list_.setGroupColumns(columns);
    reset();
    endResetModel();
}

void TIslemlerModel::refresh() {
    beginResetModel();
    list_.refresh();
    reset();
    endResetModel();
}

// A column outside 0..Count-1 is ignored without a reset.
void TIslemlerModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= TIslemCol::Count) return;
    beginResetModel();
    list_.setSort(column, order);
    reset();
    endResetModel();
}

// Const because the const read methods reach it, hence the mutable reported_ and the const_casts.
// The emit is queued so it runs after the view's current rowCount or data call has returned.
void TIslemlerModel::failed(const DatabaseError& e) const {
    if (reported_) return;
    reported_ = true;
    QMetaObject::invokeMethod(
        const_cast<TIslemlerModel*>(this),
        [this, e] { emit const_cast<TIslemlerModel*>(this)->databaseError(e); },
        Qt::QueuedConnection);
}

// With no grouping, groupColumns is empty and the leaf level is -1, the root's own level, so the
// root holds the data rows directly. With two group columns, nodes of level 1 are the last-level
// groups whose children are data rows.
bool TIslemlerModel::isLeafLevel(const Node* node) const {
    return node->level == list_.groupColumns().size() - 1;
}

// Fetches the groups one level below node, selected by its key path, and appends a child per group
// whose row equals its place in children. A child's keys are the parent's keys plus its own group
// key: parent keys [5] and group key "A" give [5, "A"].
void TIslemlerModel::loadChildren(Node* node) const {
    if (node->loaded) return;
    node->loaded = true;
    try {
        const QList<TIslemGroup> groups = list_.groups(node->keys);
        node->children.reserve(groups.size());
        for (const TIslemGroup& g : groups) {
            auto child = std::make_unique<Node>();
            child->parent = node;
            child->row = int(node->children.size());
            child->level = node->level + 1;
            child->keys = node->keys;
            child->keys << g.key;
            child->sums = g.sums;
            node->children.push_back(std::move(child));
        }
    } catch (const DatabaseError& e) {
        // The node stays marked loaded with no children, so views see an empty group until the
        // next reset.
        failed(e);
    }
}

// A valid index is a group when its parent node is not of the last level
// (its internal pointer is the parent node; the root's children are groups
// when anything is grouped).
TIslemlerModel::Node* TIslemlerModel::groupNode(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    Node* parent = static_cast<Node*>(index.internalPointer());
    // A parent of the last level has only data rows below it, so this index is not a group.
    if (isLeafLevel(parent)) return nullptr;
    // groupNode can run before rowCount for this parent, so the groups are fetched here if they
    // are not yet.
    loadChildren(parent);
    // A row past the loaded groups yields null, which callers treat as a data row.
    return index.row() < int(parent->children.size()) ? parent->children[index.row()].get()
                                                      : nullptr;
}

// An invalid parent means the top level, held by the root; a valid parent that is a data row gives
// null, because data rows have no children.
TIslemlerModel::Node* TIslemlerModel::parentNodeOf(const QModelIndex& parent) const {
    return parent.isValid() ? groupNode(parent) : root_.get();
}

// Children exist only under column 0, matching rowCount. The row is checked against rowCount,
// which may query the database. The index stores the parent's node, not a node of its own.
QModelIndex TIslemlerModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= TIslemCol::Count) return {};
    if (parent.isValid() && parent.column() != 0) return {};
    Node* node = parentNodeOf(parent);
    if (!node || row >= rowCount(parent)) return {};
    return createIndex(row, column, node);
}

// The child's pointer is its parent's node; that node's own row and parent pointer build the
// parent index.
QModelIndex TIslemlerModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    Node* node = static_cast<Node*>(child.internalPointer());
    // Items whose pointer is the root are top-level and have no parent.
    if (node == root_.get() || !node->parent) return {};
    return createIndex(node->row, 0, node->parent);
}

// A data row has no children. A last-level group returns its stored count without a query. The
// ungrouped root asks the list for the full count once and caches it in flatCount_. Any other node
// returns its number of groups, loading them on first use. Counts above INT_MAX are capped because
// Qt counts rows in int.
int TIslemlerModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    Node* node = parentNodeOf(parent);
    if (!node) return 0;  // a data row
    if (isLeafLevel(node)) {
        if (node != root_.get()) return int(qMin<qint64>(node->sums.count, INT_MAX));
        if (flatCount_ < 0) {
            try {
                flatCount_ = list_.count();
            } catch (const DatabaseError& e) {
                // A failed count is cached as 0, so the query is not repeated on every call before
                // the next reset.
                flatCount_ = 0;
                failed(e);
            }
        }
        return int(qMin<qint64>(flatCount_, INT_MAX));
    }
    loadChildren(node);
    return int(node->children.size());
}

int TIslemlerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() && parent.column() != 0 ? 0 : int(TIslemCol::Count);
}

// Answered from the stored sums instead of rowCount, so a view can draw an expander without
// loading anything. A group whose count is 0, and any data row (null node), has no children.
bool TIslemlerModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return rowCount() > 0;
    if (parent.column() != 0) return false;
    const Node* node = groupNode(parent);
    return node && node->sums.count > 0;
}

// ItemNeverHasChildren on data rows lets views skip asking them for children.
Qt::ItemFlags TIslemlerModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!groupNode(index)) f |= Qt::ItemNeverHasChildren;
    return f;
}

namespace {

// Uses the C locale's dot and the shortest form that reads back exactly, whatever the user's
// locale: 2.61 gives "2.61" and 3.0 gives "3".
QString pointNumber(const QVariant& v) {
    return QLocale::c().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
}

}  // namespace

// PESIN_ODEME is tested before the null check, so a null flag shows the second text instead of an
// empty cell.
QString TIslemlerModel::displayText(int column, const QVariant& value) {
    if (column == TIslemCol::PESIN_ODEME)
        return value.toBool() ? QStringLiteral("Peşin") : QStringLiteral("Kredi Kartı");
    if (value.isNull()) return QString();
    switch (column) {
        case TIslemCol::KWH: {
            const double kwh = value.toDouble();
            // The magnitude gets one decimal and is zero-padded to five characters, point
            // included, and the sign goes in front: -57.5 gives "-057.5 kWh" and 3 gives "003.0
            // kWh".
            return (kwh < 0 ? QStringLiteral("-") : QString()) +
                   QLocale::c().toString(qAbs(kwh), 'f', 1).rightJustified(5, QLatin1Char('0')) +
                   QStringLiteral(" kWh");
        }
        case TIslemCol::YUKLENME_TS:
            if (value.typeId() == QMetaType::QDate)  // a day's group
                return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
            return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        case TIslemCol::T0:
        case TIslemCol::T1:
        case TIslemCol::T2:
        case TIslemCol::T3:
        case TIslemCol::T4:
        case TIslemCol::BAKIYE:
        case TIslemCol::CARPAN:
            return pointNumber(value);
        case TIslemCol::COKLU_TARIFE:
            return value.toBool() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
        case TIslemCol::ADRES: {
            const QString text = value.toString();
            // Only the text before the first line break is shown; Qt::ToolTipRole gives the whole
            // address.
            for (qsizetype i = 0; i < text.size(); ++i)
                if (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r'))
                    return text.left(i);
            return text;
        }
        default:
            return value.toString();
    }
}

// A COKLU_TARIFE key of true with 12 rows gives "Evet (12)".
QString TIslemlerModel::groupText(int column, const QVariant& key, qint64 count) {
    return QStringLiteral("%1 (%2)").arg(displayText(column, key)).arg(count);
}

QVariant TIslemlerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = index.column();
    // Group rows: column 0 and the three credit columns carry values, and every column is bold.
    if (const Node* group = groupNode(index)) {
        const bool sumColumn = column == TIslemCol::KONTOR || column == TIslemCol::RKONTOR ||
                               column == TIslemCol::TKONTOR;
        // sum is only read where sumColumn is true, so the last branch's fallback to tkontor does
        // not matter for other columns.
        const qint64 sum = column == TIslemCol::KONTOR    ? group->sums.kontor
                           : column == TIslemCol::RKONTOR ? group->sums.rkontor
                                                          : group->sums.tkontor;
        // The group's level indexes the group columns, so the key is formatted as a value of the
        // column it groups by; QList::value gives 0 for a level outside the list.
        const int keyColumn = list_.groupColumns().value(group->level);
        switch (role) {
            case Qt::DisplayRole:
                if (column == 0) return groupText(keyColumn, group->keys.last(), group->sums.count);
                if (sumColumn) return QString::number(sum);
                return {};
            case Qt::EditRole:
            case RawRole:
                if (column == 0) return group->keys.last();
                if (sumColumn) return sum;
                return {};
            case Qt::TextAlignmentRole:
                if (sumColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
                return {};
            case Qt::FontRole: {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            case IsGroupRole:
                return true;
            case GroupKeyRole:
                return group->keys.last();
            case GroupLevelRole:
                return group->level;
            case GroupSumsRole:
                return QVariant::fromValue(group->sums);
            default:
                return {};
        }
    }
    // Data rows answer only these roles; any other role returns an empty QVariant before a
    // database read.
    if (role == IsGroupRole) return false;
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != RawRole &&
        role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return {};
    if (role == Qt::TextAlignmentRole) {
        switch (column) {
            case TIslemCol::ISLEM_ID:
            case TIslemCol::KONTOR:
            case TIslemCol::RKONTOR:
            case TIslemCol::TKONTOR:
            case TIslemCol::KWH:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return {};
        }
    }
    // Tooltips exist only for ADRES, whose cell shows just the first line.
    if (role == Qt::ToolTipRole && column != TIslemCol::ADRES) return {};
    // The pointer is the parent node. Under the root (ungrouped), index.row() is a row of the
    // whole list; under a last-level group, its key path and the row select the record within that
    // group.
    const Node* parent = static_cast<const Node*>(index.internalPointer());
    TIslemRecord record;
    try {
        record = parent == root_.get() ? list_.row(index.row())
                                       : list_.groupRow(parent->keys, index.row());
    } catch (const DatabaseError& e) {
        failed(e);
        return {};
    }
    // A record shorter than the column count yields an empty cell rather than a read past its end.
    if (record.size() <= column) return {};
    const QVariant& value = record[column];
    if (role == Qt::DisplayRole) return displayText(column, value);
    if (role == Qt::ToolTipRole) return value.toString();
    // Qt::EditRole and RawRole return the stored value unchanged.
    return value;
}

// Vertical headers number rows from 1 within their parent.
QVariant TIslemlerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < captions_.size() ? QVariant(captions_[section])
                                                          : QVariant();
    return section + 1;
}

// Only horizontal captions of existing columns change; headerDataChanged lets views repaint that
// one section.
bool TIslemlerModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    captions_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
