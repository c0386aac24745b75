/*
 * Shows the subscriber rows of a TAboneler table as a Qt table model. It keeps rows_ in the order
 * read and a separate index vector order_ that maps each grid row to a rows_ entry, so sorting
 * never moves the records themselves. open and reload read the whole list before resetting the
 * model, arrange rebuilds order_ for the current sort column, and sort moves persistent indexes so
 * views keep their current cell and selection. setData reads typed text by the abonevalues rules,
 * writes through table_ first and only then changes the record in memory. Refusals, duplicate
 * meter numbers and database errors go to the handlers.
 */
#include "abonemodel.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

#include "aboneeditors.h"
#include "abonevalues.h"

namespace {
using Field = TAboneRecord::Field;

// Only the two numeric fields reach this: any column other than BAKIYE reads the multiplier, so
// callers must pass a column at or past kTextFields.
std::optional<double> numberOf(const TAboneRecord& r, int field) {
    return field == Field::BAKIYE ? r.Bakiye : r.Carpan;
}
}  // namespace

// Ten captions, one per column. setHeaderData may replace them later, and headerData falls back to
// the base class for any section outside them.
TAboneModel::TAboneModel(QObject* parent)
    : QAbstractTableModel(parent),
      headers_({QStringLiteral("İsim"), QStringLiteral("Adres"), QStringLiteral("Tel #1"),
                QStringLiteral("Tel #2"), QStringLiteral("Sayaç No"), QStringLiteral("Apartman"),
                QStringLiteral("Kat"), QStringLiteral("Daire"), QStringLiteral("Bakiye"),
                QStringLiteral("Akım Çarpanı")}) {}

TAboneModel::~TAboneModel() = default;

// The list is read into locals before beginResetModel, so a DatabaseError thrown by the
// constructor or List leaves the previous table and rows in place and no reset half begun.
void TAboneModel::open(TDbConnection& con, const QString& actor) {
    auto table = std::make_unique<TAboneler>(con, actor);
    std::vector<TAboneRecord> rows = table->List();
    beginResetModel();
    table_ = std::move(table);
    rows_ = std::move(rows);
    arrange();
    endResetModel();
}

// Does nothing when closed. Like open, it reads first and resets after, and it keeps the current
// sort column and order.
void TAboneModel::reload() {
    if (!table_) return;
    std::vector<TAboneRecord> rows = table_->List();
    beginResetModel();
    rows_ = std::move(rows);
    arrange();
    endResetModel();
}

// order_ is emptied with rows_ so rowCount becomes zero; the sort column and order stay for the
// next open.
void TAboneModel::close() {
    beginResetModel();
    table_.reset();
    rows_.clear();
    order_.clear();
    endResetModel();
}

// order_ starts as the identity 0..n-1, which is the ID order of rows_. A column outside the field
// range leaves it that way.
void TAboneModel::arrange() {
    const int n = int(rows_.size());
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0);
    const int c = sortColumn_;
    if (c < 0 || c >= TAboneRecord::kFieldCount) return;  // ID order as read
    const bool down = sortOrder_ == Qt::DescendingOrder;
    // Equal values stay in ID order either way.
    if (c < TAboneRecord::kTextFields) {
        // A sort key is made once per row, so the sort compares prepared keys instead of collating
        // both strings on every comparison.
        QCollator collator{QLocale(QLocale::Turkish)};
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (const TAboneRecord& r : rows_) keys.push_back(collator.sortKey(r.text[c]));
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            // Descending swaps the arguments instead of reversing the result, so stable_sort still
            // keeps equal names in ID order.
            return down ? keys[b].compare(keys[a]) < 0 : keys[a].compare(keys[b]) < 0;
        });
    } else {
        // No value first.
        const auto less = [&](int a, int b) {
            const auto x = numberOf(rows_[a], c), y = numberOf(rows_[b], c);
            // An absent value is less than a present one: absent against present gives true, and
            // two absent values compare equal. In descending order the absent values therefore
            // come last.
            if (!x || !y) return !x && y;
            return *x < *y;
        };
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return down ? less(b, a) : less(a, b); });
    }
}

// Nothing to do when the column and order are unchanged, or when both the old and new column are
// -1, because the ID order has no direction.
void TAboneModel::sort(int column, Qt::SortOrder order) {
    if (column == sortColumn_ && (order == sortOrder_ || column < 0)) return;
    // The old mapping is kept so persistent indexes can follow their records. Old row r showed
    // rows_[before[r]], and rowOf gives that record's new row. With before {0,1,2} and a new
    // order_ {2,0,1}, rowOf is {1,2,0}, so old row 0 moves to row 1.
    const std::vector<int> before = order_;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortColumn_ = column;
    sortOrder_ = order;
    arrange();
    // Current cell, selection and row heights move with their rows.
    std::vector<int> rowOf(order_.size());
    for (int row = 0; row < int(order_.size()); ++row) rowOf[order_[row]] = row;
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(i.isValid() ? index(rowOf[before[i.row()]], i.column()) : i);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A flat table: any valid parent has no children.
int TAboneModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

int TAboneModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TAboneRecord::kFieldCount;
}

// The row is checked against the current count before record is used, because record indexes
// order_ without bounds. EditRole gives a numeric field as a raw double and DisplayRole as the
// formatted text; an absent number gives an empty value in both. A tooltip appears only for
// addresses of more than one line.
QVariant TAboneModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TAboneRecord& r = record(index.row());
    const int f = index.column();
    const bool text = f < TAboneRecord::kTextFields;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (text) return r.text[f];
            if (const auto v = numberOf(r, f))
                return role == Qt::EditRole ? QVariant(*v) : QVariant(FormatAboneNumber(*v));
            return QVariant();
        case Qt::ToolTipRole:
            return f == Field::ADRES && r.text[f].contains(QLatin1Char('\n')) ? r.text[f]
                                                                              : QVariant();
        case Qt::TextAlignmentRole:
            return text ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant TAboneModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, o, role);
}

// Takes DisplayRole or EditRole for the ten horizontal sections only, and tells views through
// headerDataChanged.
bool TAboneModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) {
    if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= headers_.size())
        return false;
    headers_[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

// Every valid cell is editable; setData decides what is kept.
Qt::ItemFlags TAboneModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                           : Qt::NoItemFlags;
}

// Returns false when no table is open. The row index is a grid row, mapped through order_ by
// recordAt.
bool TAboneModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !table_ || index.row() >= rowCount())
        return false;
    TAboneRecord& r = recordAt(index.row());
    const int f = index.column();
    const QString typed = value.toString();
    // Reports the field and the text exactly as given, before any trimming, and always returns
    // false.
    const auto refuse = [&] {
        if (onRefused_) onRefused_(f, typed);
        return false;
    };
    try {
        if (f < TAboneRecord::kTextFields) {
            // Given back unchanged: stays, whatever it holds.
            if (typed == r.text[f]) return true;
            QString text = typed;
            // The meter number is trimmed, checked, then rewritten by MeterNumberText. It is
            // compared again after that because different typing can give the stored form.
            // SayacNoTaken is passed r.ID so the subscriber's own number is not counted as taken.
            // A duplicate goes to onDuplicate_, not onRefused_.
            if (f == Field::SAYAC_NO) {
                text = text.trimmed();
                if (!IsMeterNumber(text)) return refuse();
                text = MeterNumberText(text);
                if (text == r.text[f]) return true;
                if (table_->SayacNoTaken(text, r.ID)) {
                    if (onDuplicate_) onDuplicate_();
                    return false;
                }
            }
            if (text == r.text[f]) return true;
            // The limit counts code points, so a surrogate pair counts as one character.
            if (f == Field::ISIM && CharacterCount(text) > kMaxIsimLength) return refuse();
            // The database is written before the record, so a thrown DatabaseError leaves the grid
            // showing the old value.
            table_->SetField(r.ID, f, text);
            r.text[f] = text;
        } else {
            // A reference into the record, so the assignment below updates the row shown.
            std::optional<double>& stored = f == Field::BAKIYE ? r.Bakiye : r.Carpan;
            // The value as shown, given back unchanged, stays as it is, also
            // one these rules would refuse (written before them or elsewhere).
            const QString t = typed.trimmed();
            // Empty input on an absent value also counts as unchanged, so clearing an empty cell
            // stores nothing.
            if (stored ? t == FormatAboneNumber(*stored) : t.isEmpty()) return true;
            double v = 0;
            if (f == Field::BAKIYE) {
                // The balance is read in kuruş as a whole number and only then converted to the
                // stored real.
                const auto kurus = ReadBakiyeKurus(t);
                if (!kurus) return refuse();
                v = KurusAsReal(*kurus);
            } else {
                const auto carpan = ReadCarpan(t);
                if (!carpan) return refuse();
                v = double(*carpan);
            }
            // An optional compares equal to a double only when it holds that value, so an absent
            // value is always written.
            if (stored == v) return true;
            table_->SetField(r.ID, f, v);
            stored = v;
        }
    } catch (const DatabaseError& e) {
        if (onError_) onError_(e);
        return false;
    }
    // dataChanged is emitted only after a store. arrange is not called, so an edited row stays
    // where it is even when the edit changed the sort column.
    emit dataChanged(index, index);
    return true;
}

// The database row is removed before the model changes, so a thrown DatabaseError leaves the grid
// as it was. Erasing rows_[at] shifts every later index down by one. With order_ {2,0,1}, deleting
// grid row 1 (at 0) leaves {2,1}, which becomes {1,0}.
void TAboneModel::deleteRow(int row) {
    if (!table_ || row < 0 || row >= rowCount()) return;
    const int at = order_[row];
    table_->Remove(rows_[at].ID);
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + at);
    order_.erase(order_.begin() + row);
    for (int& i : order_)
        if (i > at) --i;
    endRemoveRows();
}

// A linear scan in grid order that returns the first exact match; the text is not trimmed or
// normalised here.
int TAboneModel::rowOfSayacNo(const QString& sayacNo) const {
    for (int row = 0; row < rowCount(); ++row)
        if (record(row).text[Field::SAYAC_NO] == sayacNo) return row;
    return -1;
}

// An empty address still counts as one line.
int TAboneModel::addressLines(int row) const {
    return int(record(row).text[Field::ADRES].count(QLatin1Char('\n'))) + 1;
}
