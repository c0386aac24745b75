#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "database.h"

// The operations list's columns in grid order: ISLEM_ID, then the columns of
// IslemlerColumns() (ISIM ... KWH, BAKIYE, CARPAN).
namespace TIslemCol {
enum : int {
    ISLEM_ID,
    ISIM,
    ADRES,
    TEL1,
    TEL2,
    SAYAC_NO,
    APARTMAN,
    KAT,
    DAIRE_NO,
    KONTOR,
    RKONTOR,
    TKONTOR,
    FATURA_NO,
    T0,
    T1,
    T2,
    T3,
    T4,
    TAHSILAT_YERI,
    COKLU_TARIFE,
    DUSUK_ALARM,
    TARIFE_YAPISI,
    KART_SERINO,
    CIHAZ_ID,
    YUKLENME_TS,
    SITE_ADI,
    PESIN_ODEME,
    OPERATOR,
    KWH,
    BAKIYE,
    CARPAN,
    Count
};
}

// The 31 column names in grid order.
const QStringList& IslemlerListColumns();

// One operation row in grid order. Values as stored, except that
// COKLU_TARIFE and PESIN_ODEME are bool and YUKLENME_TS a QDateTime (null
// stays null).
using TIslemRecord = QVariantList;

// Which rows the list shows. Both parts may be absent; neither: every row.
struct TIslemlerFilter {
    // YUKLENME_TS from `from` 00:00 (inclusive) to `to` 00:00 (exclusive);
    // only when both are valid.
    QDate from;
    QDate to;
    // Names that begin with this text, ignoring case, Turkish letters
    // included ("ış" finds "IŞIK"); taken literally, % _ ' included. Empty:
    // any name.
    QString isimPrefix;

    bool hasPeriod() const { return from.isValid() && to.isValid(); }
    bool operator==(const TIslemlerFilter&) const = default;
};

// Count and sums over a set of rows.
struct TIslemSums {
    qint64 count = 0;
    qint64 kontor = 0;
    qint64 rkontor = 0;
    qint64 tkontor = 0;
    bool operator==(const TIslemSums&) const = default;
};

// One group at a level: its key and the count and sums of its rows. The key
// of a YUKLENME_TS group is the day (QDate); of a PESIN_ODEME group a bool
// (null counts as card); of any other column the value as stored.
struct TIslemGroup {
    QVariant key;
    TIslemSums sums;
};

// A walk over the rows in display order (see TIslemlerList::walk).
struct TIslemlerWalk {
    // Called for each row; false stops the walk.
    std::function<bool(const TIslemRecord&)> row;
    // Grouped only, both optional: a group of `level` begins (its key path
    // from level 0), and ends with its count and sums over the rows walked.
    std::function<void(int level, const QVariantList& keys)> groupBegin;
    std::function<void(int level, const TIslemGroup&)> groupEnd;
    int chunk = 500;  // rows fetched at a time
};

// The operations list over ISLEMLER: filtered, sorted and grouped in SQL,
// read a page at a time, never the whole table. Pages come by key where an
// index gives the order (ISLEM_ID, YUKLENME_TS, ISIM over all rows, and
// YUKLENME_TS over a period); for any other order or filter the row numbers
// in order are written once to a temporary table of the connection and pages
// come by position there. A few pages around the last one asked for stay
// cached. Throws DatabaseError.
class TIslemlerList {
  public:
    explicit TIslemlerList(TDbConnection& con);
    ~TIslemlerList();
    TIslemlerList(const TIslemlerList&) = delete;
    TIslemlerList& operator=(const TIslemlerList&) = delete;

    // Connects, and gives rows written by other programs (e.g. the sqlite3
    // shell) their ISIM_ARAMA, so that a name finds them.
    void open();
    // Forgets every count, page and temporary row set.
    void close();
    bool isOpen() const;

    // Each of these forgets what was read and takes effect at the next call.
    void setFilter(const TIslemlerFilter& filter);
    TIslemlerFilter filter() const;
    // Any of the 31 columns; ties in ISLEM_ID order, in the same direction.
    // Default: ISLEM_ID ascending.
    void setSort(int column, Qt::SortOrder order = Qt::AscendingOrder);
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    // Grouping, outermost first; empty: a flat list. Groups are in key order
    // (null first), their rows in the sort order.
    void setGroupColumns(const QList<int>& columns);
    QList<int> groupColumns() const;
    // Forgets what was read, so that rows written since show.
    void refresh();

    // Footer of the filtered rows. count() alone is cheaper than sums().
    qint64 count();
    TIslemSums sums();

    // Rows [first, first + n) of the filtered, sorted list that exist.
    QList<TIslemRecord> rows(qint64 first, int n);
    // One row, through the page cache; empty past the end.
    TIslemRecord row(qint64 index);

    // The groups at level keys.size() within the group given by `keys` (the
    // keys of levels 0 .. keys.size() - 1), in key order.
    QList<TIslemGroup> groups(const QVariantList& keys = {});
    // The rows of one group (`keys`: one per group column), as rows() pages.
    qint64 groupCount(const QVariantList& keys);
    QList<TIslemRecord> groupRows(const QVariantList& keys, qint64 first, int n);
    TIslemRecord groupRow(const QVariantList& keys, qint64 index);

    // The rows as the grid shows them with every group expanded: grouped,
    // the rows of each group in group key order (as walk() gives them);
    // otherwise the list's own rows. For reports that read by row number.
    qint64 displayedCount();
    TIslemRecord displayedRow(qint64 index);

    // Every filtered row in display order, grouped or not, fetched in chunks
    // of walk.chunk; returns false when walk.row stopped it.
    bool walk(const TIslemlerWalk& walk);

    // Every statement the list runs on the database, with its values, before
    // it runs (for checking query plans).
    void setStatementObserver(std::function<void(const QString&, const QVariantList&)> observer);

  private:
    struct Private;
    std::unique_ptr<Private> d;
};
