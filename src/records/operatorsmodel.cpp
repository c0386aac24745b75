#include "operatorsmodel.h"

#include "databaseerror.h"

TOperatorsModel::TOperatorsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TOperatorsModel::open(TDbConnection& con) {
    beginResetModel();
    rows_.clear();
    table_ = std::make_unique<TKullanicilar>(con);
    try {
        for (const TKullanici& k : table_->List()) rows_.append({k.ISIM, {}, k.YETKI});
    } catch (...) {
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
    pending_ = Row{};
    pendingTouched_ = false;
    endResetModel();
}

void TOperatorsModel::reload() {
    if (!table_) return;
    beginResetModel();
    rows_.clear();
    try {
        for (const TKullanici& k : table_->List()) rows_.append({k.ISIM, {}, k.YETKI});
    } catch (const std::exception& e) {
        if (onError_) onError_(QString::fromStdString(e.what()));
    }
    endResetModel();
}

int TOperatorsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !isOpen() ? 0 : int(rows_.size()) + 1;
}

int TOperatorsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TOperatorsModel::nameAt(int row) const {
    return row >= 1 && row <= rows_.size() ? rows_[row - 1].name : QString();
}

QVariant TOperatorsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const Row& r = index.row() == kNewRow ? pending_ : rows_[index.row() - 1];
    switch (index.column()) {
        case ISIM:
            return r.name;
        case SIFRE:
            // The editor starts empty; the grid shows a mask, never the hash.
            if (role == Qt::EditRole) return QString();
            if (index.row() == kNewRow) return QString(r.password.size(), QLatin1Char('*'));
            return QString::fromLatin1(kMask);
        case YETKI:
            return r.yetki;
    }
    return {};
}

QVariant TOperatorsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < ColumnCount ? headers_[section] : QVariant();
    return section == kNewRow ? QStringLiteral("*") : QString();
}

bool TOperatorsModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value,
                                    int role) {
    if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= ColumnCount)
        return false;
    headers_[section] = value.toString();
    emit headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags TOperatorsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                           : Qt::NoItemFlags;
}

bool TOperatorsModel::change(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        if (onError_) onError_(QString::fromStdString(e.what()));
        return false;
    }
}

// Authority numbers are whole numbers; anything else is refused with a text.
static int toYetki(const QVariant& value) {
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    if (!ok && !value.toString().trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("\"%1\" is not a whole number.").arg(value.toString()));
    return n;
}

bool TOperatorsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !isOpen()) return false;
    const QString text = value.toString();
    if (index.row() == kNewRow) {
        switch (index.column()) {
            case ISIM:
                pending_.name = text;
                break;
            case SIFRE:
                pending_.password = text;
                break;
            case YETKI:
                if (!change([&] { pending_.yetki = toYetki(value); })) return false;
                break;
        }
        pendingTouched_ = true;
        emit dataChanged(index, index);
        return true;
    }
    Row& r = rows_[index.row() - 1];
    bool ok = false;
    switch (index.column()) {
        case ISIM:
            if (text == r.name) return true;
            ok = change([&] { table_->Rename(r.name, text); });
            if (ok) r.name = text;
            break;
        case SIFRE:
            ok = change([&] { table_->SetSifre(r.name, text); });
            break;
        case YETKI:
            ok = change([&] {
                const int n = toYetki(value);
                table_->SetYetki(r.name, n);
                r.yetki = n;
            });
            break;
    }
    if (ok) emit dataChanged(index, index);
    return ok;
}

bool TOperatorsModel::postNewRow() {
    if (!pendingTouched_ || !isOpen()) return true;
    if (!change([&] { table_->Add(pending_.name, pending_.password, pending_.yetki.toInt()); }))
        return false;
    pending_ = Row{};
    pendingTouched_ = false;
    reload();
    return true;
}

bool TOperatorsModel::deleteRow(int row) {
    if (row < 1 || row > rows_.size()) return false;
    if (!change([&] { table_->Remove(rows_[row - 1].name); })) return false;
    beginRemoveRows({}, row, row);
    rows_.removeAt(row - 1);
    endRemoveRows();
    return true;
}

int TOperatorsModel::findByPrefix(const QString& prefix) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].name.startsWith(prefix, Qt::CaseInsensitive)) return i + 1;
    return -1;
}
