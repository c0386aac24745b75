#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "databaseabone.h"
#include "databaseerror.h"

class TDbConnection;

// ABONE as the registry's grid: one row per subscriber, one column per field
// (TAboneRecord::Field). A changed cell is stored at once; rows are never
// added here. Sorting keeps the rows in memory and sorts text by Turkish
// collation; column -1 is the ID order.
class TAboneModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TAboneModel(QObject* parent = nullptr);
    ~TAboneModel() override;

    // A change the database refused (the old value stays).
    void setErrorHandler(std::function<void(const DatabaseError&)> handler) {
        onError_ = std::move(handler);
    }
    // A meter number registered for another subscriber.
    void setDuplicateHandler(std::function<void()> handler) { onDuplicate_ = std::move(handler); }
    // A typed value the field does not take (abonevalues.h): a meter number
    // that is not 1 to 8 digits, a name too long, a balance or multiplier out
    // of its range or not written as one. Nothing is stored.
    void setRefusedHandler(std::function<void(int field, const QString& typed)> handler) {
        onRefused_ = std::move(handler);
    }

    // Reads every row, in the current sort order; throws DatabaseError.
    // Changes and deletions are made as `actor`, whose rights are checked.
    void open(TDbConnection& con, const QString& actor = QString());
    void reload();
    void close();
    bool isOpen() const { return table_ != nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The value as typed: text, read by the field's rules (abonevalues.h).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

    // Deletes the subscriber of a row; throws DatabaseError.
    void deleteRow(int row);
    const TAboneRecord& record(int row) const { return rows_[order_[row]]; }
    // The row of the subscriber with this meter number, or -1.
    int rowOfSayacNo(const QString& sayacNo) const;
    // Lines of the address in a row.
    int addressLines(int row) const;

  private:
    TAboneRecord& recordAt(int row) { return rows_[order_[row]]; }
    // Fills order_ for the sort column; no signals.
    void arrange();

    std::unique_ptr<TAboneler> table_;
    std::vector<TAboneRecord> rows_;  // ID order
    std::vector<int> order_;          // grid row -> rows_
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QStringList headers_;
    std::function<void(const DatabaseError&)> onError_;
    std::function<void()> onDuplicate_;
    std::function<void(int, const QString&)> onRefused_;
};
