// The operations window's item model: texts, table and tree, lazy reading,
// with Qt's model tester attached.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "islemfixture.h"
#include "islemlermodel.h"

namespace {

struct ModelFixture {
    IslemFixture f;
    TDbConnection con{"model", f.site()};
    TIslemlerList list{con};
    // Defaults to 300 random rows, with 21 passed to insertRandom as the second argument; the list
    // is opened only after the rows are in. Members are initialised in declaration order, so the
    // connection is built after the fixture it reads its site from, and the list after the
    // connection it wraps.
    ModelFixture(int rows = 300) {
        f.insertRandom(rows, 21);
        list.open();
    }
};

// Reads the ISLEM_ID cell in EditRole as a 64-bit id, so the raw value is compared rather than
// display text; the parent argument lets the same helper read child rows under a group.
qint64 idAt(const QAbstractItemModel& m, int row, const QModelIndex& parent = {}) {
    return m.data(m.index(row, TIslemCol::ISLEM_ID, parent), Qt::EditRole).toLongLong();
}

}  // namespace

class TestIslemlerModel : public QObject {
    Q_OBJECT
  private slots:
    void displayText_data();
    void displayText();
    void table();
    void readsOnlyWhatIsShown();
    void tree_data();
    void tree();
};

// Each row gives a column, a raw value and the exact display text expected. KWH pads to three
// integer digits with one decimal: 57.5 gives "057.5 kWh", 1234.56 rounds to "1234.6" without
// being cut to three digits, and -5.5 puts the sign before the padding.
void TestIslemlerModel::displayText_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    using namespace TIslemCol;
    QTest::newRow("KWH") << int(KWH) << QVariant(57.5) << "057.5 kWh";
    QTest::newRow("KWH zero") << int(KWH) << QVariant(0.0) << "000.0 kWh";
    QTest::newRow("KWH rounded, wide") << int(KWH) << QVariant(1234.56) << "1234.6 kWh";
    QTest::newRow("KWH negative") << int(KWH) << QVariant(-5.5) << "-005.5 kWh";
    QTest::newRow("cash") << int(PESIN_ODEME) << QVariant(true) << "Peşin";
    QTest::newRow("card") << int(PESIN_ODEME) << QVariant(false) << "Kredi Kartı";
    // A null payment value renders like false, not as an empty cell.
    QTest::newRow("payment unknown") << int(PESIN_ODEME) << QVariant() << "Kredi Kartı";
    QTest::newRow("time") << int(YUKLENME_TS)
                          << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)))
                          << "29.02.2024 23:59:58";
    // A plain QDate in the timestamp column renders date only, which is how a day group key is
    // expected to look.
    QTest::newRow("day of a group")
        << int(YUKLENME_TS) << QVariant(QDate(2024, 3, 1)) << "01.03.2024";
    // These numeric columns use the shortest form, so 3.0 shows as "3" and no zeros are added.
    QTest::newRow("T0 with a point") << int(T0) << QVariant(2.61) << "2.61";
    QTest::newRow("T4 whole") << int(T4) << QVariant(3.0) << "3";
    QTest::newRow("BAKIYE") << int(BAKIYE) << QVariant(12.5) << "12.5";
    QTest::newRow("multi-tariff") << int(COKLU_TARIFE) << QVariant(true) << "Evet";
    QTest::newRow("single tariff") << int(COKLU_TARIFE) << QVariant(false) << "Hayır";
    QTest::newRow("address: first line")
        << int(ADRES) << QVariant("Çınar Sok. 4\nİzmir") << "Çınar Sok. 4";
    // Only the first address line is shown, and a CR before the LF is dropped as well.
    QTest::newRow("address: CR LF") << int(ADRES) << QVariant("A Blok\r\nAnkara") << "A Blok";
    QTest::newRow("KONTOR") << int(KONTOR) << QVariant(150) << "150";
    // A null string value must give an empty text rather than fail.
    QTest::newRow("null name") << int(ISIM) << QVariant(QMetaType::fromType<QString>()) << "";
}

void TestIslemlerModel::displayText() {
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(TIslemlerModel::displayText(column, value), text);
}

// The attached model tester checks the model's consistency on every change for the whole test and
// reports through QtTest. In table mode there are 300 rows, 31 columns and no children.
void TestIslemlerModel::table() {
    ModelFixture fx;
    TIslemlerModel model(fx.list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.columnCount(), 31);
    QVERIFY(!model.hasChildren(model.index(0, 0)));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("ISLEM_ID"));
    QCOMPARE(model.headerData(30, Qt::Horizontal).toString(), QString("CARPAN"));
    // setHeaderData must succeed, replace the header text and emit headerDataChanged exactly once.
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    QVERIFY(model.setHeaderData(TIslemCol::KWH, Qt::Horizontal, "Enerji"));
    QCOMPARE(model.headerData(TIslemCol::KWH, Qt::Horizontal).toString(), QString("Enerji"));
    QCOMPARE(headers.count(), 1);

    // Cells against the stored row.
    const QList<QStringList> plain = fx.f.plainRows(
        "SELECT ISLEM_ID, ADRES, KWH, PESIN_ODEME, KONTOR FROM ISLEMLER ORDER BY ISLEM_ID");
    // Rows 127 and 128 lie on either side of a 128-row boundary. For KONTOR, plainRows writes NULL
    // as "<null>", while the model's EditRole gives an empty string.
    for (int r : {0, 1, 127, 128, 250, 299}) {
        QCOMPARE(QString::number(idAt(model, r)), plain[r][0]);
        const QModelIndex adres = model.index(r, TIslemCol::ADRES);
        QCOMPARE(model.data(adres, Qt::ToolTipRole).toString(), plain[r][1]);
        QCOMPARE(model.data(adres).toString(), plain[r][1].section('\n', 0, 0));
        QCOMPARE(model.data(model.index(r, TIslemCol::KWH)).toString(),
                 TIslemlerModel::displayText(TIslemCol::KWH, plain[r][2].toDouble()));
        QCOMPARE(model.data(model.index(r, TIslemCol::PESIN_ODEME)).toString(),
                 plain[r][3] == "1" ? QString("Peşin") : QString("Kredi Kartı"));
        QCOMPARE(model.data(model.index(r, TIslemCol::KONTOR), Qt::EditRole).toString(),
                 plain[r][4] == "<null>" ? QString() : plain[r][4]);
    }

    // Sorting: by KONTOR, ties by ISLEM_ID, both ways.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Each sort resets the model, hence two resets for two orders. Ties on KONTOR are broken by
    // ISLEM_ID in the same direction, so the expected ids come from the matching ORDER BY.
    for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        model.sort(TIslemCol::KONTOR, order);
        const QString dir = order == Qt::DescendingOrder ? " DESC" : "";
        const QList<qint64> ids = fx.f.plainIds("", {}, "KONTOR" + dir + ", ISLEM_ID" + dir);
        for (int r : {0, 100, 200, 299}) QCOMPARE(idAt(model, r), ids[r]);
    }
    QCOMPARE(resets.count(), 2);

    // A filter: the rows and the footer follow.
    model.setFilter({{}, {}, "ış"});
    QCOMPARE(qint64(model.rowCount()), model.sums().count);
    QVERIFY(model.rowCount() > 0 && model.rowCount() < 300);
    for (int r = 0; r < model.rowCount(); ++r)
        QVERIFY(TestFold(model.data(model.index(r, TIslemCol::ISIM)).toString()).startsWith("iş"));
}

// Uses 2000 rows. The observer adds up the rows each statement asks for. For a statement ending in
// "LIMIT ? OFFSET ?", the second-to-last bound value is the limit. For a "s.POS < ?" range, the
// width is the last bound value minus the one before it, so bounds 128 and 256 count 128.
void TestIslemlerModel::readsOnlyWhatIsShown() {
    ModelFixture fx(2000);
    qint64 rowsAsked = 0;
    fx.list.setStatementObserver([&](const QString& sql, const QVariantList& v) {
        if (sql.endsWith("LIMIT ? OFFSET ?")) rowsAsked += v[v.size() - 2].toLongLong();
        if (sql.contains("s.POS < ?"))
            rowsAsked += v.last().toLongLong() - v[v.size() - 2].toLongLong();
    });
    TIslemlerModel model(fx.list);
    // Three 30-row windows are read: the start, the end and the middle. With pages aligned to 128,
    // rows 1000–1029 span the pages at 896 and 1024, and each of the other two windows fits in one
    // page, giving 512 rows within the 640 allowed.
    for (int r = 0; r < 30; ++r) model.data(model.index(r, 1));
    for (int r = 1970; r < 2000; ++r) model.data(model.index(r, 1));
    for (int r = 1000; r < 1030; ++r) model.data(model.index(r, 1));
    // Three views' worth of rows, each within one or two pages of 128.
    QVERIFY2(rowsAsked <= 5 * 128, qPrintable(QString::number(rowsAsked)));
    model.sort(TIslemCol::KWH);
    // The counter is cleared after sorting, so only reading rows 500–529 is measured, and at most
    // two pages may be fetched.
    rowsAsked = 0;
    for (int r = 500; r < 530; ++r) model.data(model.index(r, 1));
    QVERIFY2(rowsAsked <= 2 * 128, qPrintable(QString::number(rowsAsked)));
}

// Covers a single level, two nested levels, and a timestamp column whose groups are days.
void TestIslemlerModel::tree_data() {
    QTest::addColumn<QList<int>>("groupColumns");
    QTest::newRow("by name") << QList<int>{TIslemCol::ISIM};
    QTest::newRow("by block, then payment")
        << QList<int>{TIslemCol::APARTMAN, TIslemCol::PESIN_ODEME};
    QTest::newRow("by day") << QList<int>{TIslemCol::YUKLENME_TS};
}

void TestIslemlerModel::tree() {
    QFETCH(QList<int>, groupColumns);
    ModelFixture fx;
    TIslemlerModel model(fx.list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Sorting is set before grouping, and groupColumns must return the exact list that was set.
    model.sort(TIslemCol::KONTOR, Qt::DescendingOrder);
    model.setGroupColumns(groupColumns);
    QCOMPARE(model.groupColumns(), groupColumns);

    // Every group of every level against the list, the rows of the last
    // level's groups as children.
    qint64 rowsSeen = 0;
    // A std::function is used so the lambda can call itself. keys is the path of group keys from
    // the root, and fx.list.groups(keys) supplies the expected groups at that depth.
    std::function<void(const QModelIndex&, const QVariantList&)> check =
        [&](const QModelIndex& parent, const QVariantList& keys) {
            const QList<TIslemGroup> groups = fx.list.groups(keys);
            QCOMPARE(model.rowCount(parent), int(groups.size()));
            for (int g = 0; g < groups.size(); ++g) {
                const QModelIndex group = model.index(g, 0, parent);
                QCOMPARE(model.parent(group), parent);
                QVERIFY(model.data(group, TIslemlerModel::IsGroupRole).toBool());
                QCOMPARE(model.data(group, TIslemlerModel::GroupKeyRole), groups[g].key);
                QCOMPARE(model.data(group, TIslemlerModel::GroupLevelRole).toInt(),
                         int(keys.size()));
                // A group's text is its key shown by displayText for that level's column, followed
                // by its row count. For example, day 2024-03-01 with 12 rows gives "01.03.2024
                // (12)". Its KONTOR cell shows the group's sum.
                QCOMPARE(
                    model.data(group).toString(),
                    QString("%1 (%2)")
                        .arg(TIslemlerModel::displayText(groupColumns[keys.size()], groups[g].key))
                        .arg(groups[g].sums.count));
                QCOMPARE(model.data(model.index(g, TIslemCol::KONTOR, parent)).toString(),
                         QString::number(groups[g].sums.kontor));
                QVERIFY(model.hasChildren(group));
                const QVariantList path = keys + QVariantList{groups[g].key};
                // Groups above the last level hold subgroups, so the check recurses. Only
                // last-level groups hold rows as children.
                if (path.size() < groupColumns.size()) {
                    check(group, path);
                    continue;
                }
                QCOMPARE(model.rowCount(group), int(groups[g].sums.count));
                // Reads up to 1000 rows from offset 0, which is more than the 300 rows in the
                // table.
                const QList<TIslemRecord> rows = fx.list.groupRows(path, 0, 1000);
                for (int r = 0; r < rows.size(); ++r) {
                    const QModelIndex child = model.index(r, TIslemCol::ISLEM_ID, group);
                    QCOMPARE(model.parent(child), group);
                    QVERIFY(!model.hasChildren(child));
                    QCOMPARE(model.data(child, Qt::EditRole), rows[r][TIslemCol::ISLEM_ID]);
                    QCOMPARE(model.data(model.index(r, TIslemCol::ISIM, group)).toString(),
                             rows[r][TIslemCol::ISIM].toString());
                }
                rowsSeen += rows.size();
            }
        };
    check({}, {});
    // The leaf row counts must add up to the whole list, so each row appears under exactly one
    // leaf group.
    QCOMPARE(rowsSeen, fx.list.count());

    // Back to a table.
    model.setGroupColumns({});
    QCOMPARE(model.rowCount(), 300);
    QVERIFY(!model.data(model.index(0, 0), TIslemlerModel::IsGroupRole).toBool());
}

// The class is declared in this .cpp with Q_OBJECT, so the moc output is included here. The test
// runs without a GUI application.
QTEST_GUILESS_MAIN(TestIslemlerModel)
#include "tst_islemlermodel.moc"
