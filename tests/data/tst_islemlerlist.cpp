// The operations list: filters, sums, sorted pages by key and by position,
// groups and the walk, all against plain queries on the same file; the
// query plans; migration 3 and the folded names of new rows.
#include <sqlite3.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include "databaseschema.h"
#include "islemfixture.h"
#include "islemlerlist.h"
#include "journal.h"
#include "password.h"
#include "tdm.h"

// Checks TIslemlerList, the operations list, against plain SQL run on the same fixture. Each case
// fills an IslemFixture, opens a list through a TDbConnection, sets its filter, sort and group
// columns, and compares counts, sums, pages, groups and walks with the results of plain queries. A
// statement observer records the SQL the list runs, so cases can tell whether pages were read by
// key or from written row numbers, and how many rows one statement asked for. Further cases read
// SQLite query plans, count SQLite steps, migrate a version-2 file to version 3, and check that
// AppendIslem and CompletePending give new rows their ISIM_ARAMA.
Q_DECLARE_METATYPE(TIslemlerFilter)

namespace {

// A group key as a plain query binds it.
QVariant plainValue(const QVariant& key) {
    // Turns a group key into what the plain SQL binds. A date becomes its ISO day text, to match
    // substr(YUKLENME_TS, 1, 10). A bool becomes 0 or 1, to match the CASE key. Other keys pass
    // unchanged.
    if (key.typeId() == QMetaType::QDate) return key.toDate().toString(Qt::ISODate);
    if (key.typeId() == QMetaType::Bool) return int(key.toBool());
    return key;
}

QString nameOf(const TIslemRecord& r) {
    // A null ISIM reads as <null>, as the data tables write it, so null and empty names stay
    // apart.
    return r[TIslemCol::ISIM].isNull() ? QString("<null>") : r[TIslemCol::ISIM].toString();
}

QList<qint64> idsOf(const QList<TIslemRecord>& rows) {
    QList<qint64> ids;
    for (const TIslemRecord& r : rows) ids << r[TIslemCol::ISLEM_ID].toLongLong();
    return ids;
}

// The plain WHERE of a filter: a period by the day's text and a name by
// TEST_FOLD, neither of which the list uses.
QString plainWhere(const TIslemlerFilter& f, QVariantList* values) {
    QStringList parts;
    if (f.hasPeriod()) {
        // Days are compared by their first ten characters, so from is in and to is out. From
        // 2024-03-01 to 2024-03-02 keeps 2024-03-01T23:59:59 and drops 2024-03-02T00:00:00.
        parts << "substr(YUKLENME_TS, 1, 10) >= ? AND substr(YUKLENME_TS, 1, 10) < ?";
        *values << f.from.toString(Qt::ISODate) << f.to.toString(Qt::ISODate);
    }
    if (!f.isimPrefix.isEmpty()) {
        // Both sides are folded and the first length(prefix) characters compared. This makes % and
        // _ in the prefix plain letters.
        parts << "substr(TEST_FOLD(ISIM), 1, length(TEST_FOLD(?))) = TEST_FOLD(?)";
        *values << f.isimPrefix << f.isimPrefix;
    }
    // Empty when the filter has neither a period nor a name. Callers then add no WHERE at all.
    return parts.join(" AND ");
}

QString sumsText(const TIslemSums& s) {
    return QString("%1 rows, KONTOR %2, RKONTOR %3, TKONTOR %4")
        .arg(s.count)
        .arg(s.kontor)
        .arg(s.rkontor)
        .arg(s.tkontor);
}

// The same from a plain query.
QString plainSums(IslemFixture& f, const QString& where, const QVariantList& values) {
    // COALESCE makes each sum 0 when no row matches, so an empty match reads "0 rows, KONTOR 0,
    // ...", the same text sumsText gives for empty sums.
    const QStringList r = f.plainRows(
        "SELECT count(*), COALESCE(sum(KONTOR), 0), COALESCE(sum(RKONTOR), 0), "
        "COALESCE(sum(TKONTOR), 0) FROM ISLEMLER" +
            (where.isEmpty() ? QString() : " WHERE " + where),
        values)[0];
    return QString("%1 rows, KONTOR %2, RKONTOR %3, TKONTOR %4").arg(r[0], r[1], r[2], r[3]);
}

const QStringList& columns() {
    return IslemlerListColumns();
}

// A SELECT's plan, one line per step.
QStringList plan(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    QSqlQuery q(db);
    // A statement that fails to prepare or run yields its error text as the only line. That text
    // then shows in the checks that follow.
    if (!q.prepare("EXPLAIN QUERY PLAN " + sql)) return {q.lastError().text()};
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) return {q.lastError().text()};
    QStringList lines;
    while (q.next()) lines << q.value(3).toString();
    return lines;
}

// Any failure to prepare or run ends the test program through qFatal, since the rows the case
// relies on would be missing.
void exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    if (!q.prepare(sql))
        qFatal("prepare %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) qFatal("exec %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Thousands of virtual machine steps SQLite runs on the connection while `f`
// runs: what a query costs, free of the machine's speed.
qint64 sqliteSteps(QSqlDatabase db, const std::function<void()>& f) {
    // Takes the sqlite3 handle out of the Qt driver. This holds only for the SQLite driver, so the
    // one caller returns early on a server.
    sqlite3* h = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    qint64 steps = 0;
    // The handler runs every 1000 virtual machine instructions and adds one to steps. Returning 0
    // lets the statement go on.
    sqlite3_progress_handler(
        h, 1000, [](void* p) { return ++*static_cast<qint64*>(p), 0; }, &steps);
    f();
    // Removed after f, so later statements are not counted and the handler no longer points at the
    // local steps.
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    return steps;
}

}  // namespace

// Each slot that has a _data partner runs once per data row, with a new fixture each time.
class TestIslemlerList : public QObject {
    Q_OBJECT
  private slots:
    void filters_data();
    void filters();
    void sumsAgainstPlainSql_data();
    void sumsAgainstPlainSql();
    void pagesAgainstLimitOffset_data();
    void pagesAgainstLimitOffset();
    void longPeriodInNumberOrder_data();
    void longPeriodInNumberOrder();
    void groupsAgainstPlainSql_data();
    void groupsAgainstPlainSql();
    void walk_data();
    void walk();
    void queryPlansUseIndexes_data();
    void queryPlansUseIndexes();
    void reopenedConnection();
    void migration3FromVersion2();
    void newRowsGetFoldedName_data();
    void newRowsGetFoldedName();
};

// ---------------------------------------------------------------------------

void TestIslemlerList::filters_data() {
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("names");  // in ISLEM_ID order

    // The sixteen names in the ISLEM_ID order filters() inserts them: the null one as <null>, then
    // the empty one, then 10001 x's.
    const QStringList all = {
        "Çağlar Işık",      "IŞIK Ahmet", "İsmail Ünal", "ıhlamur Ayşe", "ismail kara",
        "Ilgaz Çelik",      "çağla",      "Ça",          "%50 İndirim",  "50 Lira",
        "A_B Ltd",          "AXB Ltd",    "O'Brien",     "<null>",       "",
        QString(10001, 'x')};
    const QDate d1(2024, 3, 1), d2(2024, 3, 2);
    QTest::newRow("nothing: every row") << QDate() << QDate() << "" << all;
    // The period from d1 to d2 is one day. Rows at 00:00 and 23:59:59 of March 1 and at noon are
    // in. February 29 23:59:59.999 and March 2 00:00 are out.
    QTest::newRow("one day: 00:00 and 23:59:59 in, 00:00 of the end out")
        << d1 << d2 << "" << QStringList{"Çağlar Işık", "IŞIK Ahmet", "ismail kara"};
    // A period needs both dates; either one alone filters nothing.
    QTest::newRow("only a start: no period") << d1 << QDate() << "" << all;
    QTest::newRow("only an end: no period") << QDate() << d2 << "" << all;
    // Reversed dates match no row.
    QTest::newRow("end before start") << d2 << d1 << "" << QStringList{};
    QTest::newRow("ça lower") << QDate() << QDate() << "ça"
                              << QStringList{"Çağlar Işık", "çağla", "Ça"};
    QTest::newRow("ÇA upper") << QDate() << QDate() << "ÇA"
                              << QStringList{"Çağlar Işık", "çağla", "Ça"};
    // The prefix is matched from the start of the whole name, so ış finds IŞIK Ahmet but not
    // Çağlar Işık.
    QTest::newRow("ış finds IŞIK") << QDate() << QDate() << "ış" << QStringList{"IŞIK Ahmet"};
    // Lowercase i matches names starting with I, İ, ı or i alike: five names.
    QTest::newRow("i finds every i")
        << QDate() << QDate() << "i"
        << QStringList{"IŞIK Ahmet", "İsmail Ünal", "ıhlamur Ayşe", "ismail kara", "Ilgaz Çelik"};
    QTest::newRow("İSMAİL") << QDate() << QDate() << "İSMAİL"
                            << QStringList{"İsmail Ünal", "ismail kara"};
    QTest::newRow("ISMAIL (I for ı)")
        << QDate() << QDate() << "ISMAIL" << QStringList{"İsmail Ünal", "ismail kara"};
    QTest::newRow("whole name") << QDate() << QDate() << "çağlar ışık"
                                << QStringList{"Çağlar Işık"};
    QTest::newRow("no match") << QDate() << QDate() << "zzz" << QStringList{};
    QTest::newRow("% taken literally") << QDate() << QDate() << "%5" << QStringList{"%50 İndirim"};
    QTest::newRow("_ taken literally") << QDate() << QDate() << "A_" << QStringList{"A_B Ltd"};
    QTest::newRow("quote") << QDate() << QDate() << "o'b" << QStringList{"O'Brien"};
    // A 10000-character prefix of X matches the 10001 x's, since case is folded.
    QTest::newRow("10000 characters")
        << QDate() << QDate() << QString(10000, 'X') << QStringList{QString(10001, 'x')};
    QTest::newRow("10000 characters, no match")
        << QDate() << QDate() << QString(10000, 'y') << QStringList{};
    // Both filters at once: the rows of the one day whose names start with an i-letter.
    QTest::newRow("period and name") << d1 << d2 << "I" << QStringList{"IŞIK Ahmet", "ismail kara"};
}

void TestIslemlerList::filters() {
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, prefix);
    QFETCH(QStringList, names);
    IslemFixture f;
    // Pairs of ISIM and YUKLENME_TS. Each row gets KONTOR 10, so the sums check below expects 10
    // per matching row.
    const QList<QPair<QVariant, QString>> rows = {
        {"Çağlar Işık", "2024-03-01T00:00:00.000"},
        {"IŞIK Ahmet", "2024-03-01T23:59:59.000"},
        {"İsmail Ünal", "2024-03-02T00:00:00.000"},
        {"ıhlamur Ayşe", "2024-02-29T23:59:59.999"},
        {"ismail kara", "2024-03-01T12:00:00.000"},
        {"Ilgaz Çelik", "2024-02-01T10:00:00.000"},
        {"çağla", "2024-04-01T10:00:00.000"},
        {"Ça", "2024-04-01T10:00:00.000"},
        {"%50 İndirim", "2024-04-01T10:00:00.000"},
        {"50 Lira", "2024-04-01T10:00:00.000"},
        {"A_B Ltd", "2024-04-01T10:00:00.000"},
        {"AXB Ltd", "2024-04-01T10:00:00.000"},
        {"O'Brien", "2024-04-01T10:00:00.000"},
        {QVariant(QMetaType::fromType<QString>()), "2024-04-01T10:00:00.000"},
        {"", "2024-04-01T10:00:00.000"},
        {QString(10001, 'x'), "2024-04-01T10:00:00.000"}};
    for (const auto& [isim, ts] : rows)
        f.insert({{"ISIM", isim}, {"YUKLENME_TS", ts}, {"KONTOR", 10}});

    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();  // gives the rows put in directly their folded names
    list.setFilter({from, to, prefix});
    // Count, rows, sums().count and KONTOR sum all agree with the expected names.
    QCOMPARE(list.count(), qint64(names.size()));
    QStringList got;
    for (const TIslemRecord& r : list.rows(0, 100)) got << nameOf(r);
    QCOMPARE(got, names);
    QCOMPARE(list.sums().count, qint64(names.size()));
    QCOMPARE(list.sums().kontor, 10 * qint64(names.size()));
}

// ---------------------------------------------------------------------------

void TestIslemlerList::sumsAgainstPlainSql_data() {
    QTest::addColumn<TIslemlerFilter>("filter");
    QTest::newRow("every row") << TIslemlerFilter{};
    QTest::newRow("a month") << TIslemlerFilter{QDate(2024, 2, 1), QDate(2024, 3, 1), ""};
    QTest::newRow("a day") << TIslemlerFilter{QDate(2024, 2, 10), QDate(2024, 2, 11), ""};
    // Prefix i matches every i-letter, as in filters().
    QTest::newRow("name i") << TIslemlerFilter{{}, {}, "i"};
    QTest::newRow("name ÇAĞ") << TIslemlerFilter{{}, {}, "ÇAĞ"};
    QTest::newRow("month and name") << TIslemlerFilter{QDate(2024, 2, 1), QDate(2024, 3, 1), "a"};
    // qq matches nothing, so the sums are all 0.
    QTest::newRow("nothing found") << TIslemlerFilter{{}, {}, "qq"};
}

void TestIslemlerList::sumsAgainstPlainSql() {
    QFETCH(TIslemlerFilter, filter);
    IslemFixture f;
    // 1200 rows from insertRandom, which both the list and the plain query read.
    f.insertRandom(1200, 7);
    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();
    list.setFilter(filter);
    QVariantList values;
    const QString where = plainWhere(filter, &values);
    // Compared as text, in the same format on both sides.
    QCOMPARE(sumsText(list.sums()), plainSums(f, where, values));
    // count() and sums().count agree.
    QCOMPARE(list.count(), list.sums().count);
}

// ---------------------------------------------------------------------------

void TestIslemlerList::pagesAgainstLimitOffset_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<TIslemlerFilter>("filter");
    // Three filters: none, a period from February 1 to March 15, and the name prefix a.
    const TIslemlerFilter none, month{QDate(2024, 2, 1), QDate(2024, 3, 15), ""}, name{{}, {}, "a"};
    using namespace TIslemCol;
    // By key: ISLEM_ID, YUKLENME_TS, ISIM over every row, YUKLENME_TS over a period.
    QTest::newRow("ISLEM_ID asc") << int(ISLEM_ID) << int(Qt::AscendingOrder) << none;
    QTest::newRow("ISLEM_ID desc") << int(ISLEM_ID) << int(Qt::DescendingOrder) << none;
    QTest::newRow("YUKLENME_TS asc (ties, nulls)")
        << int(YUKLENME_TS) << int(Qt::AscendingOrder) << none;
    QTest::newRow("YUKLENME_TS desc") << int(YUKLENME_TS) << int(Qt::DescendingOrder) << none;
    QTest::newRow("YUKLENME_TS over a period")
        << int(YUKLENME_TS) << int(Qt::DescendingOrder) << month;
    QTest::newRow("ISIM asc (ties, nulls)") << int(ISIM) << int(Qt::AscendingOrder) << none;
    QTest::newRow("ISIM desc") << int(ISIM) << int(Qt::DescendingOrder) << none;
    // By position.
    QTest::newRow("KONTOR asc") << int(KONTOR) << int(Qt::AscendingOrder) << none;
    QTest::newRow("KONTOR desc") << int(KONTOR) << int(Qt::DescendingOrder) << none;
    QTest::newRow("TEL2 asc (half null)") << int(TEL2) << int(Qt::AscendingOrder) << none;
    QTest::newRow("PESIN_ODEME desc, name") << int(PESIN_ODEME) << int(Qt::DescendingOrder) << name;
    QTest::newRow("KWH asc, period") << int(KWH) << int(Qt::AscendingOrder) << month;
    QTest::newRow("ISLEM_ID, period") << int(ISLEM_ID) << int(Qt::AscendingOrder) << month;
    QTest::newRow("ISIM desc, name") << int(ISIM) << int(Qt::DescendingOrder) << name;
}

void TestIslemlerList::pagesAgainstLimitOffset() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(TIslemlerFilter, filter);
    IslemFixture f;
    f.insertRandom(1500, 11);
    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();
    list.setFilter(filter);
    list.setSort(column, Qt::SortOrder(order));
    QStringList statements;
    // Collects every statement the list runs from here on. Below, they show whether pages were
    // read by key.
    list.setStatementObserver([&](const QString& sql, const QVariantList&) { statements << sql; });

    QVariantList values;
    const QString where = plainWhere(filter, &values);
    const QString dir = order == Qt::DescendingOrder ? " DESC" : "";
    // The reference order is the sort column, then ISLEM_ID, both in the same direction, so ties
    // settle as the list's must. For example: KONTOR DESC, ISLEM_ID DESC.
    const QList<qint64> expected =
        f.plainIds(where, values, columns()[column] + dir + ", ISLEM_ID" + dir);
    const qint64 n = expected.size();
    // More than 300 rows, so the reads below reach well past the first pages and every
    // end-relative start is in range.
    QVERIFY(n > 300);
    QCOMPARE(list.count(), n);

    // A reader's path: the start, across page boundaries, random jumps, the
    // end, back from the end, past the end.
    QList<QPair<qint64, int>> asks = {{0, 40},      {100, 60},       {n - 1, 1},
                                      {n - 30, 30}, {n - 200, 75},   {n * 2 / 3, 130},
                                      {n / 2, 10},  {n / 2 - 5, 20}, {1, 1}};
    // Seeded from the column and order, so each data row asks for the same random positions on
    // every run.
    QRandomGenerator rnd(column * 31 + order);
    for (int i = 0; i < 12; ++i)
        asks << qMakePair(qint64(rnd.bounded(int(n))), 1 + rnd.bounded(150));
    // Starting at n is past the end: mid gives an empty list and rows must too. Starting at n - 3
    // asks for 10 and gets 3.
    asks << qMakePair(n, 10) << qMakePair(n - 3, 10);
    for (const auto& [first, count] : asks) {
        // mid clips at the end, so want is the right answer even for reads that run past it.
        const QList<qint64> want = expected.mid(first, count);
        QCOMPARE(idsOf(list.rows(first, count)), want);
        // row(first) is checked only where such a row exists.
        if (!want.isEmpty())
            QCOMPARE(list.row(first)[TIslemCol::ISLEM_ID].toLongLong(), want.first());
    }
    // A fresh list that starts at the end reads backwards.
    TIslemlerList fromEnd(con);
    // This list is never opened and shares con. Its reads start at n - 50 and go down to n - 550,
    // in steps of 50.
    fromEnd.setFilter(filter);
    fromEnd.setSort(column, Qt::SortOrder(order));
    for (qint64 first = n - 50; first > n - 600; first -= 50)
        QCOMPARE(idsOf(fromEnd.rows(first, 50)), expected.mid(first, 50));

    // Pages by position name ISLEM_SIRA in their SQL. If no statement names it, every read went by
    // key.
    const bool byKey = statements.filter("ISLEM_SIRA").isEmpty();
    // Key reads are expected only when sorting by ISLEM_ID, YUKLENME_TS or ISIM, with no name
    // prefix, and with a period only when sorting by YUKLENME_TS.
    const bool keyed = (column == TIslemCol::ISLEM_ID || column == TIslemCol::YUKLENME_TS ||
                        column == TIslemCol::ISIM) &&
                       filter.isimPrefix.isEmpty() &&
                       (!filter.hasPeriod() || column == TIslemCol::YUKLENME_TS);
    QCOMPARE(byKey, keyed);
    if (byKey) {
        // Rows near the end came in the reverse order.
        const QString reverse =
            order == Qt::DescendingOrder ? "ISLEM_ID LIMIT" : "ISLEM_ID DESC LIMIT";
        QVERIFY2(!statements.filter(reverse).isEmpty(), qPrintable(statements.join('\n')));
    }
}

// ---------------------------------------------------------------------------

void TestIslemlerList::longPeriodInNumberOrder_data() {
    QTest::addColumn<bool>("numberedInTime");
    QTest::addColumn<bool>("walksKey");
    QTest::newRow("numbered in time order: the key walked") << true << true;
    QTest::newRow("numbers out of time order: row numbers written") << false << false;
}

void TestIslemlerList::longPeriodInNumberOrder() {
    QFETCH(bool, numberedInTime);
    QFETCH(bool, walksKey);
    IslemFixture f;
    // 50,000 rows ten minutes apart; out of order, the times are shuffled.
    const QString time =
        f.onServer() ? "to_char(to_timestamp(1700000000 + %1 * 600) AT TIME ZONE 'UTC', "
                       "'YYYY-MM-DD\"T\"HH24:MI:SS.000')"
                     : "strftime('%Y-%m-%dT%H:%M:%S.000', 1700000000 + %1 * 600, 'unixepoch')";
    // A recursive CTE inserts 50000 rows in one statement. %1 is x, for times in number order, or
    // (x * 7919) % 50000, which puts the times in another order than the numbers.
    exec(f.raw(), QString("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                          "x < 50000) INSERT INTO ISLEMLER (ISIM, KONTOR, YUKLENME_TS) SELECT 'A', "
                          "x % 5, " +
                          time + " FROM c")
                      .arg(numberedInTime ? "x" : "(x * 7919) % 50000"));
    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();
    QStringList statements;
    list.setStatementObserver([&](const QString& sql, const QVariantList&) { statements << sql; });
    // Nearly half the rows: out of time order they spread over all numbers.
    const TIslemlerFilter period{QDate(2024, 1, 1), QDate(2024, 6, 5), ""};
    list.setFilter(period);
    QVariantList values;
    const QList<qint64> expected = f.plainIds(plainWhere(period, &values), values, "ISLEM_ID");
    const qint64 n = expected.size();
    // More than 20000 rows fall in the period, so the reads below cross many chunks.
    QVERIFY(n > 20000);
    QCOMPARE(list.count(), n);
    for (const auto& [first, count] : QList<QPair<qint64, int>>{
             {0, 50}, {n - 10, 10}, {n / 2, 130}, {n - 300, 100}, {1000, 1}, {n / 3, 20}})
        QCOMPARE(idsOf(list.rows(first, count)), expected.mid(first, count));
    // Checked on the file only: the keyed walk shows +YUKLENME_TS in its SQL. In SQLite, a unary +
    // on a column keeps an index on that column from being used for the term.
    if (!f.onServer()) QCOMPARE(!statements.filter("+YUKLENME_TS").isEmpty(), walksKey);
    // Row numbers are written, and ISLEM_SIRA appears, exactly when the key is not walked.
    QCOMPARE(statements.filter("ISLEM_SIRA").isEmpty(), walksKey);
    QCOMPARE(list.sums().count, n);
    if (f.onServer()) return;  // the cost below is counted in the file's steps

    // Read in small chunks, the period costs about what one reading costs:
    // each chunk starts where the last one ended, not at the period's start.
    const auto walkSteps = [&](int chunk) {
        qint64 walked = 0;
        const qint64 steps = sqliteSteps(con.database(), [&] {
            TIslemlerWalk w;
            w.chunk = chunk;
            // Returning true keeps the walk going.
            w.row = [&](const TIslemRecord&) { return ++walked, true; };
            list.walk(w);
        });
        return walked == n ? steps : -1;
    };
    // A chunk of 1000000 reads everything at once; a chunk of 100 needs over 200 chunks for more
    // than 20000 rows. Staying under twice the single read shows that chunks resume.
    const qint64 whole = walkSteps(1000000), chunked = walkSteps(100);
    QVERIFY(whole > 0);
    QVERIFY2(chunked > 0 && chunked < 2 * whole,
             qPrintable(QString("%1 against %2").arg(chunked).arg(whole)));
}

void TestIslemlerList::groupsAgainstPlainSql_data() {
    QTest::addColumn<QList<int>>("groupColumns");
    QTest::addColumn<QStringList>("plainKeys");  // the same grouping in plain SQL
    QTest::addColumn<TIslemlerFilter>("filter");
    using namespace TIslemCol;
    QTest::newRow("ISIM") << QList<int>{ISIM} << QStringList{"ISIM"} << TIslemlerFilter{};
    QTest::newRow("ISIM, name filter")
        << QList<int>{ISIM} << QStringList{"ISIM"} << TIslemlerFilter{{}, {}, "ı"};
    QTest::newRow("day") << QList<int>{YUKLENME_TS} << QStringList{"substr(YUKLENME_TS, 1, 10)"}
                         << TIslemlerFilter{QDate(2024, 2, 1), QDate(2024, 2, 20), ""};
    // A null PESIN_ODEME falls in the 0 group, together with false.
    QTest::newRow("payment (null is card)")
        << QList<int>{PESIN_ODEME} << QStringList{"CASE WHEN PESIN_ODEME = 1 THEN 1 ELSE 0 END"}
        << TIslemlerFilter{};
    // Two levels: APARTMAN, then KAT within each APARTMAN.
    QTest::newRow("APARTMAN, KAT")
        << QList<int>{APARTMAN, KAT} << QStringList{"APARTMAN", "KAT"} << TIslemlerFilter{};
}

void TestIslemlerList::groupsAgainstPlainSql() {
    QFETCH(QList<int>, groupColumns);
    QFETCH(QStringList, plainKeys);
    QFETCH(TIslemlerFilter, filter);
    IslemFixture f;
    f.insertRandom(900, 5);
    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();
    list.setFilter(filter);
    // Group rows are compared below in this sort.
    list.setSort(TIslemCol::KONTOR, Qt::DescendingOrder);
    list.setGroupColumns(groupColumns);
    QVariantList values;
    const QString where = plainWhere(filter, &values);

    // Every group of every level, depth first, against GROUP BY in plain SQL.
    std::function<void(const QVariantList&, const QStringList&)> check =
        [&](const QVariantList& keys, const QStringList& plainConds) {
            const int level = int(keys.size());
            QStringList conds = plainConds;
            if (!where.isEmpty()) conds.prepend(where);
            QVariantList condValues = values;
            // Bind order: the filter's values first, then one value per key on the path. This
            // matches conds, which has where in front.
            for (int l = 0; l < level; ++l) condValues << plainValue(keys[l]);
            const QString whereAll = conds.isEmpty() ? QString() : " WHERE " + conds.join(" AND ");
            const QList<QStringList> plain = f.plainRows(
                QString("SELECT %1, count(*), COALESCE(sum(KONTOR), 0), COALESCE(sum(RKONTOR), "
                        "0), COALESCE(sum(TKONTOR), 0) FROM ISLEMLER%2 GROUP BY 1 ORDER BY 1%3")
                    .arg(plainKeys[level], whereAll, f.onServer() ? " NULLS FIRST" : ""),
                condValues);
            const QList<TIslemGroup> groups = list.groups(keys);
            QCOMPARE(groups.size(), plain.size());
            for (int g = 0; g < groups.size(); ++g) {
                const TIslemGroup& group = groups[g];
                // The key as the plain query prints it: null as <null>, a date as ISO text, a bool
                // as 0 or 1.
                QString key = group.key.isNull() ? "<null>"
                              : group.key.typeId() == QMetaType::QDate
                                  ? group.key.toDate().toString(Qt::ISODate)
                              : group.key.typeId() == QMetaType::Bool
                                  ? QString::number(group.key.toBool())
                                  : group.key.toString();
                QCOMPARE(
                    QStringList(
                        {key, QString::number(group.sums.count), QString::number(group.sums.kontor),
                         QString::number(group.sums.rkontor), QString::number(group.sums.tkontor)}),
                    plain[g]);
                QVariantList path = keys;
                path << group.key;
                // IS on SQLite and IS NOT DISTINCT FROM on the server both treat null as equal to
                // null, so a null group finds its own rows.
                const QStringList nextConds =
                    plainConds + QStringList{plainKeys[level] +
                                             (f.onServer() ? " IS NOT DISTINCT FROM ?" : " IS ?")};
                // Goes down a level until the last group column.
                if (level + 1 < groupColumns.size()) {
                    check(path, nextConds);
                    continue;
                }
                // The group's rows in the list's sort, paged.
                QVariantList rowValues = condValues;
                // rowValues holds the filter values, then the path keys, then this group's key, in
                // the order of allConds.
                rowValues << plainValue(group.key);
                QStringList allConds = nextConds;
                if (!where.isEmpty()) allConds.prepend(where);
                const QList<qint64> ids =
                    f.plainIds(allConds.join(" AND "), rowValues, "KONTOR DESC, ISLEM_ID DESC");
                QCOMPARE(list.groupCount(path), qint64(ids.size()));
                // Two pages: the group's start, and one from 3 asking up to 200 rows, which passes
                // the end of most groups.
                QCOMPARE(idsOf(list.groupRows(path, 0, 5)), ids.mid(0, 5));
                QCOMPARE(idsOf(list.groupRows(path, 3, 200)), ids.mid(3, 200));
            }
        };
    check({}, {});
}

// ---------------------------------------------------------------------------

void TestIslemlerList::walk_data() {
    QTest::addColumn<QList<int>>("groupColumns");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<TIslemlerFilter>("filter");
    QTest::addColumn<int>("chunk");
    using namespace TIslemCol;
    QTest::newRow("flat, by key") << QList<int>{} << int(ISIM) << TIslemlerFilter{} << 7;
    QTest::newRow("flat, a month by position")
        << QList<int>{} << int(ISLEM_ID)
        << TIslemlerFilter{QDate(2024, 2, 1), QDate(2024, 3, 1), ""} << 50;
    QTest::newRow("grouped by name and payment")
        << QList<int>{ISIM, PESIN_ODEME} << int(KONTOR) << TIslemlerFilter{{}, {}, "a"} << 9;
}

void TestIslemlerList::walk() {
    QFETCH(QList<int>, groupColumns);
    QFETCH(int, sortColumn);
    QFETCH(TIslemlerFilter, filter);
    QFETCH(int, chunk);
    IslemFixture f;
    f.insertRandom(700, 3);
    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();
    list.setFilter(filter);
    list.setSort(sortColumn, Qt::DescendingOrder);
    list.setGroupColumns(groupColumns);
    // The most rows one statement was asked for.
    qint64 largestRead = 0;
    // Tracks the largest row count one statement asked for. For LIMIT ? OFFSET ? that is the
    // second-to-last value. For a s.POS range it is the last value minus the one before.
    list.setStatementObserver([&](const QString& sql, const QVariantList& v) {
        if (sql.endsWith("LIMIT ? OFFSET ?"))
            largestRead = qMax(largestRead, v[v.size() - 2].toLongLong());
        if (sql.contains("s.POS < ?"))
            largestRead = qMax(largestRead, v.last().toLongLong() - v[v.size() - 2].toLongLong());
    });

    // Expected: the plain order, group keys first.
    QVariantList values;
    const QString where = plainWhere(filter, &values);
    QStringList order;
    // The expected order: the group columns, with a null PESIN_ODEME as 0, then the sort column
    // descending, then ISLEM_ID descending.
    for (int c : groupColumns)
        order << (c == TIslemCol::PESIN_ODEME ? QString("COALESCE(PESIN_ODEME, 0)") : columns()[c]);
    order << columns()[sortColumn] + " DESC"
          << "ISLEM_ID DESC";
    const QList<qint64> expected = f.plainIds(where, values, order.join(", "));

    QList<qint64> walked;
    QStringList events;
    TIslemSums total;
    TIslemlerWalk w;
    w.chunk = chunk;
    w.row = [&](const TIslemRecord& r) {
        walked << r[TIslemCol::ISLEM_ID].toLongLong();
        return true;
    };
    w.groupBegin = [&](int level, const QVariantList& keys) {
        events << QString("begin %1 %2").arg(level).arg(keys.last().toString());
    };
    // Totals are summed over level-0 ends only; inner groups are already counted in their parents.
    w.groupEnd = [&](int level, const TIslemGroup& g) {
        events << QString("end %1 %2 %3").arg(level).arg(g.key.toString()).arg(g.sums.count);
        if (level == 0) {
            total.count += g.sums.count;
            total.kontor += g.sums.kontor;
        }
    };
    // walk returns true when it reached the end.
    QVERIFY(list.walk(w));
    QCOMPARE(walked, expected);
    // No statement asked for more than chunk rows, and at least one asked for exactly chunk.
    QCOMPARE(largestRead, qint64(chunk));

    if (!groupColumns.isEmpty()) {
        // Group ends carry the counts and sums of groups().
        QCOMPARE(total.count, list.sums().count);
        QCOMPARE(total.kontor, list.sums().kontor);
        QStringList expectedEvents;
        // The expected events cover two levels, which is all the grouped data row uses.
        for (const TIslemGroup& g : list.groups()) {
            expectedEvents << QString("begin 0 %1").arg(g.key.toString());
            for (const TIslemGroup& h : list.groups({g.key}))
                expectedEvents << QString("begin 1 %1").arg(h.key.toString())
                               << QString("end 1 %1 %2").arg(h.key.toString()).arg(h.sums.count);
            expectedEvents << QString("end 0 %1 %2").arg(g.key.toString()).arg(g.sums.count);
        }
        QCOMPARE(events, expectedEvents);
    }

    // The callback stops it.
    int seen = 0;
    // Returns false on the 10th row, so the walk stops there and reports false.
    w.row = [&](const TIslemRecord&) { return ++seen < 10; };
    QVERIFY(!list.walk(w));
    QCOMPARE(seen, 10);
}

// ---------------------------------------------------------------------------

void TestIslemlerList::queryPlansUseIndexes_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("index");  // searched or walked by some statement
    QTest::addColumn<QString>("range");  // a step searches this range
    QTest::newRow("name filter") << "name"
                                 << "ISLEMLER_ISIM_ARAMA"
                                 << "(ISIM_ARAMA>? AND ISIM_ARAMA<?)";
    QTest::newRow("date filter") << "date"
                                 << "ISLEMLER_TARIH_TOPLAM"
                                 << "(YUKLENME_TS>? AND YUKLENME_TS<?)";
    QTest::newRow("date filter, by date") << "date by date"
                                          << "ISLEMLER_TARIH_TOPLAM"
                                          << "(YUKLENME_TS>? AND YUKLENME_TS<?)";
    // The default order walks the INTEGER PRIMARY KEY onward from a rowid.
    QTest::newRow("default order") << "default"
                                   << "INTEGER PRIMARY KEY"
                                   << "(rowid>?)";
    QTest::newRow("by name") << "by name"
                             << "ISLEMLER_ISIM_TOPLAM"
                             << "(ISIM>?)";
    QTest::newRow("groups by name") << "group name"
                                    << "ISLEMLER_ISIM_TOPLAM"
                                    << "(ISIM=?)";
}

void TestIslemlerList::queryPlansUseIndexes() {
    ORVEXA_FILE_CASE();
    QFETCH(QString, what);
    QFETCH(QString, index);
    QFETCH(QString, range);
    IslemFixture f;
    f.insertRandom(400, 1);
    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();
    QList<QPair<QString, QVariantList>> statements;
    list.setStatementObserver([&](const QString& sql, const QVariantList& values) {
        statements << qMakePair(sql, values);
    });
    if (what == "name") list.setFilter({{}, {}, "ça"});
    if (what.startsWith("date")) list.setFilter({QDate(2024, 2, 1), QDate(2024, 3, 1), ""});
    if (what.endsWith("by date")) list.setSort(TIslemCol::YUKLENME_TS, Qt::DescendingOrder);
    if (what == "by name") list.setSort(TIslemCol::ISIM);
    if (what == "group name") {
        list.setGroupColumns({TIslemCol::ISIM});
        list.groups();
        // The rows of one name group, Ali Şahin.
        list.groupRows({"Ali Şahin"}, 0, 10);
    } else {
        list.sums();
        list.rows(0, 10);
        // Pages at the start, the middle and the end. Each statement is recorded with its bound
        // values.
        list.rows(list.count() / 2, 10);
        list.rows(list.count() - 10, 10);
    }
    QStringList all;
    for (const auto& [sql, values] : statements) {
        // Each recorded statement is planned with its own values.
        const QStringList steps = plan(con.database(), sql, values);
        const QString text = sql + "\n  " + steps.join("\n  ");
        all << text;
        // Pages by key come in index order, never sorted afresh.
        if (!sql.contains("row_number"))
            QVERIFY2(steps.filter("TEMP B-TREE FOR ORDER BY").isEmpty(), qPrintable(text));
        for (const QString& step : steps) {
            // Only steps on ISLEMLER itself are judged; steps naming other tables are passed over.
            // The \b keeps an index name starting with ISLEMLER_ from counting on its own.
            if (!step.contains(QRegularExpression("\\bISLEMLER\\b"))) continue;
            // The table in ISLEM_ID order is the primary key walked: only for
            // the default order's pages from the start.
            if (step == "SCAN ISLEMLER")
                QVERIFY2(what == "default" && !sql.contains("WHERE") &&
                             sql.contains("ORDER BY ISLEM_ID"),
                         qPrintable(text));
            else
                QVERIFY2(
                    step.startsWith("SEARCH ISLEMLER USING ") ||
                        step.startsWith("SCAN ISLEMLER USING COVERING INDEX ") ||
                        (step.startsWith("SCAN ISLEMLER USING INDEX ") && sql.contains("LIMIT")),
                    qPrintable(text));
        }
    }
    // The filter or the order is an index range.
    QVERIFY2(all.join('\n').contains(index + " " + range), qPrintable(all.join("\n\n")));
}

// ---------------------------------------------------------------------------

void TestIslemlerList::reopenedConnection() {
    IslemFixture f;
    f.insertRandom(300, 9);
    TDbConnection con("list", f.site());
    TIslemlerList list(con);
    list.open();
    list.setSort(TIslemCol::KONTOR);  // a temporary row set
    const QList<qint64> before = idsOf(list.rows(100, 20));
    con.close();  // the temporary table goes with the connection
    // After the connection closes, the same page comes back.
    QCOMPARE(idsOf(list.rows(100, 20)), before);
    // After refresh() too, the same page comes back.
    list.refresh();
    QCOMPARE(idsOf(list.rows(100, 20)), before);
}

// ---------------------------------------------------------------------------

void TestIslemlerList::migration3FromVersion2() {
    ORVEXA_FILE_CASE();
    // A version-2 file as the program of that version left it, with rows in
    // every table.
    IslemFixture f(2);
    QSqlDatabase db = f.raw();
    exec(db,
         "INSERT INTO ABONE (ISIM, ADRES, SAYAC_NO, BAKIYE, CARPAN) VALUES ('Ayşe Yılmaz', "
         "'Gül Sok.\nAnkara', '10482731', 12.5, 2)");
    exec(db, "INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES ('Demo', ?, 0)",
         {HashPassword("demo")});
    // The version-2 file's own stored insert, named spIslemEkle, so rows go in as that version
    // wrote them.
    const QString islemEkle =
        f.rawValue("SELECT SQL FROM ORVEXA_QUERIES WHERE NAME = 'spIslemEkle'").toString();
    const QStringList names = {"ÇAĞLAR IŞIK", "İsmail", "ıhlamur", "Ömer Öz", "", "Zeynep"};
    for (int i = 0; i < names.size(); ++i) {
        IslemRow r = SampleIslem(i);
        r.ISIM = names[i];
        exec(db, islemEkle, r.spIslemEkleParameters());
    }
    // A seventh row with a null ISIM.
    exec(db, "INSERT INTO ISLEMLER (ISIM) VALUES (NULL)");
    exec(db,
         "INSERT INTO ISLEM_BEKLEYEN (TUR, OLUSTURMA_TS, ONCEKI_KONTOR, SONRAKI_KONTOR, CARPAN, "
         "BAKIYE, ISIM) VALUES ('YUKLEME', '2024-03-01T10:00:00.000', 1, 2, 1, 0, 'Şule')");
    QCOMPARE(f.rawValue("PRAGMA user_version").toInt(), 2);
    // Every row of every table as text. ISLEMLER is read through IslemlerColumns, so the same
    // SELECT works on the file before and after migration.
    auto everyRow = [&] {
        QStringList out;
        for (const char* t : {"ABONE", "KULLANICILAR", "ORVEXA_QUERIES", "ISLEM_BEKLEYEN"})
            for (const QStringList& r :
                 f.plainRows(QString("SELECT * FROM %1 ORDER BY rowid").arg(t)))
                out << QString(t) + ": " + r.join('|');
        for (const QStringList& r : f.plainRows("SELECT ISLEM_ID, " + IslemlerColumns().join(", ") +
                                                " FROM ISLEMLER ORDER BY ISLEM_ID"))
            out << "ISLEMLER: " + r.join('|');
        return out;
    };
    const QStringList before = everyRow();
    // One ABONE row, two KULLANICILAR rows (Demo and the one the file already had), three stored
    // queries, one pending entry, and seven operations: six named and one null.
    QCOMPARE(before.size(), 1 + 2 + 3 + 1 + 7);

    // The steps up to version 3, as the program takes them.
    {
        QSqlDatabase db = f.raw();
        // Applies the first two migration steps the way the program does. user_version becomes 3
        // and no listed row changes.
        MigrateDatabase(db, f.path(), Migrations().first(2));
    }
    QCOMPARE(f.rawValue("PRAGMA user_version").toInt(), 3);
    QCOMPARE(everyRow(), before);
    // Every row has its folded name: '' without a name.
    for (const QStringList& r : f.plainRows("SELECT ISIM, ISIM_ARAMA FROM ISLEMLER"))
        QCOMPARE(r[1], r[0] == "<null>" ? QString() : TestFold(r[0]));
    QCOMPARE(f.rawValue("SELECT count(*) FROM ISLEMLER WHERE ISIM_ARAMA IS NULL").toInt(), 0);
    // Exactly three named indexes on ISLEMLER. The sql IS NOT NULL condition leaves out SQLite's
    // automatic indexes.
    QCOMPARE(
        f.rawValue("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE "
                   "type = 'index' AND tbl_name = 'ISLEMLER' AND sql IS NOT NULL ORDER BY name)")
            .toString(),
        QString("ISLEMLER_ISIM_ARAMA,ISLEMLER_ISIM_TOPLAM,ISLEMLER_TARIH_TOPLAM"));

    // The stock shell checks, copies and writes the migrated file.
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty()) QSKIP("the sqlite3 program is not installed (Debian package sqlite3)");
    // Closes the raw connection, so the shell works on the file alone.
    f.raw().close();
    // Runs one statement through the shell and returns its standard output and error together,
    // trimmed, so any error shows in the compared text. Waits up to 60 seconds.
    auto run = [&](const QString& file, const QString& sql) {
        QProcess p;
        p.start(shell, {file, sql});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };
    QCOMPARE(run(f.path(), "PRAGMA integrity_check"), QString("ok"));
    const QString copy = f.folder() + "/copy.mdb";
    // VACUUM INTO writes a copy; no output means it worked.
    QCOMPARE(run(f.path(), QString("VACUUM INTO '%1'").arg(copy)), QString());
    // All 7 rows kept their folded names in the copy.
    QCOMPARE(run(copy, "SELECT count(*) FROM ISLEMLER WHERE ISIM_ARAMA IS NOT NULL"), QString("7"));
    // A row the program never saw, inserted by the shell without ISIM_ARAMA.
    QCOMPARE(run(f.path(), "INSERT INTO ISLEMLER (ISIM, KONTOR) VALUES ('Işıl Güneş', 5)"),
             QString());
    QCOMPARE(run(f.path(), "PRAGMA integrity_check"), QString("ok"));
    // The program gives the shell's row its folded name when it opens the list.
    TDbConnection con("migrate", f.path());
    TIslemlerList list(con);
    list.open();
    list.setFilter({{}, {}, "IŞIL"});
    // IŞIL finds Işıl Güneş, the shell's row with KONTOR 5, once open() has given it a folded
    // name.
    QCOMPARE(list.count(), qint64(1));
    QCOMPARE(list.rows(0, 1)[0][TIslemCol::KONTOR].toInt(), 5);
}

// ---------------------------------------------------------------------------

void TestIslemlerList::newRowsGetFoldedName_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("isim");
    QTest::addColumn<QString>("folded");
    // Each case runs for both ways a row is written.
    for (const char* how : {"AppendIslem", "CompletePending"}) {
        QTest::addRow("%s, Turkish capitals", how) << how << "ÇAĞLAR IŞIK"
                                                   << "çağlar işik";
        QTest::addRow("%s, dotted İ", how) << how << "İsmail İnce"
                                           << "ismail ince";
        // No name folds to empty text.
        QTest::addRow("%s, no name", how) << how << ""
                                          << "";
    }
}

void TestIslemlerList::newRowsGetFoldedName() {
    QFETCH(QString, how);
    QFETCH(QString, isim);
    QFETCH(QString, folded);
    DbFixture f;
    TDM dm(nullptr, f.site());
    IslemRow r = SampleIslem();
    dm.AppendIslem(r);  // another row before, so that the right one is set
    r.ISIM = isim;
    int id = 0;
    if (how == "AppendIslem") {
        dm.AppendIslem(r);
        // AppendIslem returns nothing, so the number is read back as the highest. CompletePending
        // returns the new row's number.
        id = dm.FindIslemlerMaxId();
    } else {
        TPendingIslem p;
        p.row = r;
        id = dm.CompletePending(dm.BeginPending(p), r);
    }
    // The second row, after the one written first.
    QCOMPARE(id, 2);
    QCOMPARE(f.rawValue("SELECT ISIM_ARAMA FROM ISLEMLER WHERE ISLEM_ID = 2").toString(), folded);
    QCOMPARE(f.rawValue("SELECT ISIM_ARAMA FROM ISLEMLER WHERE ISLEM_ID = 1").toString(),
             TestFold(SampleIslem().ISIM));
    // No row is left without a folded name.
    QCOMPARE(f.rawValue("SELECT count(*) FROM ISLEMLER WHERE ISIM_ARAMA IS NULL").toInt(), 0);

    // A row the database refuses leaves no row and no half-written name.
    r.FATURA_NO = "1234567";
    // AppendIslem throws DatabaseError, and the count stays at 2.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.AppendIslem(r));
    QCOMPARE(f.rawValue("SELECT count(*) FROM ISLEMLER").toInt(), 2);
}

QTEST_GUILESS_MAIN(TestIslemlerList)
#include "tst_islemlerlist.moc"
