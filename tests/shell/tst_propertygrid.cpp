// The vertical property grid, driven through its real editors.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include "propertygrid.h"

namespace {
// A card parameters window: a field before the grid, the grid with one row of
// every kind and a field after it (which takes the focus away to commit an
// edit). The rows are added last, as windows do once their widgets stand.
class ParamsWindow : public QWidget {
  public:
    // Builds the window in the order the focus chain needs: the field before, then the grid, then
    // the field after. The rows go in once all three widgets exist. The last decimal row passes
    // two more numbers, which the stepping cases show as its own step and large step: 1.2 goes to
    // 1.7 on Up and to 6.2 on PageUp.
    ParamsWindow() {
        auto* layout = new QVBoxLayout(this);
        before = new QLineEdit(this);
        layout->addWidget(before);
        grid = new TPropertyGrid(this);
        layout->addWidget(grid);
        after = new QLineEdit(this);
        layout->addWidget(after);
        grid->addCategory("catKart", "Kart Bilgileri");
        // The bounds and mask show in the read-back cases: 120 reads "000120", 5000000 clamps to
        // "999999" and -7 clamps to "000000".
        grid->addInteger("vgKontorRow", "Kontör", 0, 999999, "000000");
        // No range is given here, yet the cases show a floor of zero (-2.5 reads "000.00"), a step
        // of 0.1 (0.2 goes to 0.3 on Up) and a large step of 1 (2.35 goes to 3.35 on PageUp).
        grid->addDecimal("vgT0Row", "T0 Fiyatı", 999.99, "000.00");
        grid->addText("vgFaturaRow", "Fatura No");
        grid->addCheck("vgCokluRow", "Çoklu Tarife");
        grid->addReadOnly("vgSeriRow", "Kart Seri No");
        grid->addDecimal("vgKademeRow", "Kademe", 99.9, "00.0", 0.5, 5.0);
        resize(420, 320);
    }
    // Shorthand for the grid's lookup by row name, for callers that hold a plain string literal.
    TPropertyRow* row(const char* name) const { return grid->row(name); }
    // Finds a caption by its exact text among every label under the grid and returns the first
    // match, or nullptr when none matches. Renaming a row with setCaption changes which text will
    // find its label.
    QLabel* captionLabel(const QString& text) const {
        for (QLabel* l : grid->findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    }
    // The field the Tab walk starts from, before the grid.
    QLineEdit* before;
    TPropertyGrid* grid;
    // The field after the grid. Giving it the focus takes the focus from an editor, which is how
    // the tests commit an edit.
    QLineEdit* after;
};

// The row whose editor holds the keyboard focus, "" when none does.
QString focusedRow(const TPropertyGrid* grid) {
    // Rows come in grid order, and rows without an editor, such as the category row, are skipped
    // by the null check.
    for (TPropertyRow* r : grid->rows())
        if (r->editor() && r->editor()->hasFocus()) return r->objectName();
    return QString();
}

// Sends the key to whatever widget holds the focus at that moment, so after a Tab the next key
// lands on the newly focused widget.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Builds the style option of this spin box so that its style can place a button. It returns the
// button's centre in the spin box's own coordinates, as QTest::mouseClick expects.
QPoint spinButton(QAbstractSpinBox* spin, QStyle::SubControl which) {
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_All;
    opt.buttonSymbols = spin->buttonSymbols();
    opt.frame = spin->hasFrame();
    // Both directions are marked enabled, so the option does not depend on the spin box's current
    // value.
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, which, spin).center();
}

// Exact, unlike QCOMPARE on doubles.
bool sameNumber(const QVariant& actual, const QVariant& expected) {
    // A null value matches only another null, so a null read back never equals 0 or 0.0.
    if (expected.isNull() || actual.isNull()) return expected.isNull() == actual.isNull();
    // A double is expected only from a double and compared with ==. So "decimal whole" sets the
    // int 25 but must read back exactly the double 25.0.
    if (expected.metaType().id() == QMetaType::Double)
        return actual.metaType().id() == QMetaType::Double &&
               actual.toDouble() == expected.toDouble();
    // Otherwise the types must match as well as the values: a row reading back int 120 would fail
    // against the expected qint64 120.
    return actual.metaType() == expected.metaType() && actual == expected;
}
}  // namespace

// Each test function gets a fresh window from init and loses it in cleanup, so the values, hidden
// rows and read-only state of one test never reach the next.
class TestPropertyGrid : public QObject {
    Q_OBJECT
  private slots:
    // The clerks' locale writes "0,5": numbers must still show with a point.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }
    // Shows and activates the window and waits until it is active, because the key clicks and
    // focus checks below act only on an active window. A failed wait fails the test that follows.
    void init();
    // Destroying the window also destroys the grid, its rows and their editors, which are all its
    // children.
    void cleanup() { window.reset(); }

    void valueShownAndReadBack_data();
    void valueShownAndReadBack();
    void typing_data();
    void typing();
    void stepping_data();
    void stepping();
    void valueChangedWhileTypingAndOnCommit_data();
    void valueChangedWhileTypingAndOnCommit();
    void checkRow();
    void tabFollowsRowsAndSkipsHidden();
    void hiddenRowKeepsValue();
    void readOnlyGrid_data();
    void readOnlyGrid();
    void captionColumnFitsLongestCaption();

  private:
    // Owns the window between init and cleanup.
    std::unique_ptr<ParamsWindow> window;
};

void TestPropertyGrid::init() {
    window = std::make_unique<ParamsWindow>();
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// Each case names a row, the value to set, the text shown and the value read back. Integer rows
// read back qint64, decimal rows read back double, and a null, empty or unparsable input reads
// back null. The text row instead reads back an empty string.
void TestPropertyGrid::valueShownAndReadBack_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QVariant>("set");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    const QVariant null;

    QTest::newRow("integer padded")
        << "vgKontorRow" << QVariant(120) << "000120" << QVariant(qint64(120));
    QTest::newRow("integer zero") << "vgKontorRow" << QVariant(0) << "000000"
                                  << QVariant(qint64(0));
    QTest::newRow("integer from text")
        << "vgKontorRow" << QVariant("42") << "000042" << QVariant(qint64(42));
    QTest::newRow("integer above max")
        << "vgKontorRow" << QVariant(qint64(5000000)) << "999999" << QVariant(qint64(999999));
    QTest::newRow("integer below min")
        << "vgKontorRow" << QVariant(-7) << "000000" << QVariant(qint64(0));
    QTest::newRow("integer null") << "vgKontorRow" << null << "" << null;
    QTest::newRow("integer empty text") << "vgKontorRow" << QVariant("") << "" << null;
    QTest::newRow("integer not a number") << "vgKontorRow" << QVariant("abc") << "" << null;
    QTest::newRow("decimal below one") << "vgT0Row" << QVariant(0.35) << "000.35" << QVariant(0.35);
    QTest::newRow("decimal whole") << "vgT0Row" << QVariant(25) << "025.00" << QVariant(25.0);
    // The clerks' comma is accepted in set text, and the shown text uses the mask with a point.
    QTest::newRow("decimal text with comma")
        << "vgT0Row" << QVariant("0,5") << "000.50" << QVariant(0.5);
    QTest::newRow("decimal at max")
        << "vgT0Row" << QVariant(999.99) << "999.99" << QVariant(999.99);
    QTest::newRow("decimal above max")
        << "vgT0Row" << QVariant(1500.0) << "999.99" << QVariant(999.99);
    QTest::newRow("decimal negative") << "vgT0Row" << QVariant(-2.5) << "000.00" << QVariant(0.0);
    QTest::newRow("decimal null") << "vgT0Row" << null << "" << null;
    QTest::newRow("text") << "vgFaturaRow" << QVariant("AB1234") << "AB1234" << QVariant("AB1234");
    QTest::newRow("text null") << "vgFaturaRow" << null << "" << QVariant("");
    QTest::newRow("read-only lines")
        << "vgSeriRow" << QVariant("04A1B2C3D4\nikinci satır") << "04A1B2C3D4\nikinci satır"
        << QVariant("04A1B2C3D4\nikinci satır");
}

void TestPropertyGrid::valueShownAndReadBack() {
    QFETCH(QString, row);
    QFETCH(QVariant, set);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    TPropertyRow* r = window->grid->row(row);
    r->setValue(QVariant(1));  // something else first: setting must replace it
    r->setValue(set);
    QCOMPARE(r->text(), text);
    // On a failure the message prints the value actually read back.
    QVERIFY2(sameNumber(r->value(), value), qPrintable(r->value().toString()));
}

// Keys are typed one by one into an emptied editor, and a refused key is simply dropped. In
// "1,2.3" the second separator is dropped, giving "1,23"; in "1000" the last zero would pass
// 999.99, leaving "100". The editor keeps the typed form until the focus leaves, and then shows
// the masked form.
void TestPropertyGrid::typing_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("typed");      // text() while editing
    QTest::addColumn<QVariant>("value");     // value() while editing
    QTest::addColumn<QString>("committed");  // text() once the focus has left
    const QVariant null;

    QTest::newRow("decimal comma") << "vgT0Row"
                                   << "0,5"
                                   << "0,5" << QVariant(0.5) << "000.50";
    QTest::newRow("decimal point") << "vgT0Row"
                                   << "12.3"
                                   << "12.3" << QVariant(12.3) << "012.30";
    QTest::newRow("decimal second separator refused") << "vgT0Row"
                                                      << "1,2.3"
                                                      << "1,23" << QVariant(1.23) << "001.23";
    QTest::newRow("decimal third decimal refused") << "vgT0Row"
                                                   << "0.125"
                                                   << "0.12" << QVariant(0.12) << "000.12";
    QTest::newRow("decimal above max refused") << "vgT0Row"
                                               << "1000"
                                               << "100" << QVariant(100.0) << "100.00";
    QTest::newRow("decimal letters refused") << "vgT0Row"
                                             << "a-b"
                                             << "" << null << "";
    QTest::newRow("decimal separator first") << "vgT0Row"
                                             << ",75"
                                             << ",75" << QVariant(0.75) << "000.75";
    QTest::newRow("decimal trailing separator") << "vgT0Row"
                                                << "5,"
                                                << "5," << QVariant(5.0) << "005.00";
    // A separator with no digits is no number, so the value stays null and the commit shows
    // nothing.
    QTest::newRow("decimal separator alone") << "vgT0Row"
                                             << ","
                                             << "," << null << "";
    QTest::newRow("integer digits only") << "vgKontorRow"
                                         << "1a2.3"
                                         << "123" << QVariant(qint64(123)) << "000123";
    QTest::newRow("integer above max refused") << "vgKontorRow"
                                               << "1234567"
                                               << "123456" << QVariant(qint64(123456)) << "123456";
    QTest::newRow("integer no minus") << "vgKontorRow"
                                      << "-5"
                                      << "5" << QVariant(qint64(5)) << "000005";
    QTest::newRow("text as typed") << "vgFaturaRow"
                                   << " AB 12,5 "
                                   << " AB 12,5 " << QVariant(" AB 12,5 ") << " AB 12,5 ";
}

// Checks the typed text and value while the focus stays in the editor, then again after the focus
// moves. The value must not change on commit.
void TestPropertyGrid::typing() {
    QFETCH(QString, row);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QVariant, value);
    QFETCH(QString, committed);
    TPropertyRow* r = window->grid->row(row);
    // Starts from an empty row so the typed keys make the whole text.
    r->setValue(QVariant());
    r->editor()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), keys);
    QCOMPARE(r->text(), typed);
    QVERIFY2(sameNumber(r->value(), value), qPrintable(r->value().toString()));

    // Taking the focus away is the commit; only the shown text may change here.
    window->after->setFocus();
    QCOMPARE(r->text(), committed);
    QVERIFY2(sameNumber(r->value(), value), qPrintable(r->value().toString()));
}

// The helper lambdas fix the row and wrap the expected value in that row's type, qint64 or double,
// so sameNumber checks the type as well. The integer row steps by 1 and 10, so "int page down"
// takes 25 to 15 to 5. Stepping past a bound clamps: 998.5 with two PageUps gives 999.5 and then
// 999.99.
void TestPropertyGrid::stepping_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("start");  // typed into the empty editor
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");

    const auto integer = [](const char* name, const char* start, const char* action, int times,
                            const char* text, qint64 value) {
        QTest::newRow(name) << "vgKontorRow" << start << action << times << text << QVariant(value);
    };
    const auto decimal = [](const char* name, const char* start, const char* action, int times,
                            const char* text, double value) {
        QTest::newRow(name) << "vgT0Row" << start << action << times << text << QVariant(value);
    };
    integer("int up", "5", "Up", 1, "000006", 6);
    integer("int down", "5", "Down", 2, "000003", 3);
    integer("int page up", "5", "PageUp", 1, "000015", 15);
    integer("int page down", "25", "PageDown", 2, "000005", 5);
    integer("int page down to min", "3", "PageDown", 1, "000000", 0);
    integer("int up at max", "999999", "Up", 1, "999999", 999999);
    integer("int page up to max", "999995", "PageUp", 3, "999999", 999999);
    integer("int down at min", "000000", "Down", 1, "000000", 0);
    integer("int up from empty", "", "Up", 1, "000001", 1);
    integer("int spin button up", "7", "ButtonUp", 2, "000009", 9);
    integer("int spin button down", "7", "ButtonDown", 1, "000006", 6);
    decimal("dec up", "0.2", "Up", 1, "000.30", 0.3);
    decimal("dec up from comma", "0,2", "Up", 1, "000.30", 0.3);
    decimal("dec up three times", "0.2", "Up", 3, "000.50", 0.5);
    decimal("dec down", "1.05", "Down", 1, "000.95", 0.95);
    decimal("dec down to zero", "0.05", "Down", 1, "000.00", 0.0);
    decimal("dec page up", "2.35", "PageUp", 1, "003.35", 3.35);
    decimal("dec page down", "2.35", "PageDown", 1, "001.35", 1.35);
    decimal("dec page down to zero", "0.5", "PageDown", 1, "000.00", 0.0);
    decimal("dec up to max", "999.95", "Up", 1, "999.99", 999.99);
    decimal("dec page up to max", "998.5", "PageUp", 2, "999.99", 999.99);
    decimal("dec spin button", "0.2", "ButtonUp", 1, "000.30", 0.3);
    const auto ownSteps = [](const char* name, const char* start, const char* action, int times,
                             const char* text, double value) {
        QTest::newRow(name) << "vgKademeRow" << start << action << times << text << QVariant(value);
    };
    ownSteps("own step", "1.2", "Up", 1, "01.7", 1.7);
    ownSteps("own large step", "1.2", "PageUp", 1, "06.2", 6.2);
    ownSteps("own large step down", "7,5", "PageDown", 1, "02.5", 2.5);
    // 97 plus the row's large step of 5 is 102, which clamps to the row's maximum of 99.9.
    ownSteps("own large step to max", "97", "PageUp", 1, "99.9", 99.9);
}

// Types the start text, then repeats one action by key or by a click on a spin button. The step
// must show at once and survive the commit unchanged.
void TestPropertyGrid::stepping() {
    QFETCH(QString, row);
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(int, times);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    TPropertyRow* r = window->grid->row(row);
    // Only spin-box editors can step, so any other row fails here rather than later.
    auto* spin = qobject_cast<QAbstractSpinBox*>(r->editor());
    QVERIFY(spin);
    r->setValue(QVariant());
    spin->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), start);
    for (int i = 0; i < times; ++i) {
        if (action == "ButtonUp" || action == "ButtonDown") {
            const auto which = action == "ButtonUp" ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
            // A click at the button's centre steps once per loop turn, so "int spin button up"
            // takes 7 to 9 in two turns.
            QTest::mouseClick(spin, Qt::LeftButton, {}, spinButton(spin, which));
        } else {
            const QMap<QString, Qt::Key> keys{{"Up", Qt::Key_Up},
                                              {"Down", Qt::Key_Down},
                                              {"PageUp", Qt::Key_PageUp},
                                              {"PageDown", Qt::Key_PageDown}};
            pressKey(keys.value(action));
        }
    }
    QCOMPARE(r->text(), text);
    QVERIFY2(sameNumber(r->value(), value), qPrintable(r->value().toString()));
    window->after->setFocus();
    QCOMPARE(r->text(), text);
}

// The text, integer and decimal rows must all count their signals the same way.
void TestPropertyGrid::valueChangedWhileTypingAndOnCommit_data() {
    QTest::addColumn<QString>("row");
    QTest::newRow("integer") << "vgKontorRow";
    QTest::newRow("decimal") << "vgT0Row";
    QTest::newRow("text") << "vgFaturaRow";
}

// One valueChanged per key, Backspace included, brings the count to 3. The commit adds one more,
// and leaving an unchanged editor adds none.
void TestPropertyGrid::valueChangedWhileTypingAndOnCommit() {
    QFETCH(QString, row);
    TPropertyRow* r = window->grid->row(row);
    r->setValue(QVariant());
    QSignalSpy spy(r, &TPropertyRow::valueChanged);
    r->editor()->setFocus();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    QCOMPARE(spy.count(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    QCOMPARE(spy.count(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(r->text(), "1");

    window->after->setFocus();  // commit
    QCOMPARE(spy.count(), 4);

    // In and out again without a change commits nothing new.
    r->editor()->setFocus();
    window->after->setFocus();
    QCOMPARE(spy.count(), 4);

    // Return commits as well.
    r->editor()->setFocus();
    // Ctrl+A selects the whole text so "13" replaces it, one signal per key (5 and 6). Return then
    // commits as leaving would (7).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "13");
    QCOMPARE(spy.count(), 6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(spy.count(), 7);
    // Only "13" is checked, because the committed form differs by row, such as "000013" for the
    // integer row.
    QVERIFY2(r->text().contains("13"), qPrintable(r->text()));
}

// The check row starts false, toggles by click and by Space with one signal each, and reads back
// false rather than null after a null set.
void TestPropertyGrid::checkRow() {
    TPropertyRow* r = window->row("vgCokluRow");
    auto* box = qobject_cast<QCheckBox*>(r->editor());
    QVERIFY(box);
    QSignalSpy spy(r, &TPropertyRow::valueChanged);
    QCOMPARE(r->value(), QVariant(false));

    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(r->value(), QVariant(true));
    QCOMPARE(spy.count(), 1);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(r->value(), QVariant(false));
    QCOMPARE(spy.count(), 2);

    r->setValue(true);
    QVERIFY(box->isChecked());
    r->setValue(QVariant());
    QVERIFY(!box->isChecked());
    QCOMPARE(r->value(), QVariant(false));
}

// The walk lambda records the focused row first and then after each Tab, so two steps give three
// names. Five Tabs visit all six editor rows, the read-only row included.
void TestPropertyGrid::tabFollowsRowsAndSkipsHidden() {
    TPropertyGrid* grid = window->grid;
    const auto walk = [&](Qt::KeyboardModifiers modifiers, int steps) {
        QStringList seen{focusedRow(grid)};
        for (int i = 0; i < steps; ++i) {
            pressKey(Qt::Key_Tab, modifiers);
            seen << focusedRow(grid);
        }
        return seen;
    };
    // In from the field before the grid, out to the field after it.
    window->before->setFocus();
    // The category row has no editor, so a Tab from the field before lands on the first data row.
    pressKey(Qt::Key_Tab);
    QCOMPARE(walk(Qt::NoModifier, 5), (QStringList{"vgKontorRow", "vgT0Row", "vgFaturaRow",
                                                   "vgCokluRow", "vgSeriRow", "vgKademeRow"}));
    // After the last row, Tab leaves the grid for the field after it, and Shift+Tab comes back to
    // the last row.
    pressKey(Qt::Key_Tab);
    QVERIFY(window->after->hasFocus());
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusedRow(grid), "vgKademeRow");

    // With two rows hidden, Tab and Shift+Tab must both jump over them.
    window->row("vgT0Row")->setRowVisible(false);
    window->row("vgCokluRow")->setRowVisible(false);
    window->row("vgKontorRow")->editor()->setFocus();
    QCOMPARE(walk(Qt::NoModifier, 2), (QStringList{"vgKontorRow", "vgFaturaRow", "vgSeriRow"}));
    QCOMPARE(walk(Qt::ShiftModifier, 2), (QStringList{"vgSeriRow", "vgFaturaRow", "vgKontorRow"}));

    // A row shown again takes back its place in the chain, between its neighbours.
    window->row("vgT0Row")->setRowVisible(true);
    window->row("vgKontorRow")->editor()->setFocus();
    QCOMPARE(walk(Qt::NoModifier, 1), (QStringList{"vgKontorRow", "vgT0Row"}));
}

// Hiding removes the editor and the caption from view, but the value, its masked text and other
// hidden rows stay. A value set while hidden shows once the row is shown again.
void TestPropertyGrid::hiddenRowKeepsValue() {
    TPropertyRow* price = window->row("vgT0Row");
    TPropertyRow* multi = window->row("vgCokluRow");
    price->setValue(2.61);
    multi->setValue(true);
    price->setRowVisible(false);
    multi->setRowVisible(false);
    QVERIFY(!price->isRowVisible());
    QVERIFY(!price->editor()->isVisible());
    QVERIFY(!window->captionLabel("T0 Fiyatı")->isVisible());
    QCOMPARE(price->text(), "002.61");
    QCOMPARE(price->value(), QVariant(2.61));
    QCOMPARE(multi->value(), QVariant(true));

    // Set while hidden, shown again.
    price->setValue(3.5);
    price->setRowVisible(true);
    QVERIFY(price->editor()->isVisible());
    QVERIFY(window->captionLabel("T0 Fiyatı")->isVisible());
    QCOMPARE(price->text(), "003.50");
    QCOMPARE(multi->value(), QVariant(true));
}

// The edit key is one that, once the grid is editable again, changes that row's text. For the
// read-only row it must still change nothing.
void TestPropertyGrid::readOnlyGrid_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::Key>("editKey");  // changes the row once editable again
    QTest::newRow("integer") << "vgKontorRow" << QVariant(5) << "000005" << Qt::Key_Up;
    QTest::newRow("decimal") << "vgT0Row" << QVariant(0.2) << "000.20" << Qt::Key_PageUp;
    QTest::newRow("text") << "vgFaturaRow" << QVariant("AB1234") << "AB1234" << Qt::Key_Backspace;
    QTest::newRow("check") << "vgCokluRow" << QVariant(true) << "true" << Qt::Key_Space;
    QTest::newRow("read-only") << "vgSeriRow" << QVariant("04A1B2C3D4") << "04A1B2C3D4"
                               << Qt::Key_Backspace;
}

// Sets the grid read-only, then tries typing, deleting, stepping, Space and clicks on each row.
// The editor must still take the focus, yet neither its text nor a valueChanged may come of it.
void TestPropertyGrid::readOnlyGrid() {
    QFETCH(QString, row);
    QFETCH(QVariant, start);
    QFETCH(QString, text);
    QFETCH(Qt::Key, editKey);
    TPropertyRow* r = window->grid->row(row);
    r->setValue(start);
    window->grid->setReadOnly(true);
    // The spy starts after setReadOnly, so only what the keys and clicks cause is counted.
    QSignalSpy spy(r, &TPropertyRow::valueChanged);

    for (Qt::Key key : {Qt::Key_Space, Qt::Key_7, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Up,
                        Qt::Key_PageDown}) {
        r->editor()->setFocus();
        QVERIFY(r->editor()->hasFocus());  // still reachable, for reading and copying
        pressKey(key);
    }
    QTest::mouseClick(r->editor(), Qt::LeftButton);
    // Only spin-box rows have an up button to click.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(r->editor()))
        QTest::mouseClick(spin, Qt::LeftButton, {}, spinButton(spin, QStyle::SC_SpinBoxUp));
    window->after->setFocus();
    QCOMPARE(r->text(), text);
    QCOMPARE(spy.count(), 0);

    // Editable again.
    window->grid->setReadOnly(false);
    r->editor()->setFocus();
    pressKey(editKey);
    // Compares two truths: the text changes exactly when the row is not the read-only one.
    QCOMPARE(r->text() != text, row != "vgSeriRow");
}

// Longer captions, set after the rows stand, must widen the one caption column shared by every
// row.
void TestPropertyGrid::captionColumnFitsLongestCaption() {
    TPropertyRow* price = window->row("vgT0Row");
    price->setCaption("Birinci Kademe Birim Fiyatı (TL/kWh)");
    QCOMPARE(price->caption(), "Birinci Kademe Birim Fiyatı (TL/kWh)");
    window->grid->row("catKart")->setCaption("Kart ve Tarife Bilgileri");
    QCOMPARE(window->grid->row("catKart")->caption(), "Kart ve Tarife Bilgileri");
    QVERIFY(window->captionLabel("Kart ve Tarife Bilgileri"));
    QApplication::processEvents();  // layout requests are posted

    const QLabel* longest = window->captionLabel("Birinci Kademe Birim Fiyatı (TL/kWh)");
    QVERIFY(longest);
    // The longest label is given at least the width it asks for, so it is not cut short.
    QVERIFY(longest->width() >= longest->sizeHint().width());
    // Every editor starts right of the longest caption: one column for all.
    const int captionRight = longest->mapTo(window->grid, QPoint(longest->width(), 0)).x();
    for (TPropertyRow* r : window->grid->rows()) {
        // Category rows have no editor and so need no place right of the captions.
        if (!r->editor()) continue;
        QVERIFY2(r->editor()->mapTo(window->grid, QPoint(0, 0)).x() >= captionRight,
                 qPrintable(r->objectName()));
    }
}

// Widgets need the full application object that this macro creates before the tests run.
QTEST_MAIN(TestPropertyGrid)
#include "tst_propertygrid.moc"
