/*
 * Presents the operator table as an editable grid in which row 0 is a pending line for a new
 * operator and rows 1..n mirror rows_, which open loads from TKullanicilar::List. Edits of stored
 * rows go straight to the table object through change, which turns a thrown error into a call of
 * the error handler and a false result. Edits of row 0 only fill pending_ until postNewRow stores
 * them. open must run before any edit, since isOpen gates rowCount and setData. table_, con_ and
 * actor_ are shared state: a self-rename rebuilds table_, so later changes run as the new actor.
 */
#include "operatorsmodel.h"

#include "databaseerror.h"

TOperatorsModel::TOperatorsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TOperatorsModel::open(TDbConnection& con, const QString& actor) {
    // The reset brackets the whole reload, so views never see rows_ half filled.
    beginResetModel();
    rows_.clear();
    con_ = &con;
    actor_ = actor;
    // Replaces any table from an earlier open; con_ is kept so that a self-rename can build a new
    // one on the same connection.
    table_ = std::make_unique<TKullanicilar>(con, actor);
    try {
        for (const TKullanici& k : table_->List()) rows_.append(rowOf(k));
    } catch (...) {
        // Dropping table_ makes isOpen false, so rowCount reports no rows even though the reset is
        // ended before the error goes on to the caller.
        table_.reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

void TOperatorsModel::close() {
    beginResetModel();
    table_.reset();
    rows_.clear();
    // The pending new-row line is discarded too, so a reopen starts with an empty row 0.
    pending_ = Row{};
    pendingTouched_ = false;
    endResetModel();
}

int TOperatorsModel::rowCount(const QModelIndex& parent) const {
    // One extra row for the new-row line at kNewRow: with 3 operators the grid has 4 rows, and a
    // closed model has none at all, not even row 0.
    return parent.isValid() || !isOpen() ? 0 : int(rows_.size()) + 1;
}

int TOperatorsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TOperatorsModel::nameAt(int row) const {
    // Grid rows are one ahead of rows_: row 1 is rows_[0], while row 0 and out-of-range rows give
    // empty text.
    return row >= 1 && row <= rows_.size() ? rows_[row - 1].name : QString();
}

QVariant TOperatorsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Row 0 reads the pending line; every other row maps to rows_[row - 1].
    const Row& r = index.row() == kNewRow ? pending_ : rows_[index.row() - 1];
    switch (index.column()) {
        case ISIM:
            return r.name;
        case SIFRE:
            // The editor starts empty; the grid shows a mask, never the hash.
            if (role == Qt::EditRole) return QString();
            // The new-row line shows one asterisk per typed character; stored rows show the fixed
            // kMask, since rowOf leaves their password empty.
            if (index.row() == kNewRow) return QString(r.password.size(), QLatin1Char('*'));
            return QString::fromLatin1(kMask);
        case YETKI:
            // Edited as text, so that what is no number can be refused with a
            // message instead of being swallowed by a number field.
            if (role == Qt::EditRole) return r.yetki.isValid() ? r.yetki.toString() : QString();
            return r.yetki;
    }
    return {};
}

QVariant TOperatorsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < ColumnCount ? headers_[section] : QVariant();
    // The vertical header marks only the new-row line, with an asterisk.
    return section == kNewRow ? QStringLiteral("*") : QString();
}

bool TOperatorsModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value,
                                    int role) {
    // Only the horizontal headers of the three columns can be renamed; the text is kept in
    // headers_, and views are told about that one section.
    if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= ColumnCount)
        return false;
    headers_[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags TOperatorsModel::flags(const QModelIndex& index) const {
    // Every valid cell is editable, row 0 and the password column included.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                           : Qt::NoItemFlags;
}

// A DatabaseError goes to the handler as it is, and any other standard exception is wrapped into a
// DatabaseError carrying its message. Without a handler the refusal is silent, but the result is
// still false.
bool TOperatorsModel::change(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const DatabaseError& e) {
        if (onError_) onError_(e);
        return false;
    } catch (const std::exception& e) {
        if (onError_) onError_(DatabaseError(QString::fromStdString(e.what())));
        return false;
    }
}

std::optional<int> TOperatorsModel::ParseYetki(const QString& text) {
    const QString t = text.trimmed();
    // Blank or all-space text counts as 0. Otherwise base-10 toInt must accept the whole trimmed
    // text, so " 12 " gives 12, while "12a" or "3000000000" (beyond int) give nothing.
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int n = t.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool TOperatorsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !isOpen()) return false;
    const QString text = value.toString();
    std::optional<int> yetki;
    if (index.column() == YETKI) {
        // A bad number is refused for row 0 too, so pending_ keeps its old value.
        yetki = ParseYetki(text);
        if (!yetki) {
            if (onBadYetki_) onBadYetki_(text);
            return false;
        }
    }
    if (index.row() == kNewRow) {
        switch (index.column()) {
            case ISIM:
                pending_.name = text;
                break;
            case SIFRE:
                pending_.password = text;
                break;
            case YETKI:
                pending_.yetki = *yetki;
                break;
        }
        // Any edit of a row 0 cell marks the line for postNewRow, even when the typed text is
        // empty.
        pendingTouched_ = true;
        emit dataChanged(index, index);
        return true;
    }
    Row& r = rows_[index.row() - 1];
    bool ok = false;
    switch (index.column()) {
        case ISIM:
            // An unchanged name sends nothing to the database and returns true, so the view
            // accepts the edit.
            if (text == r.name) return true;
            ok = change([&] { table_->Rename(r.name, text); });
            if (ok) {
                // The operator at the desk renamed themselves: the changes
                // after this are theirs under the new name.
                if (r.name == actor_) {
                    actor_ = text;
                    table_ = std::make_unique<TKullanicilar>(*con_, actor_);
                    emit actorRenamed(text);
                }
                r.name = text;
            }
            break;
        case SIFRE:
            // Every typed password is sent, because no stored password is held here to compare
            // with; the row keeps none, so the grid still shows the mask.
            ok = change([&] { table_->SetSifre(r.name, text); });
            break;
        case YETKI:
            // The same number as stored needs no call. r.yetki is set inside the work, so it
            // changes only when SetYetki does not throw.
            if (r.yetki.isValid() && r.yetki.toInt() == *yetki) return true;
            ok = change([&] {
                table_->SetYetki(r.name, *yetki);
                r.yetki = *yetki;
            });
            break;
    }
    if (ok) emit dataChanged(index, index);
    return ok;
}

bool TOperatorsModel::postNewRow() {
    // Nothing typed into row 0, or no table: there is nothing to store, and true reports no
    // refusal.
    if (!pendingTouched_ || !isOpen()) return true;
    // The name is copied before pending_ is cleared, so the new row can be found in the fresh
    // list.
    const QString name = pending_.name;
    if (!change([&] { table_->Add(name, pending_.password, pending_.yetki.toInt()); }))
        return false;
    pending_ = Row{};
    pendingTouched_ = false;
    // The row 0 cells are now empty, so views repaint them.
    emit dataChanged(index(kNewRow, 0), index(kNewRow, ColumnCount - 1));

    // The new operator is inserted at its place, not the whole grid reset:
    // the grid's current cell and an edit under way keep their rows.
    QList<TKullanici> list;
    try {
        list = table_->List();
    } catch (const DatabaseError& e) {
        if (onError_) onError_(e);
        return true;  // stored; the grid shows it when next opened
    }
    // at ends as the last index in the fresh list whose name matches.
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].ISIM == name) at = i;
    // Insert in place only when the fresh list is the old rows plus one at `at`. For example, old
    // [A, C] and list [A, B, C] give at 1; rows_[0] matches list[0] and rows_[1] matches list[2],
    // so B goes in at grid row 2. Any other difference resets the grid.
    bool onlyInserted = at >= 0 && list.size() == rows_.size() + 1;
    for (qsizetype i = 0; onlyInserted && i < rows_.size(); ++i)
        onlyInserted = rows_[i].name == list[i < at ? i : i + 1].ISIM;
    if (onlyInserted) {
        // The grid row is at + 1 because of the new-row line.
        beginInsertRows({}, int(at) + 1, int(at) + 1);
        rows_.insert(at, rowOf(list[at]));
        endInsertRows();
    } else {
        beginResetModel();
        rows_.clear();
        for (const TKullanici& k : list) rows_.append(rowOf(k));
        endResetModel();
    }
    return true;
}

bool TOperatorsModel::deleteRow(int row) {
    if (row < 1 || row > rows_.size()) return false;
    // Row 0 cannot be deleted, and the row stays when the database refuses.
    if (!change([&] { table_->Remove(rows_[row - 1].name); })) return false;
    beginRemoveRows({}, row, row);
    rows_.removeAt(row - 1);
    endRemoveRows();
    return true;
}

int TOperatorsModel::findByPrefix(const QString& prefix) const {
    // The first match in stored order wins. The result is a grid row, one past the index, and an
    // empty prefix matches row 1 whenever there is any operator.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].name.startsWith(prefix, Qt::CaseInsensitive)) return i + 1;
    return -1;
}
