#pragma once

#include <QAbstractItemModel>
#include <QVector>
#include <memory>

#include "islemlerlist.h"

// The operations window's model over a TIslemlerList: a table when nothing
// is grouped, a tree when it is (groups as parents in key order, the rows of
// a group of the last level as its children). Rows are read from the list as
// a view asks for them, a page at a time; a level of groups when its parent
// is first looked into.
//
// Data rows: Qt::DisplayRole the grid's text (displayText), Qt::EditRole and
// RawRole the value as the list holds it, Qt::ToolTipRole the whole ADRES.
// Group rows: column 0 shows "key (count)", the KONTOR, RKONTOR and TKONTOR
// columns their sums; GroupKeyRole, GroupLevelRole and GroupSumsRole give
// them raw.
//
// A database failure while a view reads is reported once through
// databaseError (queued); the cells then stay empty.
class TIslemlerModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    enum Role {
        RawRole = Qt::UserRole + 1,  // the stored value (data rows; group rows: as EditRole)
        IsGroupRole,                 // bool
        GroupKeyRole,                // the group's key
        GroupLevelRole,              // 0 for the outermost groups
        GroupSumsRole,               // TIslemSums
    };

    explicit TIslemlerModel(TIslemlerList& list, QObject* parent = nullptr);
    ~TIslemlerModel() override;

    TIslemlerList& list() { return list_; }

    // Each of these reads the list again (a model reset).
    void setFilter(const TIslemlerFilter& filter);
    void setGroupColumns(const QList<int>& columns);
    QList<int> groupColumns() const { return list_.groupColumns(); }
    void refresh();

    // The footer over the filtered rows; throws DatabaseError.
    TIslemSums sums() { return list_.sums(); }

    // The grid's text of a value of `column`: KWH "057.5 kWh"; PESIN_ODEME
    // "Peşin" or "Kredi Kartı" (no or null); YUKLENME_TS "dd.MM.yyyy HH:mm:ss";
    // T0..T4, BAKIYE and CARPAN with a point ("2.61"); COKLU_TARIFE "Evet" or
    // "Hayır"; ADRES its first line; the rest as stored; null: empty.
    static QString displayText(int column, const QVariant& value);
    // A group row's text: its key as the grid shows it, then its row count.
    static QString groupText(int column, const QVariant& key, qint64 count);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Captions: the column names until set (the window sets its texts).
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // Sorts the rows (within their groups when grouped).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  signals:
    void databaseError(const DatabaseError& error);

  private:
    struct Node;
    Node* groupNode(const QModelIndex& index) const;  // null for a data row
    Node* parentNodeOf(const QModelIndex& parent) const;
    void loadChildren(Node* node) const;
    bool isLeafLevel(const Node* node) const;
    void reset();
    void failed(const DatabaseError& e) const;

    TIslemlerList& list_;
    std::unique_ptr<Node> root_;
    mutable qint64 flatCount_ = -1;
    QVector<QString> captions_;
    mutable bool reported_ = false;
};

Q_DECLARE_METATYPE(TIslemSums)
