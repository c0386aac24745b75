/*
 * Checks how the text table switches a window's element texts between language index 1 (English),
 * index 2 (Turkish, the built-in texts) and index 3 (built-in texts kept, fetched strings in
 * English). Fixture widgets carry the object names that the table rows use as keys. Each test
 * binds a TTextTable to a widget and a window name, switches the index, and then reads captions,
 * hints, headers or registered callbacks back. A TextTableMaster built on the main window's table
 * becomes the current master, and tables created while it exists take its index over through
 * TakeOverLanguage. Extra rows from RegisterTextRows feed windows that exist only in the tests.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "propertygrid.h"
#include "texttable.h"

namespace {
// The main window's elements with their built-in (Turkish) texts.
class MainFormFixture : public QWidget {
  public:
    // Builds the main window with its built-in Turkish texts. The object names, not the layout,
    // are what the tests and the table rows refer to.
    MainFormFixture() {
        setWindowTitle("ORVEXA Ön Ödemeli Sayaç Yönetim Programı v1.77");
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QMenuBar(this);
        bar->setObjectName("dxBarManager1Bar1");
        layout->setMenuBar(bar);
        auto* system = bar->addMenu("Sistem");
        system->setObjectName("dxBarSubItem1");
        auto* language = bar->addMenu("Dil Seçimi");
        language->setObjectName("dxBarSubItem2");
        // Each action's tooltip starts equal to its text, so a hint row whose Turkish entry is
        // empty leaves the English hint in place after switching back to 2.
        const auto action = [](QMenu* menu, const char* name, const QString& text) {
            QAction* a = menu->addAction(text);
            a->setObjectName(name);
            a->setToolTip(text);
            return a;
        };
        action(system, "dxBarButton1", "Com Port Seçimi");
        action(system, "dxBarButton2", "Kullanıcı Tanımları");
        action(language, "dxBarButton3", "Türkçe");
        action(language, "dxBarButton4", "İngilizce");
        // Buttons are added in the order 1, 4, 2, 3; the tests reach them only by object name, so
        // this order changes no result.
        for (const auto& [name, text] : {std::pair{"cxButton1", "Abone Tanımla"},
                                         {"cxButton4", "Kart Oku"},
                                         {"cxButton2", "Kart Yükle"},
                                         {"cxButton3", "Cari Hesap"}}) {
            auto* b = new QPushButton(QString::fromUtf8(text), this);
            b->setObjectName(name);
            layout->addWidget(b);
        }
    }
    // caption of an element: window title, menu title, action or button text
    QString caption(const QString& name) const {
        // The window has no object name of its own here, so its table key "TMainForm" is mapped to
        // the window title.
        if (name == "TMainForm") return windowTitle();
        // A menu is checked before an action or a button. An unknown name falls through to "<no
        // element>", so a missing child fails the comparison instead of being dereferenced.
        QObject* o = findChild<QObject*>(name);
        if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
        if (auto* a = qobject_cast<QAction*>(o)) return a->text();
        if (auto* b = qobject_cast<QPushButton*>(o)) return b->text();
        return "<no element>";
    }
    // The name must belong to a QAction; the result of findChild is used without a null check.
    QString hint(const QString& name) const { return findChild<QAction*>(name)->toolTip(); }
    QPushButton* button(const char* name) const { return findChild<QPushButton*>(name); }
};

// The operators window: a grid whose column headers come from the table.
class UsersFixture : public QWidget {
  public:
    // The grid's column headers live in the model, not in child widgets, so the table reaches them
    // only through registerHeader.
    UsersFixture() {
        setWindowTitle("Kullanıcı Düzenle");
        model.setHorizontalHeaderLabels({"Kullanıcı İsmi", "Şifresi", "Yetki No"});
        auto* grid = new QTableView(this);
        grid->setObjectName("UserGrid");
        grid->setModel(&model);
        site = new QLabel("Site İsmi:", this);
        site->setObjectName("Label1");
        ok = new QPushButton("TAMAM", this);
        ok->setObjectName("cxButton1");
    }
    QString header(int c) const { return model.headerData(c, Qt::Horizontal).toString(); }
    QStandardItemModel model;
    QLabel* site;
    QPushButton* ok;
};

// Maps the three column keys to model columns 0, 1 and 2. The test with a deleted model reuses
// this helper with a model that is later destroyed.
void registerUserColumns(TTextTable& t, QAbstractItemModel* model) {
    t.registerHeader("UserGridDBTableView1ISIM", model, 0);
    t.registerHeader("UserGridDBTableView1SIFRE", model, 1);
    t.registerHeader("UserGridDBTableView1YETKI", model, 2);
}

// A window of the tests with an element of every kind the sections reach.
const TextRow kTestRows[] = {
    {"TTestForm", TextSection::stCaptions, "TTestForm", "Test window", "Deneme penceresi"},
    {"TTestForm", TextSection::stCaptions, "grp", "Values", "Değerler"},
    {"TTestForm", TextSection::stCaptions, "lbl", "Name:", ""},
    {"TTestForm", TextSection::stCaptions, "edit", "typed by code", "koddan"},
    {"TTestForm", TextSection::stCaptions, "ghost", "No such element", "Yok"},
    {"TTestForm", TextSection::stHints, "lbl", "The name", "İsim"},
    {"TTestForm", TextSection::stDisplayLabels, "fldIsim", "Name", "İsim"},
    {"TTestForm", TextSection::stMultiLines, "combo.Properties.Items",
     "Cash,\"Credit Card\",Cheque", "Nakit,\"Kredi Kartı\",Çek"},
    {"TTestForm", TextSection::stOtherStrings, "chk.Properties.Caption", "Active", "Aktif"},
    {"TTestForm", TextSection::stOtherStrings, "edit.PlaceholderText", "Search", "Ara"},
    {"TTestForm", TextSection::stOtherStrings, "lbl.Properties.Bogus", "x", "y"},
    {"TTestForm", TextSection::stOtherStrings, "vgKontorRow.Properties.Caption", "Contour",
     "Kontör"},
    {"TTestForm", TextSection::stCollections, "view.Properties.ListColumns[1].Caption", "Sum",
     "Tutar"},
    {"TTestForm", TextSection::stCollections, "view.Properties.ListColumns[7].Caption", "Beyond",
     "Öte"},
    {"TTestForm", TextSection::stStrings, "ONLY_ENGLISH", "English only", ""},
    {"TTestForm", TextSection::stStrings, "DUP", "first", "birinci"},
    {"TTestForm", TextSection::stStrings, "DUP", "second", "ikinci"},
};

// Built-in texts are Turkish. The combo starts at index 2 so the test can show that replacing its
// items keeps the selection. The model has two columns, so ListColumns[1] exists and [7] does not.
class TestFormFixture : public QWidget {
  public:
    TestFormFixture() {
        setWindowTitle("Deneme penceresi");
        grp = new QGroupBox("Değerler", this);
        lbl = new QLabel("İsim:", this);
        lbl->setObjectName("lbl");
        grp->setObjectName("grp");
        edit = new QLineEdit("user text", this);
        edit->setObjectName("edit");
        chk = new QCheckBox("Aktif", this);
        chk->setObjectName("chk");
        combo = new QComboBox(this);
        combo->setObjectName("combo");
        combo->addItems({"Nakit", "Kredi Kartı", "Çek"});
        combo->setCurrentIndex(2);
        model.setHorizontalHeaderLabels({"Ad", "Tutar"});
        view = new QTableView(this);
        view->setObjectName("view");
        view->setModel(&model);
    }
    QGroupBox* grp;
    QLabel* lbl;
    QLineEdit* edit;
    QCheckBox* chk;
    QComboBox* combo;
    QTableView* view;
    QStandardItemModel model;
};

// Collects the combo's item texts in order, so whole lists can be compared.
QStringList items(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}
}  // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the case of
// the same name.
class TestTextTable : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before any case, so every table built later sees the TTestForm rows. sectionOrder
    // and propertyGridCaptions add their own rows under other window names.
    void initTestCase() { RegisterTextRows(kTestRows); }

    void mainWindowSwitch_data();
    void mainWindowSwitch();
    void languageThreeKeepsBuiltInTexts();
    void sameIndexAppliesNothing();
    void refusedIndex_data();
    void refusedIndex();
    void fetchedTexts_data();
    void fetchedTexts();
    void linkedWindowsTakeOverLanguage();
    void everySection();
    void sectionOrder();
    void propertyGridCaptions();
    void commaText_data();
    void commaText();
};

// One row per element: the text expected after switching to 1, then the text after switching back
// to 2.
void TestTextTable::mainWindowSwitch_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("isHint");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("turkish");  // after switching back from English

    const auto caption = [](const char* name, const char* en, const char* tr) {
        QTest::newRow(name) << name << false << QString::fromUtf8(en) << QString::fromUtf8(tr);
    };
    caption("TMainForm", "ORVEXA Prepayment Meter Management Program v1.77",
            "ORVEXA Ön Ödemeli Sayaç Yönetim Programı v1.77");
    caption("cxButton1", "Define Subscriber", "Abone Tanımla");
    caption("cxButton2", "Write to the Card", "Kart Yükle");
    caption("cxButton3", "Current Account ", "Cari Hesap");
    caption("cxButton4", "Read the Card", "Kart Oku");
    caption("dxBarSubItem1", "System", "Sistem");
    caption("dxBarSubItem2", "Language", "Dil Seçimi");
    caption("dxBarButton1", "Com Port Settings", "Com Port Seçimi");
    caption("dxBarButton2", "User Settings", "Kullanıcı Tanımları");
    caption("dxBarButton3", "Turkish", "Türkçe");
    caption("dxBarButton4", "English", "İngilizce");
    QTest::newRow("hint 1") << "dxBarButton1" << true << "Choose COM Port"
                            << "Com Port Seçimi";
    QTest::newRow("hint 2") << "dxBarButton2" << true << "User definition"
                            << "Kullanıcı Tanımları";
    // Turkish entries empty: the English hints stay.
    QTest::newRow("hint 3") << "dxBarButton3" << true << "Turkish"
                            << "Turkish";
    QTest::newRow("hint 4") << "dxBarButton4" << true << "English"
                            << "English";
}

// A new table starts at index 2, the built-in Turkish. Switching to 1 applies English and is
// reported by the master; switching back to 2 restores the Turkish texts and the dispatcher index.
void TestTextTable::mainWindowSwitch() {
    QFETCH(QString, element);
    QFETCH(bool, isHint);
    QFETCH(QString, english);
    QFETCH(QString, turkish);
    MainFormFixture w;
    TTextTable t(&w, "TMainForm", nullptr);
    // The master wraps t, so its ActiveLanguage follows the index set on t.
    TextTableMaster master(t);
    const auto text = [&] { return isHint ? w.hint(element) : w.caption(element); };

    QCOMPARE(t.ActiveLanguage(), 2);
    t.SetActiveLanguage(1);
    QCOMPARE(master.ActiveLanguage(), 1);
    QCOMPARE(text(), english);
    t.SetActiveLanguage(2);
    QCOMPARE(text(), turkish);
    QCOMPARE(master.DispatcherLanguage(), 2);
}

// Switching from 2 to 3 changes the index but writes no element, so the built-in Turkish texts
// remain. Dialog words still come in English under 3.
void TestTextTable::languageThreeKeepsBuiltInTexts() {
    MainFormFixture w;
    TTextTable t(&w, "TMainForm", nullptr);
    TextTableMaster master(t);
    t.SetActiveLanguage(3);
    QCOMPARE(t.ActiveLanguage(), 3);
    QCOMPARE(w.caption("TMainForm"), "ORVEXA Ön Ödemeli Sayaç Yönetim Programı v1.77");
    QCOMPARE(w.caption("cxButton1"), "Abone Tanımla");
    QCOMPARE(w.hint("dxBarButton4"), "İngilizce");
    QCOMPARE(t.DialogWord("Yes"), "&Yes");

    // A window opened now takes 3 over: built-in texts, fetched texts in English.
    QWidget yukle;
    auto* b = new QPushButton("Yükle", &yukle);
    b->setObjectName("cxButton1");
    // Two arguments, with no third one, make a table that joins the current master.
    // TakeOverLanguage copies index 3, which keeps the button's built-in text, while fetched
    // strings fall back to English.
    TTextTable linked(&yukle, "TYukleForm");
    linked.TakeOverLanguage();
    QCOMPARE(linked.ActiveLanguage(), 3);
    QCOMPARE(b->text(), "Yükle");
    QCOMPARE(linked.GetTextOrDefault("IDS_3"),
             "Unable to find loader devece. Check serial port (1)");
}

// Setting the index the table already has applies nothing. Trace: "changed" survives setting 2 at
// creation; switching to 1 writes "Define Subscriber"; "changed again" survives a second 1;
// switching to 2 restores "Abone Tanımla".
void TestTextTable::sameIndexAppliesNothing() {
    MainFormFixture w;
    TTextTable t(&w, "TMainForm", nullptr);
    w.button("cxButton1")->setText("changed");
    t.SetActiveLanguage(2);  // the index at creation
    QCOMPARE(w.caption("cxButton1"), "changed");

    t.SetActiveLanguage(1);
    QCOMPARE(w.caption("cxButton1"), "Define Subscriber");
    w.button("cxButton1")->setText("changed again");
    t.SetActiveLanguage(1);
    QCOMPARE(w.caption("cxButton1"), "changed again");
    QCOMPARE(w.caption("cxButton2"), "Write to the Card");

    t.SetActiveLanguage(2);
    QCOMPARE(w.caption("cxButton1"), "Abone Tanımla");
}

// Only 1 to 3 are accepted. The message names the window and the rejected value; the INT_MIN row
// checks that the full "-2147483648" is printed.
void TestTextTable::refusedIndex_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("0") << 0 << "TMainForm: 0 is not a valid language index (1 to 3)";
    QTest::newRow("4") << 4 << "TMainForm: 4 is not a valid language index (1 to 3)";
    QTest::newRow("-1") << -1 << "TMainForm: -1 is not a valid language index (1 to 3)";
    QTest::newRow("int min") << int(INT_MIN)
                             << "TMainForm: -2147483648 is not a valid language index (1 to 3)";
}

// After the LanguageError the index stays at 1 and no element is rewritten: cxButton1 keeps its
// English text and cxButton2 keeps the text set by hand.
void TestTextTable::refusedIndex() {
    QFETCH(int, value);
    QFETCH(QString, message);
    MainFormFixture w;
    TTextTable t(&w, "TMainForm", nullptr);
    t.SetActiveLanguage(1);
    w.button("cxButton2")->setText("by hand");
    try {
        t.SetActiveLanguage(value);
        QFAIL("no error");
    } catch (const LanguageError& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
    QCOMPARE(t.ActiveLanguage(), 1);
    QCOMPARE(w.caption("cxButton1"), "Define Subscriber");
    QCOMPARE(w.caption("cxButton2"), "by hand");
}

// Fetched strings by window, index and key. Index 3 falls back to English, leading and trailing
// blanks are kept, the same key can differ per window, an unknown key or window gives an empty
// string, an empty Turkish entry falls back to English, and the first of two equal keys wins.
void TestTextTable::fetchedTexts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString okuEn =
        "Unsuccessful read operation. Check serial port and the device turned on (3)";
    const QString yukleEn = "Unable to find loader devece. Check serial port (1)";
    QTest::newRow("oku IDS_3 en") << "TOkuForm" << 1 << "IDS_3" << okuEn;
    QTest::newRow("yukle IDS_3 en") << "TYukleForm" << 1 << "IDS_3" << yukleEn;
    QTest::newRow("oku IDS_3 tr")
        << "TOkuForm" << 2 << "IDS_3"
        << "Okuma işlemi başarısız. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve "
           "çalışır halde olduğundan emin olun (3)";
    QTest::newRow("yukle IDS_3 tr")
        << "TYukleForm" << 2 << "IDS_3"
        << "Yükleme cihazı bulunamadı. Seri Portun doğru seçildiğinden ve cihazın hazır takılı ve "
           "çalışır halde olduğundan emin olun (1)";
    QTest::newRow("third column falls back") << "TOkuForm" << 3 << "IDS_3" << okuEn;
    QTest::newRow("blanks kept") << "TYukleForm" << 2 << "IDS_0"
                                 << " Kontör";
    QTest::newRow("blanks kept en") << "TYukleForm" << 1 << "IDS_12"
                                    << "Operation is failed. Check serial port and the device (5) "
                                       "or please enter different contour amount . ";
    QTest::newRow("same key, other window") << "TIslemlerForm" << 2 << "CUSTOMER_NAME"
                                            << "Abone İsmi:";
    QTest::newRow("same key, loading form") << "TYukleForm" << 2 << "CUSTOMER_NAME"
                                            << "Aranan Abone İsmi Girin:";
    QTest::newRow("missing key") << "TYukleForm" << 1 << "IDS_10"
                                 << "";
    QTest::newRow("key of another window only") << "TOkuForm" << 1 << "IDS_29"
                                                << "";
    QTest::newRow("unknown window") << "TNoForm" << 1 << "IDS_1"
                                    << "";
    QTest::newRow("empty turkish falls back") << "TTestForm" << 2 << "ONLY_ENGLISH"
                                              << "English only";
    QTest::newRow("first of two entries") << "TTestForm" << 2 << "DUP"
                                          << "birinci";
}

// A bare widget is enough because GetTextOrDefault reads only the table rows, not the elements.
void TestTextTable::fetchedTexts() {
    QFETCH(QString, window);
    QFETCH(int, language);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QWidget w;
    TTextTable t(&w, window, nullptr);
    t.SetActiveLanguage(language);
    QCOMPARE(t.GetTextOrDefault(key), expected);
}

// A table created with no master keeps index 2, applies nothing and has no dialog words. Once a
// master exists, joining alone applies nothing; TakeOverLanguage then copies the master's index
// and applies the rows, grid headers included.
void TestTextTable::linkedWindowsTakeOverLanguage() {
    // The login dialog opens before the main window: it joins nothing.
    {
        QWidget login;
        login.setWindowTitle("Operatör Girişi");
        TTextTable t(&login, "TUserForm");
        t.TakeOverLanguage();
        QCOMPARE(t.ActiveLanguage(), 2);
        QCOMPARE(login.windowTitle(), "Operatör Girişi");
        QCOMPARE(t.DialogWord("Yes"), QString());
    }

    // Declaration order makes the master go first, then its table, then the window. master is also
    // reset explicitly to check that current() becomes null.
    auto main = std::make_unique<MainFormFixture>();
    auto masterTable = std::make_unique<TTextTable>(main.get(), "TMainForm", nullptr);
    auto master = std::make_unique<TextTableMaster>(*masterTable);
    QCOMPARE(TextTableMaster::current(), master.get());
    masterTable->SetActiveLanguage(1);

    {
        UsersFixture users;
        TTextTable t(&users, "TKullanicilarForm");
        registerUserColumns(t, &users.model);
        QCOMPARE(t.ActiveLanguage(), 2);  // joining applies nothing
        QCOMPARE(users.windowTitle(), "Kullanıcı Düzenle");
        t.TakeOverLanguage();
        QCOMPARE(t.ActiveLanguage(), 1);
        QCOMPARE(users.windowTitle(), "Modify User");
        QCOMPARE(users.header(0), "User Name");
        QCOMPARE(users.header(1), "Password");
        QCOMPARE(users.header(2), "Authority Number");
        QCOMPARE(users.ok->text(), "OK");
        // Label1 has no English row for this window, so its Turkish text stays.
        QCOMPARE(users.site->text(), "Site İsmi:");  // no English entry
        QCOMPARE(t.DialogWord("Yes To All"), "Yes to &All");
        QCOMPARE(t.DialogWord("Ignore"), "&Ignore");
    }

    masterTable->SetActiveLanguage(2);
    {
        UsersFixture users;
        TTextTable t(&users, "TKullanicilarForm");
        registerUserColumns(t, &users.model);
        t.TakeOverLanguage();
        QCOMPARE(users.header(0), "Kullanıcı İsmi");
        QCOMPARE(users.ok->text(), "TAMAM");
        QCOMPARE(t.DialogWord("Ignore"), "%Gözardı et");
        QCOMPARE(t.DialogWord("No"), "&Hayır");
    }

    // A grid model that went away before a switch is left alone.
    {
        UsersFixture users;
        TTextTable t(&users, "TKullanicilarForm");
        // Three columns so all three registered keys name existing columns; the model is then
        // destroyed before the switch.
        auto gone = std::make_unique<QStandardItemModel>(0, 3);
        registerUserColumns(t, gone.get());
        gone.reset();
        t.SetActiveLanguage(1);
        QCOMPARE(users.windowTitle(), "Modify User");
    }

    master.reset();
    QCOMPARE(TextTableMaster::current(), nullptr);
}

// Covers one element of every kind. Keys with no widget of their own are served by callbacks: the
// generic registerTarget for an other-strings key and the section overload for a display label.
void TestTextTable::everySection() {
    TestFormFixture w;
    TTextTable t(&w, "TTestForm", nullptr);
    QString rowCaption = "Kontör";
    QString displayLabel;
    t.registerTarget("vgKontorRow.Properties.Caption", [&](const QString& s) { rowCaption = s; });
    t.registerTarget(TextSection::stDisplayLabels, "fldIsim",
                     [&](const QString& s) { displayLabel = s; });

    t.SetActiveLanguage(1);
    QCOMPARE(w.windowTitle(), "Test window");
    QCOMPARE(w.grp->title(), "Values");
    QCOMPARE(w.lbl->text(), "Name:");
    QCOMPARE(w.lbl->toolTip(), "The name");
    // The line edit's caption row targets the typed text; the test expects that text unchanged.
    QCOMPARE(w.edit->text(), "user text");  // a caption never overwrites typed text
    QCOMPARE(w.edit->placeholderText(), "Search");
    QCOMPARE(w.chk->text(), "Active");
    QCOMPARE(items(w.combo), (QStringList{"Cash", "Credit Card", "Cheque"}));
    // The combo's items are replaced from the comma text, yet index 2 stays selected.
    QCOMPARE(w.combo->currentIndex(), 2);
    QCOMPARE(w.model.headerData(0, Qt::Horizontal).toString(), "Ad");
    QCOMPARE(w.model.headerData(1, Qt::Horizontal).toString(), "Sum");
    QCOMPARE(rowCaption, "Contour");
    QCOMPARE(displayLabel, "Name");

    t.SetActiveLanguage(2);
    QCOMPARE(w.windowTitle(), "Deneme penceresi");
    // An empty Turkish entry writes nothing, so the English caption from the previous switch stays
    // visible.
    QCOMPARE(w.lbl->text(), "Name:");  // empty Turkish entry changes nothing
    QCOMPARE(w.lbl->toolTip(), "İsim");
    QCOMPARE(items(w.combo), (QStringList{"Nakit", "Kredi Kartı", "Çek"}));
    QCOMPARE(w.chk->text(), "Aktif");
    QCOMPARE(w.model.headerData(1, Qt::Horizontal).toString(), "Tutar");
    QCOMPARE(rowCaption, "Kontör");
    QCOMPARE(displayLabel, "İsim");
    QCOMPARE(w.model.columnCount(), 2);  // "[7]" is beyond the grid: skipped
}

// The rows are listed in reverse section order, and captions and hints share key "a". The recorded
// order shows that sections are applied as captions, hints, display labels, multi-lines, other
// strings, collections, whatever the row order. The stStrings row never reaches its target.
void TestTextTable::sectionOrder() {
    static const TextRow rows[] = {
        {"TOrderForm", TextSection::stCollections, "e", "collections", ""},
        {"TOrderForm", TextSection::stOtherStrings, "d", "other strings", ""},
        {"TOrderForm", TextSection::stMultiLines, "c", "multi-lines", ""},
        {"TOrderForm", TextSection::stDisplayLabels, "b2", "display labels", ""},
        {"TOrderForm", TextSection::stHints, "a", "hints", ""},
        {"TOrderForm", TextSection::stCaptions, "a", "captions", ""},
        {"TOrderForm", TextSection::stStrings, "f", "strings", ""},
    };
    RegisterTextRows(rows);
    QWidget w;
    TTextTable t(&w, "TOrderForm", nullptr);
    QStringList order;
    const auto record = [&](const QString& s) { order << s; };
    // "b2" is registered with the generic overload, yet its display-label row is still delivered
    // to it.
    for (const char* key : {"a", "b2", "c", "d", "e", "f"}) t.registerTarget(key, record);
    t.SetActiveLanguage(1);
    QCOMPARE(order, (QStringList{"captions", "hints", "display labels", "multi-lines",
                                 "other strings", "collections"}));
}

// Grid rows and categories are reached either by their plain name as a caption or as
// "<name>.Properties.Caption" under other strings. catKart has no Turkish entry, so after
// switching back it keeps "Card" rather than its built-in "Kart Bilgileri".
void TestTextTable::propertyGridCaptions() {
    static const TextRow rows[] = {
        {"TGridForm", TextSection::stOtherStrings, "vgKontorRow.Properties.Caption", "Contour",
         "Kontör"},
        {"TGridForm", TextSection::stCaptions, "vgT0Row", "Price T0", "T0 Fiyatı"},
        {"TGridForm", TextSection::stOtherStrings, "catKart.Properties.Caption", "Card", ""},
        {"TGridForm", TextSection::stCaptions, "catTarife", "Tariff", "Tarife"},
    };
    RegisterTextRows(rows);
    QWidget w;
    auto* grid = new TPropertyGrid(&w);
    grid->addCategory("catKart", "Kart Bilgileri");
    TPropertyRow* kontor = grid->addInteger("vgKontorRow", "Kontör", 0, 999999, "000000");
    kontor->setValue(120);
    grid->addCategory("catTarife", "Tarife");
    grid->addDecimal("vgT0Row", "T0 Fiyatı", 999.99, "000.00");
    // What the user reads: the labels of the grid.
    const auto shown = [&] {
        QStringList l;
        for (const QLabel* label : grid->findChildren<QLabel*>()) l << label->text();
        return l;
    };
    TTextTable t(&w, "TGridForm", nullptr);

    t.SetActiveLanguage(1);
    QCOMPARE(grid->row("vgKontorRow")->caption(), "Contour");
    QCOMPARE(grid->row("vgT0Row")->caption(), "Price T0");
    QCOMPARE(grid->row("catKart")->caption(), "Card");
    QCOMPARE(grid->row("catTarife")->caption(), "Tariff");
    for (const char* text : {"Contour", "Price T0", "Card", "Tariff"})
        QVERIFY2(shown().contains(text), text);
    // The value 120 is shown through the "000000" mask as "000120"; changing captions must not
    // reformat it.
    QCOMPARE(kontor->text(), "000120");  // the value is no caption

    t.SetActiveLanguage(2);
    QCOMPARE(grid->row("vgKontorRow")->caption(), "Kontör");
    QCOMPARE(grid->row("vgT0Row")->caption(), "T0 Fiyatı");
    QCOMPARE(grid->row("catKart")->caption(), "Card");  // no Turkish entry
    QCOMPARE(grid->row("catTarife")->caption(), "Tarife");
    QVERIFY(!shown().contains("Contour"));
    QCOMPARE(kontor->text(), "000120");
}

// A comma or a blank separates items. Double quotes group text, and a doubled quote inside quotes
// is one literal quote. Empty items are kept, even after a trailing comma. Empty input gives no
// items, and an unterminated quote takes the rest of the text.
void TestTextTable::commaText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("blank separates") << "a b" << QStringList{"a", "b"};
    QTest::newRow("quoted") << "\"Kredi Kartı\",Peşin" << QStringList{"Kredi Kartı", "Peşin"};
    QTest::newRow("quote in quotes") << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
    QTest::newRow("empty item") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("unterminated quote") << "\"abc" << QStringList{"abc"};
}

void TestTextTable::commaText() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(TTextTable::SplitCommaText(text), lines);
}

QTEST_MAIN(TestTextTable)
#include "tst_texttable.moc"
