// The record navigator on the subscribers list of a real database file.
#include <QAbstractButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "databaseschema.h"
#include "navigator.h"
#include "tdm.h"
#include "texttable.h"

namespace {
// A fresh database with `count` subscribers (IDs 1..count), the subscribers
// list not yet opened.
struct SubscriberDb {
    // CreateDatabase is called with the fixed arguments shown. The subscribers are added in order,
    // so row n holds ID n+1, which the moves test relies on. A constructor cannot use QVERIFY, so
    // a refused insert stops the whole run with qFatal.
    explicit SubscriberDb(int count) {
        path = dir.path() + "/orvexa.mdb";
        CreateDatabase(path, "Op", "1");
        dm = std::make_unique<TDM>(nullptr, path);
        for (int i = 1; i <= count; ++i)
            if (!dm->dbAboneEkle(QString("Abone %1").arg(i), "", "", "",
                                 QString("%1").arg(10000000 + i), "", "", "", 0, 1))
                qFatal("subscriber %d refused", i);
    }
    // The navigator is attached to this dataset, and the tests open, move and close it directly.
    TQueryDataSet& list() { return dm->dsAboneList; }

    // dir is declared first, so it is destroyed last, after dm, and the database file is removed
    // only after TDM is gone.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDM> dm;
};

// click looks names up with the button numbers First..Last as indexes, so this order must follow
// those numbers.
const char* const kNames[] = {"First", "PriorPage", "Prior", "Next", "NextPage", "Last"};

// Enabled buttons as "1"/"0" from First to Last.
QString enabled(const TNavigator& nav) {
    // Gives one character per button, six in all, in the same order as the enabled column of the
    // data rows.
    QString s;
    for (int i = TNavigator::First; i <= TNavigator::Last; ++i)
        s += nav.button(i)->isEnabled() ? '1' : '0';
    return s;
}

void click(TNavigator& nav, const QString& name) {
    for (int i = TNavigator::First; i <= TNavigator::Last; ++i) {
        if (name == kNames[i]) {
            QTest::mouseClick(nav.button(i), Qt::LeftButton);
            return;
        }
    }
    // QFAIL records the failure and returns only from click. clickAll then carries on with the
    // remaining names.
    QFAIL(qPrintable("no button " + name));
}

void clickAll(TNavigator& nav, const QString& names) {
    // Empty parts are skipped, so an empty clicks string presses nothing.
    for (const QString& name : names.split(',', Qt::SkipEmptyParts)) click(nav, name);
}
}  // namespace

class TestNavigator : public QObject {
    Q_OBJECT
  private slots:
    void moves_data();
    void moves();
    void followsMovesByCode();
    void nothingToMove_data();
    void nothingToMove();
    void closingAndReopening();
    void dataSetReplacedOrGone();
    void tooltips_data();
    void tooltips();
    void viewMoves_data() { moves_data(); }
    void viewMoves();
    void viewFollowsItsModel();
};

void TestNavigator::moves_data() {
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("recNo");
    QTest::addColumn<QString>("enabled");  // First PriorPage Prior Next NextPage Last

    // The dataset opens on row 0, so only the three forward buttons are on.
    QTest::newRow("opened") << 10 << "" << 0 << "000111";
    QTest::newRow("next") << 10 << "Next" << 1 << "111111";
    QTest::newRow("next next prior") << 10 << "Next,Next,Prior" << 1 << "111111";
    QTest::newRow("prior at first") << 10 << "Prior,PriorPage,First" << 0 << "000111";
    QTest::newRow("page") << 10 << "NextPage" << 10 << "111111";
    QTest::newRow("two pages") << 10 << "NextPage,NextPage" << 20 << "111111";
    // With 25 rows the third page step would land on row 30, so it stops on the last row, 24, and
    // the forward buttons go off.
    QTest::newRow("page stops at last") << 10 << "NextPage,NextPage,NextPage" << 24 << "111000";
    QTest::newRow("last") << 10 << "Last" << 24 << "111000";
    QTest::newRow("next at last") << 10 << "Last,Next,NextPage" << 24 << "111000";
    QTest::newRow("last prior") << 10 << "Last,Prior" << 23 << "111111";
    // From the last row, 24, one page back of 10 lands on row 14.
    QTest::newRow("page back") << 10 << "Last,PriorPage" << 14 << "111111";
    QTest::newRow("page back stops at first")
        << 10 << "Last,PriorPage,PriorPage,PriorPage" << 0 << "000111";
    QTest::newRow("first") << 10 << "Next,Next,First" << 0 << "000111";
    // Three pages of 7 give row 21.
    QTest::newRow("page of 7") << 7 << "NextPage,NextPage,NextPage" << 21 << "111111";
    QTest::newRow("page of 7 to last")
        << 7 << "NextPage,NextPage,NextPage,NextPage" << 24 << "111000";
    // 24 minus 7 gives row 17.
    QTest::newRow("page of 7 back") << 7 << "Last,PriorPage" << 17 << "111111";
    // A page size of 0 behaves as 1, so two page steps reach row 2.
    QTest::newRow("page of 0 is 1") << 0 << "NextPage,NextPage" << 2 << "111111";
    // A page larger than the list goes straight to the last row, 24.
    QTest::newRow("page larger than list") << 100 << "NextPage" << 24 << "111000";
}

void TestNavigator::moves() {
    QFETCH(int, pageSize);
    QFETCH(QString, clicks);
    QFETCH(int, recNo);
    QFETCH(QString, enabled);
    SubscriberDb db(25);
    db.list().open();
    TNavigator nav;
    nav.setPageSize(pageSize);
    nav.setDataSet(&db.list());
    nav.show();

    clickAll(nav, clicks);
    QCOMPARE(db.list().recNo(), recNo);
    // Checking the ID as well as recNo shows that the dataset's current record really moved.
    QCOMPARE(db.list().fieldByName("ID").toInt(), recNo + 1);
    QCOMPARE(::enabled(nav), enabled);
}

void TestNavigator::followsMovesByCode() {
    SubscriberDb db(25);
    db.list().open();
    TNavigator nav;
    nav.setDataSet(&db.list());
    // Moves made on the dataset itself, without any click, must update the buttons.
    db.list().last();
    QCOMPARE(enabled(nav), "111000");
    db.list().moveTo(12);
    QCOMPARE(enabled(nav), "111111");
    click(nav, "PriorPage");
    // One page of the default size back from row 12 lands on row 2.
    QCOMPARE(db.list().recNo(), 2);
    db.list().first();
    QCOMPARE(enabled(nav), "000111");
}

void TestNavigator::nothingToMove_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("open");
    QTest::newRow("closed") << 25 << false;
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("single row") << 1 << true;
}

void TestNavigator::nothingToMove() {
    QFETCH(int, rows);
    QFETCH(bool, open);
    SubscriberDb db(rows);
    if (open) db.list().open();
    TNavigator nav;
    nav.setDataSet(&db.list());
    nav.show();
    // The list is closed, empty or has a single row, so every button is off.
    QCOMPARE(enabled(nav), "000000");
    for (const char* name : kNames) click(nav, name);
    // Clicking disabled buttons moves nothing. recNo is -1 with no current row and 0 for the
    // single row.
    QCOMPARE(db.list().recNo(), rows == 1 ? 0 : -1);
    QCOMPARE(enabled(nav), "000000");
}

void TestNavigator::closingAndReopening() {
    SubscriberDb db(25);
    TQueryDataSet& list = db.list();
    TNavigator nav;
    nav.setDataSet(&list);
    QCOMPARE(enabled(nav), "000000");

    list.open();
    QCOMPARE(enabled(nav), "000111");
    click(nav, "Last");
    QCOMPARE(enabled(nav), "111000");

    list.close();
    QCOMPARE(enabled(nav), "000000");
    click(nav, "First");
    QCOMPARE(list.recNo(), -1);

    // Reopened on the first row, with one more subscriber.
    QVERIFY(db.dm->dbAboneEkle("Abone 26", "", "", "", "10000026", "", "", "", 0, 1));
    list.open();
    QCOMPARE(enabled(nav), "000111");
    click(nav, "Last");
    QCOMPARE(list.recNo(), 25);
}

void TestNavigator::dataSetReplacedOrGone() {
    TNavigator nav;
    QCOMPARE(enabled(nav), "000000");
    auto db = std::make_unique<SubscriberDb>(25);
    db->list().open();
    nav.setDataSet(&db->list());
    click(nav, "Next");
    QCOMPARE(db->list().recNo(), 1);

    // Detached: the old dataset is neither moved nor followed.
    nav.setDataSet(nullptr);
    QCOMPARE(enabled(nav), "000000");
    click(nav, "Next");
    db->list().last();
    QCOMPARE(db->list().recNo(), 24);
    QCOMPARE(enabled(nav), "000000");

    SubscriberDb other(3);
    other.list().open();
    nav.setDataSet(&other.list());
    QCOMPARE(enabled(nav), "000111");
    db->list().first();  // the old one no longer drives the buttons
    click(nav, "Last");
    QCOMPARE(other.list().recNo(), 2);
    QCOMPARE(enabled(nav), "111000");

    // A dataset that goes away leaves the navigator with nothing to move.
    nav.setDataSet(&db->list());
    // Destroying the dataset clears the navigator's dataSet to nullptr, and the Prior click below
    // then has nothing to act on.
    db.reset();
    QCOMPARE(nav.dataSet(), nullptr);
    QCOMPARE(enabled(nav), "000000");
    click(nav, "Prior");
}

void TestNavigator::tooltips_data() {
    QTest::addColumn<int>("language");  // 0: no main window
    QTest::addColumn<QStringList>("tips");
    const QStringList turkish{"İlk kayıt",     "Önceki sayfa",  "Önceki kayıt",
                              "Sonraki kayıt", "Sonraki sayfa", "Son kayıt"};
    const QStringList english{"First record", "Previous page", "Previous record",
                              "Next record",  "Next page",     "Last record"};
    QTest::newRow("no main window") << 0 << turkish;
    QTest::newRow("english") << 1 << english;
    QTest::newRow("turkish") << 2 << turkish;
    QTest::newRow("third language falls back to english") << 3 << english;
}

void TestNavigator::tooltips() {
    QFETCH(int, language);
    QFETCH(QStringList, tips);
    QWidget mainWindow;
    // With no TextTableMaster, in the language-0 row, the tooltips come out in Turkish.
    TTextTable table(&mainWindow, "TMainForm", nullptr);
    std::unique_ptr<TextTableMaster> master;
    // The master is made and a language set only for the rows that have one.
    if (language > 0) {
        master = std::make_unique<TextTableMaster>(table);
        table.SetActiveLanguage(language);
    }
    TNavigator nav;
    QStringList shown;
    for (int i = TNavigator::First; i <= TNavigator::Last; ++i) shown << nav.button(i)->toolTip();
    QCOMPARE(shown, tips);
}

namespace {
// A grid of `rows` rows and three columns.
struct Grid {
    // model is declared first, so it is destroyed last, after the view and navigator that use it.
    explicit Grid(int rows) : model(rows, 3) {
        view.setModel(&model);
        nav.setView(&view);
    }
    QStandardItemModel model;
    QTableView view;
    TNavigator nav;
};
}  // namespace

// Over a view the buttons move its current row the same way, in its column.
void TestNavigator::viewMoves() {
    QFETCH(int, pageSize);
    QFETCH(QString, clicks);
    QFETCH(int, recNo);
    QFETCH(QString, enabled);
    Grid g(25);
    g.nav.setPageSize(pageSize);
    // The current index starts in column 2, and every move must keep that column.
    g.view.setCurrentIndex(g.model.index(0, 2));
    g.nav.show();
    clickAll(g.nav, clicks);
    QCOMPARE(g.view.currentIndex(), g.model.index(recNo, 2));
    QCOMPARE(::enabled(g.nav), enabled);
}

void TestNavigator::viewFollowsItsModel() {
    Grid g(3);
    // With no current row only the forward buttons are on, and Next then selects row 0.
    QCOMPARE(enabled(g.nav), "000111");  // no current row: only forward
    click(g.nav, "Next");
    QCOMPARE(g.view.currentIndex().row(), 0);
    g.view.setCurrentIndex(g.model.index(2, 1));
    QCOMPARE(enabled(g.nav), "111000");
    // The appended fourth row gives the current row a row after it, so the forward buttons come
    // back on.
    g.model.appendRow(new QStandardItem("new"));
    QCOMPARE(enabled(g.nav), "111111");
    // Removing rows 0 to 3 empties the model, so every button goes off and Last selects nothing.
    g.model.removeRows(0, 4);
    QCOMPARE(enabled(g.nav), "000000");
    click(g.nav, "Last");
    QVERIFY(!g.view.currentIndex().isValid());

    // Detached by a dataset, or gone with its view.
    auto view = std::make_unique<QTableView>();
    QStandardItemModel other(5, 1);
    view->setModel(&other);
    g.nav.setView(view.get());
    QCOMPARE(enabled(g.nav), "000111");
    // Destroying the view clears the navigator's view to nullptr and turns every button off.
    view.reset();
    QCOMPARE(g.nav.view(), nullptr);
    QCOMPARE(enabled(g.nav), "000000");
}

// The navigator is a widget, so a full QApplication is needed.
QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
