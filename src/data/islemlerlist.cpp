#include "islemlerlist.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <optional>

#include "sqldialect.h"

const QStringList& IslemlerListColumns() {
    static const QStringList columns = QStringList{QStringLiteral("ISLEM_ID")} + IslemlerColumns();
    return columns;
}

namespace {

constexpr int kPageRows = 128;
constexpr int kCachedPages = 8;
constexpr int kCachedGroups = 16;
// From this many rows of a period on, the default order walks the primary key
// rather than writing the row numbers out.
constexpr qint64 kWalkedPeriodRows = 20000;
// Keys of page boundaries kept for jumps; they are only short cuts.
constexpr std::size_t kMaxKeys = 4096;

// One part of a WHERE clause with its values.
struct Cond {
    QString sql;
    QVariantList values;
};

void addCond(Cond& into, const QString& sql, const QVariantList& values = {}) {
    if (sql.isEmpty()) return;
    if (!into.sql.isEmpty()) into.sql += QStringLiteral(" AND ");
    into.sql += sql;
    into.values += values;
}

void addCond(Cond& into, const Cond& c) {
    if (c.sql.isEmpty()) return;
    addCond(into, QLatin1Char('(') + c.sql + QLatin1Char(')'), c.values);
}

QString whereClause(const Cond& c) {
    return c.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql;
}

QString columnName(int column) {
    return IslemlerListColumns().value(column);
}

QString selectList(const QString& prefix) {
    QStringList cols;
    for (const QString& c : IslemlerListColumns()) cols << prefix + c;
    return cols.join(QStringLiteral(", "));
}

// The row in the 31 columns from `first` on.
TIslemRecord recordAt(const QSqlQuery& q, int first) {
    TIslemRecord r;
    r.reserve(TIslemCol::Count);
    // A null is the same empty value from either engine (a server's driver
    // gives one typed as its column, which reads as 0).
    for (int c = 0; c < TIslemCol::Count; ++c) {
        const QVariant v = q.value(first + c);
        r.append(v.isNull() ? QVariant() : v);
    }
    for (int c : {int(TIslemCol::COKLU_TARIFE), int(TIslemCol::PESIN_ODEME)})
        if (!r[c].isNull()) r[c] = r[c].toBool();
    QVariant& ts = r[TIslemCol::YUKLENME_TS];
    if (!ts.isNull()) ts = IslemTimestampFromText(ts.toString());
    return r;
}

// The end of a prefix range: the prefix with its last character one higher,
// so that ISIM_ARAMA >= prefix AND ISIM_ARAMA < end holds exactly the names
// that begin with it (SQLite compares text by its UTF-8 bytes, which is code
// point order). Null when there is no such text: no upper bound then.
QString prefixEnd(const QString& prefix) {
    QList<uint> cps = prefix.toUcs4();
    while (!cps.isEmpty()) {
        uint last = cps.takeLast() + 1;
        if (last >= 0xD800 && last <= 0xDFFF) last = 0xE000;  // no text holds a surrogate
        if (last <= 0x10FFFF) {
            cps.append(last);
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()),
                                     cps.size());
        }
    }
    return QString();
}

QString dayText(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

Cond filterCond(const TIslemlerFilter& f) {
    Cond c;
    // Day texts as bounds: every stored time of the day sorts after
    // "yyyy-MM-dd" and before the next day's.
    if (f.hasPeriod())
        addCond(c, QStringLiteral("YUKLENME_TS >= ? AND YUKLENME_TS < ?"),
                {dayText(f.from), dayText(f.to)});
    if (!f.isimPrefix.isEmpty()) {
        const QString folded = FoldIsim(f.isimPrefix);
        const QString end = prefixEnd(folded);
        if (end.isNull())
            addCond(c, QStringLiteral("ISIM_ARAMA >= ?"), {folded});
        else
            addCond(c, QStringLiteral("ISIM_ARAMA >= ? AND ISIM_ARAMA < ?"), {folded, end});
    }
    return c;
}

// What a group column groups by; `prefix` names the table.
QString groupExpr(int column, const QString& prefix = QString()) {
    if (column == TIslemCol::YUKLENME_TS)
        return QStringLiteral("substr(%1YUKLENME_TS, 1, 10)").arg(prefix);
    if (column == TIslemCol::PESIN_ODEME)
        return QStringLiteral("COALESCE(%1PESIN_ODEME, 0)").arg(prefix);
    return prefix + columnName(column);
}

// A group key as SQL gave it, as TIslemGroup holds it.
QVariant groupKey(int column, const QVariant& raw) {
    if (raw.isNull()) return column == TIslemCol::PESIN_ODEME ? QVariant(false) : QVariant();
    if (column == TIslemCol::YUKLENME_TS) {
        const QDate d = QDate::fromString(raw.toString(), QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? QVariant(d) : raw;
    }
    if (column == TIslemCol::PESIN_ODEME || column == TIslemCol::COKLU_TARIFE) return raw.toBool();
    return raw;
}

// The rows of the group with this key.
Cond groupCond(int column, const QVariant& key) {
    if (column == TIslemCol::YUKLENME_TS) {
        if (key.isNull()) return {QStringLiteral("YUKLENME_TS IS NULL"), {}};
        if (key.typeId() == QMetaType::QDate) {
            const QDate d = key.toDate();
            return {QStringLiteral("YUKLENME_TS >= ? AND YUKLENME_TS < ?"),
                    {dayText(d), dayText(d.addDays(1))}};
        }
        return {QStringLiteral("substr(YUKLENME_TS, 1, 10) = ?"), {key}};
    }
    if (column == TIslemCol::PESIN_ODEME)
        return {QStringLiteral("COALESCE(PESIN_ODEME, 0) = ?"), {int(key.toBool())}};
    // "= ?" rather than "IS ?": both engines seek an index by it.
    if (key.isNull()) return {columnName(column) + QStringLiteral(" IS NULL"), {}};
    // Yes/no columns hold 0 and 1.
    return {columnName(column) + QStringLiteral(" = ?"),
            {key.typeId() == QMetaType::Bool ? QVariant(int(key.toBool())) : key}};
}

// count and sums over the rows in the query's FROM and WHERE.
const QString kSumsSql = QStringLiteral(
    "count(*), COALESCE(sum(KONTOR), 0), COALESCE(sum(RKONTOR), 0), COALESCE(sum(TKONTOR), 0)");

TIslemSums sumsAt(const QSqlQuery& q, int first) {
    TIslemSums s;
    s.count = q.value(first).toLongLong();
    s.kontor = q.value(first + 1).toLongLong();
    s.rkontor = q.value(first + 2).toLongLong();
    s.tkontor = q.value(first + 3).toLongLong();
    return s;
}

void addToSums(TIslemSums& s, const TIslemRecord& r) {
    ++s.count;
    s.kontor += r[TIslemCol::KONTOR].toLongLong();
    s.rkontor += r[TIslemCol::RKONTOR].toLongLong();
    s.tkontor += r[TIslemCol::TKONTOR].toLongLong();
}

bool sameKey(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

QString keyPathId(const QVariantList& keys) {
    QString id;
    for (const QVariant& k : keys)
        id += k.isNull() ? QStringLiteral("N|")
                         : QStringLiteral("%1:%2|").arg(k.typeId()).arg(k.toString().size()) +
                               k.toString();
    return id;
}

// A row's place in a key order: the sort column's stored value and ISLEM_ID.
struct Key {
    QVariant value;
    qint64 id = 0;
};

}  // namespace

// ---------------------------------------------------------------------------

struct TIslemlerList::Private {
    TDbConnection& con;
    TIslemlerFilter filter;
    int sortColumn = TIslemCol::ISLEM_ID;
    bool descending = false;
    QList<int> groupColumns;
    bool open = false;
    quint64 generation = 0;  // of the connection the cached state belongs to
    bool tempTable = false;
    std::function<void(const QString&, const QVariantList&)> observer;

    class Pager;
    std::unique_ptr<Pager> flat;
    std::unique_ptr<Pager> displayed;  // grouped order, groups expanded
    QHash<QString, std::shared_ptr<Pager>> groupPagers;
    QStringList groupLru;  // most recent first
    bool haveSums = false;
    TIslemSums sums;

    explicit Private(TDbConnection& c) : con(c) {}

    QSqlDatabase db() {
        QSqlDatabase d = con.database();
        if (generation != con.generation()) {
            // Opened again: the temporary table and its row sets are gone.
            generation = 0;
            dropState();
            generation = con.generation();
            tempTable = false;
        }
        return d;
    }

    QSqlQuery run(const QString& sql, const QVariantList& values) {
        QSqlDatabase d = db();
        if (observer) observer(sql, values);
        RefuseUnstorableText(d, values, QStringLiteral("Reading the operations"));
        QSqlQuery q(d);
        q.setForwardOnly(true);
        // Without values, run as it is: a server prepares no CREATE.
        bool ok = values.isEmpty() || q.prepare(sql);
        for (int i = 0; ok && i < values.size(); ++i) q.bindValue(i, values[i]);
        if (!ok || !(values.isEmpty() ? q.exec(sql) : q.exec()))
            throw DatabaseError(
                QStringLiteral("Reading the operations failed: %1").arg(q.lastError().text()),
                q.lastError());
        return q;
    }

    void dropState();
    Cond baseCond() const { return filterCond(filter); }
    const SqlDialect& sql() { return DialectOf(db()); }
    QString nulls(bool descending) { return sql().nullsBelow(descending); }
    // The flat list's pager, made on first use.
    Pager& flatPager();
    std::shared_ptr<Pager> groupPager(const QVariantList& keys);
};

// One ordered set of rows, read a page at a time.
class TIslemlerList::Private::Pager {
  public:
    // `where`: the rows; `byKey`: an index gives the order for them;
    // `groupColumns`: groups that lead the order (keys ascending), then the
    // sort column and ISLEM_ID.
    // `count`: the number of rows when known already. `ids`: in ISLEM_ID
    // order, the rows lie between these numbers (both included).
    Pager(Private& d, Cond where, bool byKey, QList<int> groupColumns = {}, qint64 count = -1,
          std::pair<qint64, qint64> ids = {-1, -1})
        : d_(d),
          where_(std::move(where)),
          sortColumn_(d.sortColumn),
          descending_(d.descending),
          groupColumns_(std::move(groupColumns)),
          byKey_(byKey && groupColumns_.isEmpty()),
          generation_(d.generation) {
        if (count >= 0 && byKey_ && sortColumn_ == TIslemCol::ISLEM_ID) {
            segments_.push_back({where_, false, 0, count, {}, ids.first, ids.second});
            count_ = count;
        }
    }

    ~Pager() {
        if (setId_ == 0 || generation_ != d_.con.generation() || !d_.con.isOpen()) return;
        // Straight to the connection, not through the observer, which may be
        // gone by now. A failure leaves temporary rows that go with the
        // connection.
        QSqlQuery q(d_.con.database());
        if (q.prepare(QStringLiteral("DELETE FROM ISLEM_SIRA WHERE SET_ID = ?"))) {
            q.addBindValue(setId_);
            q.exec();
        }
    }

    bool byKey() const { return byKey_; }

    qint64 count() {
        if (count_ < 0) {
            if (byKey_)
                countSegments();
            else
                materialize();
        }
        return count_;
    }

    QList<TIslemRecord> rows(qint64 first, int n) {
        QList<TIslemRecord> out;
        const qint64 total = count();
        const qint64 end = qMin(total, first + qMax(0, n));
        first = qMax<qint64>(0, first);
        if (first >= end) return out;
        out.reserve(int(end - first));
        for (qint64 p = first / kPageRows; p * kPageRows < end; ++p) {
            const QList<TIslemRecord>& page = this->page(p);
            const qint64 s = qMax(first, p * kPageRows) - p * kPageRows;
            const qint64 e = qMin(end, (p + 1) * kPageRows) - p * kPageRows;
            for (qint64 i = s; i < e && i < page.size(); ++i) out.append(page[int(i)]);
        }
        return out;
    }

    TIslemRecord row(qint64 index) {
        if (index < 0 || index >= count()) return {};
        const QList<TIslemRecord>& page = this->page(index / kPageRows);
        const qint64 i = index % kPageRows;
        return i < page.size() ? page[int(i)] : TIslemRecord();
    }

    // Rows [first, first + n) read directly, past the cache; with the values
    // of the grouping expressions of each row in `groupKeys`.
    QList<TIslemRecord> readRange(qint64 first, int n, QList<QVariantList>* groupKeys) {
        if (byKey_) return readByKey(first, n);
        count();
        QString groups;
        for (int g : groupColumns_)
            groups += QStringLiteral(", ") + groupExpr(g, QStringLiteral("i."));
        QSqlQuery q = d_.run(
            QStringLiteral("SELECT %1%2 FROM ISLEM_SIRA s %3 ISLEMLER i "
                           "ON i.ISLEM_ID = s.ID WHERE s.SET_ID = ? AND s.POS >= ? AND s.POS < ? "
                           "ORDER BY s.POS")
                .arg(selectList(QStringLiteral("i.")), groups, d_.sql().orderJoin()),
            {setId_, first, first + n});
        QList<TIslemRecord> out;
        while (q.next()) {
            out.append(recordAt(q, 0));
            if (groupKeys) {
                QVariantList keys;
                for (int g = 0; g < groupColumns_.size(); ++g)
                    keys.append(q.value(TIslemCol::Count + g));
                groupKeys->append(keys);
            }
        }
        return out;
    }

    // Walks by key from the start without offsets; `chunk` rows at a time.
    bool walkByKey(int chunk, const std::function<bool(const TIslemRecord&)>& f) {
        count();
        for (Segment& seg : segments_) {
            std::optional<Key> after;
            for (;;) {
                const Cond c = rangeCond(seg, after ? &*after : nullptr, nullptr);
                std::vector<Key> keys;
                const QList<TIslemRecord> rows = query(seg, c, false, chunk, 0, &keys);
                for (const TIslemRecord& r : rows)
                    if (!f(r)) return false;
                if (rows.size() < chunk) break;
                after = keys.back();
            }
        }
        return true;
    }

  private:
    const QList<TIslemRecord>& page(qint64 p) {
        for (int i = 0; i < pages_.size(); ++i)
            if (pages_[i].index == p) {
                if (i > 0) pages_.move(i, 0);
                return pages_[0].rows;
            }
        const qint64 first = p * kPageRows;
        const int n = int(qMin<qint64>(kPageRows, count() - first));
        pages_.prepend({p, readRange(first, n, nullptr)});
        while (pages_.size() > kCachedPages) pages_.removeLast();
        return pages_[0].rows;
    }

    QString orderBy(bool reverse) const {
        const bool desc = descending_ != reverse;
        const QString dir = desc ? QStringLiteral(" DESC") : QString();
        QStringList parts;
        for (int g : groupColumns_) parts << groupExpr(g) + d_.nulls(false);
        if (sortColumn_ != TIslemCol::ISLEM_ID)
            parts << columnName(sortColumn_) + dir + d_.nulls(desc);
        parts << QStringLiteral("ISLEM_ID") + dir;
        return parts.join(QStringLiteral(", "));
    }

    // A key order in two parts, each a plain index range: the rows whose sort
    // value is null (first when ascending, last when descending), in ISLEM_ID
    // order, and the others by (value, ISLEM_ID).
    struct Segment {
        Cond where;
        bool nulls = false;  // the rows with a null sort value
        qint64 start = 0;    // position of its first row in the list
        qint64 size = 0;
        std::map<qint64, Key> keys;  // position in the segment -> key of the row there
        // In ISLEM_ID order: the rows' numbers lie in [idLow, idHigh]; -1: no such range.
        qint64 idLow = -1;
        qint64 idHigh = -1;
    };

    // The segment's rows after `from` and before `to` in the list's order
    // (either may be null).
    Cond rangeCond(const Segment& seg, const Key* from, const Key* to) const {
        Cond c = seg.where;
        if (seg.idLow < 0) {
            if (from) addCond(c, keyCond(seg, *from, true));
            if (to) addCond(c, keyCond(seg, *to, false));
            return c;
        }
        // One lower and one upper bound on the key: with two lower bounds
        // SQLite seeks by one of them and reads every row from there.
        qint64 lo = seg.idLow, hi = seg.idHigh;
        if (from) {
            if (descending_)
                hi = qMin(hi, from->id - 1);
            else
                lo = qMax(lo, from->id + 1);
        }
        if (to) {
            if (descending_)
                lo = qMax(lo, to->id + 1);
            else
                hi = qMin(hi, to->id - 1);
        }
        addCond(c, QStringLiteral("ISLEM_ID >= ? AND ISLEM_ID <= ?"), {lo, hi});
        return c;
    }

    void countSegments() {
        auto countOf = [&](const Cond& c) {
            QSqlQuery q =
                d_.run(QStringLiteral("SELECT count(*) FROM ISLEMLER") + whereClause(c), c.values);
            q.next();
            return q.value(0).toLongLong();
        };
        segments_.clear();
        if (sortColumn_ == TIslemCol::ISLEM_ID) {
            segments_.push_back({where_, false, 0, countOf(where_), {}});
        } else {
            const QString c = columnName(sortColumn_);
            Segment nulls{where_, true, 0, 0, {}}, values{where_, false, 0, 0, {}};
            addCond(nulls.where, c + QStringLiteral(" IS NULL"));
            addCond(values.where, c + QStringLiteral(" IS NOT NULL"));
            nulls.size = countOf(nulls.where);
            values.size = countOf(values.where);
            // Null sorts first, as in SQLite's ORDER BY.
            Segment& firstSeg = descending_ ? values : nulls;
            Segment& secondSeg = descending_ ? nulls : values;
            secondSeg.start = firstSeg.size;
            segments_.push_back(std::move(firstSeg));
            segments_.push_back(std::move(secondSeg));
        }
        count_ = 0;
        for (const Segment& seg : segments_) count_ += seg.size;
    }

    QString orderOf(const Segment& seg, bool reverse) const {
        const QString dir = (descending_ != reverse) ? QStringLiteral(" DESC") : QString();
        if (seg.nulls || sortColumn_ == TIslemCol::ISLEM_ID)
            return QStringLiteral("ISLEM_ID") + dir;
        return columnName(sortColumn_) + dir + QStringLiteral(", ISLEM_ID") + dir;
    }

    // The rows of the segment after `k` in the list's order, or before it.
    Cond keyCond(const Segment& seg, const Key& k, bool after) const {
        const bool greater = after != descending_;
        if (seg.nulls || sortColumn_ == TIslemCol::ISLEM_ID)
            return {greater ? QStringLiteral("ISLEM_ID > ?") : QStringLiteral("ISLEM_ID < ?"),
                    {k.id}};
        const QString c = columnName(sortColumn_);
        return {greater ? QStringLiteral("%1 >= ? AND (%1 > ? OR ISLEM_ID > ?)").arg(c)
                        : QStringLiteral("%1 <= ? AND (%1 < ? OR ISLEM_ID < ?)").arg(c),
                {k.value, k.value, k.id}};
    }

    QList<TIslemRecord> query(const Segment& seg, const Cond& c, bool reverse, int limit,
                              qint64 offset, std::vector<Key>* keys) {
        QSqlQuery q =
            d_.run(QStringLiteral("SELECT %1 FROM ISLEMLER%2 ORDER BY %3 LIMIT ? OFFSET ?")
                       .arg(selectList(QString()), whereClause(c), orderOf(seg, reverse)),
                   c.values + QVariantList{limit, offset});
        QList<TIslemRecord> out;
        while (q.next()) {
            if (keys)
                keys->push_back({q.value(sortColumn_), q.value(TIslemCol::ISLEM_ID).toLongLong()});
            out.append(recordAt(q, 0));
        }
        return out;
    }

    QList<TIslemRecord> readByKey(qint64 first, int n) {
        count();
        QList<TIslemRecord> out;
        for (Segment& seg : segments_) {
            const qint64 s = qMax(first, seg.start), e = qMin(first + n, seg.start + seg.size);
            if (s < e) out += readSegment(seg, s - seg.start, e - seg.start);
        }
        return out;
    }

    // Rows [first, end) of a segment: from the nearest known key before them
    // or after them (the segment's ends included), skipping what lies between.
    QList<TIslemRecord> readSegment(Segment& seg, qint64 first, qint64 end) {
        qint64 before = -1;  // known key position before `first`; -1: the start
        auto it = seg.keys.lower_bound(first);
        if (it != seg.keys.begin()) before = std::prev(it)->first;
        qint64 after = seg.size;  // known key position at or after `end`; size: the end
        auto jt = seg.keys.lower_bound(end);
        if (jt != seg.keys.end()) after = jt->first;
        const qint64 skipForward = first - before - 1;
        const qint64 skipBackward = after - end;
        std::vector<Key> keys;
        QList<TIslemRecord> rows;
        if (skipForward <= skipBackward) {
            const Cond c = rangeCond(seg, before >= 0 ? &seg.keys[before] : nullptr, nullptr);
            rows = query(seg, c, false, int(end - first), skipForward, &keys);
        } else {
            // Backward from the key after the rows, in the reverse order.
            const Cond c = rangeCond(seg, nullptr, after < seg.size ? &seg.keys[after] : nullptr);
            rows = query(seg, c, true, int(end - first), skipBackward, &keys);
            std::reverse(rows.begin(), rows.end());
            std::reverse(keys.begin(), keys.end());
            first = end - qint64(rows.size());
        }
        if (seg.keys.size() > kMaxKeys) seg.keys.clear();
        if (!keys.empty()) {
            seg.keys[first] = keys.front();
            seg.keys[first + qint64(keys.size()) - 1] = keys.back();
        }
        return rows;
    }

    void materialize() {
        if (!d_.tempTable) {
            // A table of the connection; an unqualified name finds it first.
            d_.run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ISLEM_SIRA (SET_ID INTEGER NOT "
                                  "NULL, POS INTEGER NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY "
                                  "(SET_ID, POS))%1")
                       .arg(d_.sql().keyOnlyTable()),
                   {});
            d_.tempTable = true;
        }
        // Numbers of the process: lists on one connection share the table.
        static qint64 lastSetId = 0;
        setId_ = ++lastSetId;
        QSqlQuery q =
            d_.run(QStringLiteral("INSERT INTO ISLEM_SIRA (SET_ID, POS, ID) SELECT ?, row_number() "
                                  "OVER (ORDER BY %1) - 1, ISLEM_ID FROM ISLEMLER%2")
                       .arg(orderBy(false), whereClause(where_)),
                   QVariantList{setId_} + where_.values);
        count_ = q.numRowsAffected();
    }

    struct Page {
        qint64 index;
        QList<TIslemRecord> rows;
    };

    Private& d_;
    Cond where_;
    int sortColumn_;
    bool descending_;
    QList<int> groupColumns_;
    bool byKey_ = false;
    quint64 generation_ = 0;
    qint64 count_ = -1;
    qint64 setId_ = 0;
    std::vector<Segment> segments_;
    QList<Page> pages_;  // most recent first
};

void TIslemlerList::Private::dropState() {
    flat.reset();
    displayed.reset();
    groupPagers.clear();
    groupLru.clear();
    haveSums = false;
}

TIslemlerList::Private::Pager& TIslemlerList::Private::flatPager() {
    db();
    if (!flat) {
        // Over every row, the indexes give the orders by ISLEM_ID, YUKLENME_TS
        // and ISIM; over a period only the order by YUKLENME_TS.
        const bool keyed = sortColumn == TIslemCol::ISLEM_ID ||
                           sortColumn == TIslemCol::YUKLENME_TS || sortColumn == TIslemCol::ISIM;
        const bool byKey = keyed && filter.isimPrefix.isEmpty() &&
                           (!filter.hasPeriod() || sortColumn == TIslemCol::YUKLENME_TS);
        if (!byKey && sortColumn == TIslemCol::ISLEM_ID && filter.isimPrefix.isEmpty()) {
            // A period in ISLEM_ID order. Operations are numbered in time
            // order, so a long period is mostly the numbers between its first
            // and last: walk the primary key there, the period checked on each
            // row (the time index kept out of it). The footer comes
            // from the same reading of the period.
            const Cond c = baseCond();
            QSqlQuery q =
                run(QStringLiteral("SELECT %1, min(ISLEM_ID), max(ISLEM_ID) FROM ISLEMLER")
                            .arg(kSumsSql) +
                        whereClause(c),
                    c.values);
            q.next();
            sums = sumsAt(q, 0);
            haveSums = true;
            const qint64 count = sums.count;
            const qint64 lo = q.value(4).toLongLong(), hi = q.value(5).toLongLong();
            q.finish();
            if (count >= kWalkedPeriodRows && count * 2 >= hi - lo + 1) {
                const QString ts = sql().unindexed("YUKLENME_TS");
                Cond walked{QStringLiteral("%1 >= ? AND %1 < ?").arg(ts),
                            {c.values[0], c.values[1]}};
                flat = std::make_unique<Pager>(*this, walked, true, QList<int>{}, count,
                                               std::pair{lo, hi});
                return *flat;
            }
        }
        flat = std::make_unique<Pager>(*this, baseCond(), byKey);
    }
    return *flat;
}

std::shared_ptr<TIslemlerList::Private::Pager> TIslemlerList::Private::groupPager(
    const QVariantList& keys) {
    db();
    const QString id = keyPathId(keys);
    groupLru.removeOne(id);
    groupLru.prepend(id);
    auto it = groupPagers.find(id);
    if (it != groupPagers.end()) return *it;
    Cond c = baseCond();
    for (int l = 0; l < keys.size() && l < groupColumns.size(); ++l)
        addCond(c, groupCond(groupColumns[l], keys[l]));
    auto pager = std::make_shared<Pager>(*this, c, false);
    groupPagers.insert(id, pager);
    while (groupLru.size() > kCachedGroups) groupPagers.remove(groupLru.takeLast());
    return pager;
}

// ---------------------------------------------------------------------------

TIslemlerList::TIslemlerList(TDbConnection& con) : d(std::make_unique<Private>(con)) {}

TIslemlerList::~TIslemlerList() {
    d->dropState();
}

void TIslemlerList::open() {
    d->db();
    d->open = true;
    // Rows written by other programs lack the folded name; give it to them
    // (found through the index). Best effort: when the file is busy they are
    // found by name after a later opening.
    const QString fold = d->sql().foldNamesSql(QStringLiteral("ISIM_ARAMA IS NULL"));
    if (fold.isEmpty()) return;
    try {
        QSqlQuery q =
            d->run(QStringLiteral("SELECT 1 FROM ISLEMLER WHERE ISIM_ARAMA IS NULL LIMIT 1"), {});
        if (q.next()) {
            q.finish();
            QSqlDatabase db = d->db();
            TDbTransaction t(db, QStringLiteral("Completing the names to search"));
            d->run(fold, {});
            t.commit();
        }
    } catch (const DatabaseError&) {
    }
}

void TIslemlerList::close() {
    d->dropState();
    d->open = false;
}

bool TIslemlerList::isOpen() const {
    return d->open;
}

void TIslemlerList::setFilter(const TIslemlerFilter& filter) {
    d->filter = filter;
    d->dropState();
}

TIslemlerFilter TIslemlerList::filter() const {
    return d->filter;
}

void TIslemlerList::setSort(int column, Qt::SortOrder order) {
    d->sortColumn = column >= 0 && column < TIslemCol::Count ? column : int(TIslemCol::ISLEM_ID);
    d->descending = order == Qt::DescendingOrder;
    d->dropState();
}

int TIslemlerList::sortColumn() const {
    return d->sortColumn;
}

Qt::SortOrder TIslemlerList::sortOrder() const {
    return d->descending ? Qt::DescendingOrder : Qt::AscendingOrder;
}

void TIslemlerList::setGroupColumns(const QList<int>& columns) {
    d->groupColumns.clear();
    for (int c : columns)
        if (c >= 0 && c < TIslemCol::Count && !d->groupColumns.contains(c)) d->groupColumns << c;
    d->dropState();
}

QList<int> TIslemlerList::groupColumns() const {
    return d->groupColumns;
}

void TIslemlerList::refresh() {
    d->dropState();
}

qint64 TIslemlerList::count() {
    return d->flatPager().count();
}

TIslemSums TIslemlerList::sums() {
    d->flatPager();  // over a long period it reads the sums with the count
    if (!d->haveSums) {
        const Cond c = d->baseCond();
        QSqlQuery q = d->run(
            QStringLiteral("SELECT %1 FROM ISLEMLER").arg(kSumsSql) + whereClause(c), c.values);
        q.next();
        d->sums = sumsAt(q, 0);
        d->haveSums = true;
    }
    return d->sums;
}

QList<TIslemRecord> TIslemlerList::rows(qint64 first, int n) {
    return d->flatPager().rows(first, n);
}

TIslemRecord TIslemlerList::row(qint64 index) {
    return d->flatPager().row(index);
}

QList<TIslemGroup> TIslemlerList::groups(const QVariantList& keys) {
    d->db();
    const int level = int(keys.size());
    if (level >= d->groupColumns.size()) return {};
    Cond c = d->baseCond();
    for (int l = 0; l < level; ++l) addCond(c, groupCond(d->groupColumns[l], keys[l]));
    const int column = d->groupColumns[level];
    const QString g = groupExpr(column);
    QSqlQuery q = d->run(QStringLiteral("SELECT %1, %2 FROM ISLEMLER%3 GROUP BY %1 ORDER BY %1%4")
                             .arg(g, kSumsSql, whereClause(c), d->nulls(false)),
                         c.values);
    QList<TIslemGroup> out;
    while (q.next()) out.append({groupKey(column, q.value(0)), sumsAt(q, 1)});
    return out;
}

qint64 TIslemlerList::groupCount(const QVariantList& keys) {
    return d->groupPager(keys)->count();
}

QList<TIslemRecord> TIslemlerList::groupRows(const QVariantList& keys, qint64 first, int n) {
    return d->groupPager(keys)->rows(first, n);
}

TIslemRecord TIslemlerList::groupRow(const QVariantList& keys, qint64 index) {
    return d->groupPager(keys)->row(index);
}

qint64 TIslemlerList::displayedCount() {
    if (d->groupColumns.isEmpty()) return count();
    d->db();
    if (!d->displayed)
        d->displayed = std::make_unique<Private::Pager>(*d, d->baseCond(), false, d->groupColumns);
    return d->displayed->count();
}

TIslemRecord TIslemlerList::displayedRow(qint64 index) {
    if (d->groupColumns.isEmpty()) return row(index);
    displayedCount();
    return d->displayed->row(index);
}

bool TIslemlerList::walk(const TIslemlerWalk& w) {
    d->db();
    const int chunk = qMax(1, w.chunk);
    if (d->groupColumns.isEmpty()) {
        // The list's own rows, read past its page cache.
        Private::Pager& pager = d->flatPager();
        if (pager.byKey()) return pager.walkByKey(chunk, w.row);
        const qint64 total = pager.count();
        for (qint64 first = 0; first < total; first += chunk)
            for (const TIslemRecord& r : pager.readRange(first, chunk, nullptr))
                if (!w.row(r)) return false;
        return true;
    }

    // Grouped: one order with the group keys first; a group ends where the
    // key values of a row change.
    Private::Pager pager(*d, d->baseCond(), false, d->groupColumns);
    const int levels = int(d->groupColumns.size());
    QVariantList current;  // raw keys of the open groups
    QList<TIslemSums> sums;
    auto closeFrom = [&](int level) {
        for (int l = int(current.size()) - 1; l >= level; --l) {
            if (w.groupEnd) w.groupEnd(l, {groupKey(d->groupColumns[l], current[l]), sums[l]});
            current.removeLast();
            sums.removeLast();
        }
    };
    const qint64 total = pager.count();
    for (qint64 first = 0; first < total; first += chunk) {
        QList<QVariantList> keys;
        const QList<TIslemRecord> rows = pager.readRange(first, chunk, &keys);
        for (int i = 0; i < rows.size(); ++i) {
            int changed = 0;
            while (changed < current.size() && sameKey(current[changed], keys[i][changed]))
                ++changed;
            if (changed < levels) {
                closeFrom(changed);
                for (int l = changed; l < levels; ++l) {
                    current.append(keys[i][l]);
                    sums.append(TIslemSums{});
                    if (w.groupBegin) {
                        QVariantList path;
                        for (int k = 0; k <= l; ++k)
                            path << groupKey(d->groupColumns[k], current[k]);
                        w.groupBegin(l, path);
                    }
                }
            }
            for (TIslemSums& s : sums) addToSums(s, rows[i]);
            if (!w.row(rows[i])) return false;
        }
    }
    closeFrom(0);
    return true;
}

void TIslemlerList::setStatementObserver(
    std::function<void(const QString&, const QVariantList&)> observer) {
    d->observer = std::move(observer);
}
