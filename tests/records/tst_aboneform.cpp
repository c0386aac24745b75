// The subscriber registry on a real database file, driven through its widgets.
#include <QHeaderView>
#include <QSqlError>
#include <QtTest>

#include "aboneform.h"
#include "database.h"
#include "databaseschema.h"
#include "guards.h"
#include "programpath.h"
#include "scriptedprompts.h"
#include "tdm.h"
#include "testsite.h"

namespace {
using Field = TAboneRecord::Field;

// The main window's language for the windows made while it lives.
struct MainLanguage {
    explicit MainLanguage(int language) { table.SetActiveLanguage(language); }
    QWidget window;
    TTextTable table{&window, "TMainForm", nullptr};
    TextTableMaster master{table};
};

QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Types text, letters beyond ASCII included, as key presses.
void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
}

// The editor the grid opened, a direct child of its viewport.
QWidget* openEditor(TAboneForm& form, int row, int column) {
    QTableView* grid = form.cxGrid1;
    grid->setCurrentIndex(form.AboneList.index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    for (QWidget* w : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) return w;
    return nullptr;
}

// Replaces a cell's value by typing, and stores it the way the keyboard does.
void typeIntoCell(TAboneForm& form, int row, int column, const QString& typed) {
    QWidget* editor = openEditor(form, row, column);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    const QStringList lines = typed.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
        typeText(editor, lines[i]);
    }
    const bool multiLine = qobject_cast<QPlainTextEdit*>(editor);
    QTest::keyClick(editor, Qt::Key_Return, multiLine ? Qt::ControlModifier : Qt::NoModifier);
}

QStringList columnOf(const TAboneModel& m, int column) {
    QStringList values;
    for (int row = 0; row < m.rowCount(); ++row)
        values << m.data(m.index(row, column), Qt::DisplayRole).toString();
    return values;
}
}  // namespace

class AboneFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    Installed<ScriptedPrompts> shown{SetPrompts};
    TestSite site{dir.filePath("orvexa.mdb")};

    TDatabaseSite dbSite() const { return site.site(); }

    // Runs statements on a connection of the test's own.
    void exec(const QStringList& statements) {
        TDbConnection con("raw", dbSite());
        for (const QString& sql : statements) {
            QSqlQuery q(con.database());
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
    }
    QVariant value(const QString& sql, const QVariantList& binds = {}) {
        TDbConnection con("check", dbSite());
        QVariant v;
        {
            QSqlQuery q(con.database());
            q.prepare(sql);
            for (const QVariant& b : binds) q.addBindValue(b);
            if (q.exec() && q.next()) v = q.value(0);
        }
        return v;
    }
    // A trigger "refuse" on ABONE: `event` as "BEFORE INSERT", its body in the
    // file's SQL or in PL/pgSQL on a server.
    void trigger(const QString& event, const QString& fileBody, const QString& serverBody) {
        if (!site.onServer())
            exec({"CREATE TRIGGER refuse " + event + " ON ABONE BEGIN " + fileBody + " END"});
        else
            exec({"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN " +
                      serverBody + " END$$",
                  "CREATE TRIGGER refuse " + event +
                      " ON ABONE FOR EACH ROW EXECUTE FUNCTION refuse()"});
    }
    int aboneCount() { return value("SELECT COUNT(*) FROM ABONE").toInt(); }

    void typeEntry(TAboneForm& f, const QString& isim, const QString& serial) {
        typeText(f.Isim, isim);
        QTest::keyClicks(f.Apartman, "B Blok");
        QTest::keyClicks(f.Kat, "3");
        QTest::keyClicks(f.Daire, "12");
        typeText(f.Adres, tr8("Gül Sok. No: 3"));
        QTest::keyClick(f.Adres, Qt::Key_Return);
        typeText(f.Adres, tr8("Çankaya / Ankara"));
        QTest::keyClicks(f.Tel1, "02325551234");
        f.SayacSeriNo->setText(serial);  // also blanks, which cannot be typed
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        SetProgramFilePath(dir.filePath("orvexa"));
        // Two subscribers, made once and copied for each test.
        ORVEXA_SET_UP_TEST_SITE(site);
        site.createTemplate("Op", "1");
        TDM dm(nullptr, site.templateSite());
        QVERIFY(dm.dbAboneEkle(tr8("Ayşe Yılmaz"), tr8("A Blok\nAnkara"), "(0312) 555 12 34", "",
                               "10482731", "A Blok", "1", "2", 0, 1));
        QVERIFY(dm.dbAboneEkle(tr8("Mehmet Öztürk"), "A Blok", "", "", "10482744", "A Blok", "2",
                               "5", 25, 2));
        dm.adoCon.close();
    }
    void cleanupTestCase() { SetProgramFilePath(QString()); }
    void init() {
        QString why;
        QVERIFY2(site.renew(&why), qPrintable(why));
        shown->shown.clear();
        shown->answers.clear();
    }

    // "Tamam" by the meter number typed: saved, refused as a duplicate (in
    // Turkish whatever the language), or nothing at all.
    void okOutcomes_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("new") << 2 << "12345678"
                             << "saved";
        QTest::newRow("new with blanks") << 2 << " 12345678 "
                                         << "saved";
        QTest::newRow("empty") << 2 << ""
                               << "nothing";
        QTest::newRow("only blanks") << 2 << "   "
                                     << "nothing";
        QTest::newRow("registered") << 2 << "10482731"
                                    << "duplicate";
        QTest::newRow("registered with blanks") << 2 << " 10482744\t"
                                                << "duplicate";
        // A short number is kept as eight digits, zero padded.
        QTest::newRow("new, short") << 2 << "5678"
                                    << "saved";
        QTest::newRow("registered, English") << 1 << "10482731"
                                             << "duplicate";
    }
    void okOutcomes() {
        QFETCH(int, language);
        QFETCH(QString, serial);
        QFETCH(QString, outcome);
        MainLanguage lang(language);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        typeEntry(f, "Ali Veli", serial);
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);

        const bool saved = outcome == "saved";
        QCOMPARE(aboneCount(), saved ? 3 : 2);
        QCOMPARE(f.AboneList.rowCount(), saved ? 3 : 2);
        if (outcome == "duplicate") {
            QCOMPARE(shown->shown.size(), 1);
            QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
            QCOMPARE(shown->shown[0].text,
                     tr8("Error : Girdiğiz \"Sayaç Seri No\" zaten var . Lütfen farklı \"Sayaç "
                         "Seri No\" giriniz ."));
        } else {
            QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        }
        // Refused or not tried: everything typed stays.
        QCOMPARE(f.Isim->text(), saved ? QString() : QString("Ali Veli"));
        QCOMPARE(f.SayacSeriNo->text(), saved ? QString() : serial);
        QCOMPARE(f.Tel1->displayText(),
                 saved ? QString("(____) ___ __ __") : QString("(0232) 555 12 34"));
        if (saved)
            QCOMPARE(value("SELECT ISIM FROM ABONE WHERE SAYAC_NO = ?",
                           {serial.trimmed().rightJustified(8, '0')})
                         .toString(),
                     QString("Ali Veli"));
        if (saved && serial == "5678") {
            // The same number typed with its zeros is the same meter.
            typeEntry(f, "Başka", "00005678");
            QTest::mouseClick(f.cxButton1, Qt::LeftButton);
            QCOMPARE(aboneCount(), 3);
            QCOMPARE(shown->shown.size(), 1);
        }
    }

    // Every field lands in its column; afterwards the eight text fields are
    // empty, the numbers keep theirs, the new row is current in the grid.
    void saveStoresEveryField() {
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        typeEntry(f, tr8("Çağrı Işık"), "00000042");
        QTest::keyClicks(f.Tel2, "0532");
        QTest::keyClicks(f.ceBakiye, "12.5");
        f.ceCarpan->selectAll();
        QTest::keyClicks(f.ceCarpan, "2");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));

        TDbConnection con("row", dbSite());
        {
            QSqlQuery q(con.database());
            QVERIFY(
                q.exec("SELECT ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, "
                       "BAKIYE, CARPAN FROM ABONE WHERE SAYAC_NO = '00000042'"));
            QVERIFY(q.next());
            const QVariantList expected = {tr8("Çağrı Işık"),
                                           tr8("Gül Sok. No: 3\nÇankaya / Ankara"),
                                           "(0232) 555 12 34",
                                           "(0532)",
                                           "00000042",
                                           "B Blok",
                                           "3",
                                           "12",
                                           12.5,
                                           2.0};
            for (int i = 0; i < expected.size(); ++i) QCOMPARE(q.value(i), expected[i]);
        }
        for (QLineEdit* e : {f.Isim, f.Apartman, f.Kat, f.Daire, f.SayacSeriNo})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        for (QLineEdit* e : {f.Tel1, f.Tel2}) QCOMPARE(e->displayText(), "(____) ___ __ __");
        QVERIFY(f.Adres->toPlainText().isEmpty());
        QCOMPARE(f.ceBakiye->text(), QString("12.5"));
        QCOMPARE(f.ceCarpan->value(), 2.0);
        QCOMPARE(f.focusWidget(), f.Isim);
        const QModelIndex current = f.cxGrid1->currentIndex();
        QCOMPARE(f.AboneList.record(current.row()).text[Field::SAYAC_NO], QString("00000042"));
        // The two-line address shows both lines.
        QVERIFY(f.cxGrid1->rowHeight(current.row()) >
                f.cxGrid1->rowHeight(f.AboneList.rowOfSayacNo("10482744")));
    }

    // A telephone is stored as typed: nothing typed stores empty text, never
    // the bare mask.
    void telephoneAsStored_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("untouched") << ""
                                   << "";
        QTest::newRow("whole") << "02325551234"
                               << "(0232) 555 12 34";
        QTest::newRow("area code only") << "0232"
                                        << "(0232)";
        QTest::newRow("partly") << "023255"
                                << "(0232) 55";
    }
    void telephoneAsStored() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        QTest::keyClicks(f.Tel2, typed);
        f.SayacSeriNo->setText("777");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QCOMPARE(value("SELECT TEL2 FROM ABONE WHERE SAYAC_NO = '00000777'"), QVariant(stored));
    }

    // The number fields: at most ten significant digits, "." before the
    // decimals, the multiplier never below 1.
    void numberFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        QTest::newRow("balance") << "ceBakiye"
                                 << "1234.75"
                                 << "1234.75" << 1234.75;
        QTest::newRow("balance, eleventh digit refused") << "ceBakiye"
                                                         << "12345678901"
                                                         << "1234567890" << 1234567890.0;
        QTest::newRow("balance, comma refused") << "ceBakiye"
                                                << "3,5"
                                                << "35" << 35.0;
        QTest::newRow("multiplier") << "ceCarpan"
                                    << "2.5"
                                    << "2.5" << 2.5;
        QTest::newRow("multiplier below 1") << "ceCarpan"
                                            << "0.5"
                                            << "1" << 1.0;
        QTest::newRow("multiplier emptied") << "ceCarpan"
                                            << ""
                                            << "1" << 1.0;
        QTest::newRow("multiplier negative") << "ceCarpan"
                                             << "-3"
                                             << "3" << 3.0;
    }
    void numberFields() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, value);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        QCOMPARE(f.ceBakiye->text(), QString("0"));
        QCOMPARE(f.ceCarpan->text(), QString("1"));
        auto* edit = f.findChild<TNumberEdit*>(field);
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        f.SayacSeriNo->setText("555");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(edit->value(), value);
        const QString column = field == "ceBakiye" ? "BAKIYE" : "CARPAN";
        QCOMPARE(
            this->value("SELECT " + column + " FROM ABONE WHERE SAYAC_NO = '00000555'").toDouble(),
            value);
    }

    // The database refuses the row: said why in the active language, not
    // taken as saved. A number registered meanwhile is named.
    void refusedInsert_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("serverTrigger");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsInFile");
        const QString refuse = "SELECT RAISE(ABORT, 'no new subscribers');";
        const QString serverRefuse = "RAISE EXCEPTION 'no new subscribers';";
        // Another program's row arrives between the check and the insert. On
        // the server ours is then left out without an error.
        const QString meanwhile =
            "INSERT INTO ABONE (ISIM, SAYAC_NO) SELECT 'other', NEW.SAYAC_NO WHERE NEW.ISIM <> "
            "'other'; SELECT RAISE(FAIL, 'taken') WHERE NEW.ISIM <> 'other';";
        const QString serverMeanwhile =
            "IF NEW.ISIM <> 'other' THEN INSERT INTO ABONE (ISIM, SAYAC_NO) VALUES ('other', "
            "NEW.SAYAC_NO); RETURN NULL; END IF; RETURN NEW;";
        QTest::newRow("refused, Turkish") << 2 << refuse << serverRefuse
                                          << tr8("Abone kaydedilmedi.\nVeritabanı değerleri "
                                                 "kabul etmedi.")
                                          << 2;
        QTest::newRow("refused, English") << 1 << refuse << serverRefuse
                                          << "The customer was not saved.\nThe database refused "
                                             "the values."
                                          << 2;
        // A row left out without an error is not taken as saved.
        QTest::newRow("left out") << 1 << "SELECT RAISE(IGNORE);"
                                  << "RETURN NULL;"
                                  << "The customer was not saved.\nThe database refused "
                                     "the values."
                                  << 2;
        QTest::newRow("registered meanwhile")
            << 1 << meanwhile << serverMeanwhile
            << "The customer was not saved: the meter serial number 12345678 has been "
               "registered meanwhile."
            << 3;
    }
    void refusedInsert() {
        QFETCH(int, language);
        QFETCH(QString, trigger);
        QFETCH(QString, serverTrigger);
        QFETCH(QString, message);
        QFETCH(int, rowsInFile);
        MainLanguage lang(language);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        this->trigger("BEFORE INSERT", trigger, serverTrigger);
        typeEntry(f, "Ali Veli", "12345678");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);

        QCOMPARE(shown->shown.size(), 1);
        QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
        QVERIFY2(shown->shown[0].text.startsWith(message), qPrintable(shown->shown[0].text));
        QCOMPARE(f.Isim->text(), QString("Ali Veli"));
        QCOMPARE(f.Adres->toPlainText(), tr8("Gül Sok. No: 3\nÇankaya / Ankara"));
        QCOMPARE(f.Tel1->displayText(), QString("(0232) 555 12 34"));
        QCOMPARE(f.SayacSeriNo->text(), QString("12345678"));
        QCOMPARE(f.AboneList.rowCount(), 2);
        QCOMPARE(columnOf(f.AboneList, Field::SAYAC_NO), QStringList({"10482731", "10482744"}));
        QCOMPARE(value("SELECT COUNT(*) FROM ABONE WHERE ISIM = 'Ali Veli'").toInt(), 0);
        QCOMPARE(aboneCount(), rowsInFile);
    }

    // A cell typed over is stored at once, through the column's own editor.
    void editInPlace_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("display");
        QTest::newRow("name") << int(Field::ISIM) << tr8("Ayşe Şen") << QVariant(tr8("Ayşe Şen"))
                              << tr8("Ayşe Şen");
        QTest::newRow("address of two lines")
            << int(Field::ADRES) << tr8("Gül Sok. 3\nİzmir") << QVariant(tr8("Gül Sok. 3\nİzmir"))
            << tr8("Gül Sok. 3\nİzmir");
        QTest::newRow("telephone") << int(Field::TEL2) << "05324124567"
                                   << QVariant("(0532) 412 45 67") << "(0532) 412 45 67";
        QTest::newRow("telephone emptied") << int(Field::TEL1) << "" << QVariant("") << "";
        // A meter number is kept as the eight digits the card carries.
        QTest::newRow("meter number")
            << int(Field::SAYAC_NO) << "99" << QVariant("00000099") << "00000099";
        QTest::newRow("flat") << int(Field::DAIRE_NO) << "7A" << QVariant("7A") << "7A";
        QTest::newRow("balance") << int(Field::BAKIYE) << "-12.25" << QVariant(-12.25) << "-12.25";
        QTest::newRow("multiplier") << int(Field::CARPAN) << "3" << QVariant(3.0) << "3";
        QTest::newRow("multiplier below 1 kept")
            << int(Field::CARPAN) << "0.5" << QVariant(1.0) << "1";
    }
    void editInPlace() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, display);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int row = f.AboneList.rowOfSayacNo("10482731");
        typeIntoCell(f, row, column, typed);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        const QString name = TAboneRecord::ColumnName(column);
        const QVariant inFile = value("SELECT " + name + " FROM ABONE WHERE ID = 1");
        QCOMPARE(inFile.toString(), stored.toString());
        QCOMPARE(f.AboneList.data(f.AboneList.index(row, column), Qt::DisplayRole).toString(),
                 display);
        // Only that cell changed.
        QCOMPARE(value("SELECT COUNT(*) FROM ABONE WHERE ISIM = ?", {tr8("Mehmet Öztürk")}).toInt(),
                 1);
    }

    // Refused changes: why is shown, the old value is put back and stays in
    // the file.
    void refusedEdit_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("throughEditor");
        QTest::addColumn<QString>("message");
        const QString duplicate =
            tr8("Error : Girdiğiz \"Sayaç Seri No\" zaten var . Lütfen farklı \"Sayaç Seri No\" "
                "giriniz .");
        QTest::newRow("meter number registered")
            << int(Field::SAYAC_NO) << "10482744" << true << duplicate;
        QTest::newRow("meter number emptied") << int(Field::SAYAC_NO) << "" << true << duplicate;
        QTest::newRow("meter number of nine digits")
            << int(Field::SAYAC_NO) << "123456789" << false << duplicate;
        QTest::newRow("meter number with letters")
            << int(Field::SAYAC_NO) << "12a4" << false << duplicate;
        QTest::newRow("database refuses")
            << int(Field::ISIM) << "Yeni" << true << tr8("Değişiklik kaydedilmedi.\nVeritabanı");
    }
    void refusedEdit() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, throughEditor);
        QFETCH(QString, message);
        trigger("BEFORE UPDATE OF ISIM", "SELECT RAISE(ABORT, 'names are fixed');",
                "RAISE EXCEPTION 'names are fixed';");
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int row = f.AboneList.rowOfSayacNo("10482731");
        const QModelIndex cell = f.AboneList.index(row, column);
        const QString before = cell.data().toString();
        if (throughEditor)
            typeIntoCell(f, row, column, typed);
        else
            QVERIFY(!f.AboneList.setData(cell, typed, Qt::EditRole));
        QCOMPARE(shown->shown.size(), 1);
        QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
        QVERIFY2(shown->shown[0].text.startsWith(message), qPrintable(shown->shown[0].text));
        QCOMPARE(cell.data().toString(), before);
        const QString name = TAboneRecord::ColumnName(column);
        QCOMPARE(value("SELECT " + name + " FROM ABONE WHERE ID = 1").toString(), before);
    }

    // Deleting asks first, naming the subscriber; the operations stay.
    void deleteAsksFirst() {
        TDM dm(nullptr, dbSite());
        IslemRow op;
        op.ISIM = tr8("Mehmet Öztürk");
        op.SAYAC_NO = "10482744";
        op.KONTOR = 100;
        dm.AppendIslem(op);
        dm.AppendIslem(op);
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int row = f.AboneList.rowOfSayacNo("10482744");
        f.cxGrid1->setCurrentIndex(f.AboneList.index(row, Field::KAT));

        shown->answers = {QMessageBox::No};
        QTest::keyClick(f.cxGrid1, Qt::Key_Delete);
        QCOMPARE(shown->shown.size(), 1);
        QCOMPARE(shown->shown[0].kind, Prompts::Kind::Question);
        QCOMPARE(shown->shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(shown->shown[0].text,
                 tr8("\"Mehmet Öztürk\" abonesi (sayaç 10482744) silinsin mi?"));
        QCOMPARE(aboneCount(), 2);
        QCOMPARE(f.AboneList.rowCount(), 2);

        shown->answers = {QMessageBox::Yes};
        QTest::keyClick(f.cxGrid1, Qt::Key_Delete);
        QCOMPARE(aboneCount(), 1);
        QCOMPARE(value("SELECT COUNT(*) FROM ABONE WHERE SAYAC_NO = '10482744'").toInt(), 0);
        QCOMPARE(columnOf(f.AboneList, Field::SAYAC_NO), QStringList{"10482731"});
        QCOMPARE(value("SELECT COUNT(*) FROM ISLEMLER WHERE SAYAC_NO = '10482744'").toInt(), 2);
    }

    void captions_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("turkish");
        const struct {
            const char* element;
            const char* english;
            const char* turkish;
        } rows[] = {
            {"TAboneForm", "Define new customer", "Yeni Abone Tanımlama Formu"},
            {"cxLabel1", "Customer Name:", "Müşteri Adı"},
            {"cxLabel2", "Apartment:", "Apartman"},
            {"cxLabel3", "Floor:", "Kat:"},
            {"cxLabel4", "Flat No:", "Daire No:"},
            {"cxLabel5", "Address:", "Adres:"},
            {"cxLabel6", "Phone# 1:", "Tel #1:"},
            {"cxLabel7", "Phone# 2:", "Tel #2:"},
            {"cxLabel8", "Meter Serial Number:", "Sayaç No"},
            {"cxLabel9", "Balance:", "Bakiye:"},
            {"cxLabel10", "Current Coef:", "Akım Çarpanı:"},
            {"cxButton1", "OK", "Tamam"},
            {"cxButton2", "Cancel", "İptal"},
            {"column 0", "Name", "İsim"},
            {"column 1", "Address", "Adres"},
            {"column 2", "Phone# 1", "Tel #1"},
            {"column 3", "Phone# 2", "Tel #2"},
            {"column 4", "Meter Serial No", "Sayaç No"},
            {"column 5", "Aparttment", "Apartman"},
            {"column 6", "Floor", "Kat"},
            {"column 7", "Flat No:", "Daire"},
            {"column 8", "Balance", "Bakiye"},
            {"column 9", "Current Coef", "Akım Çarpanı"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.element) << r.element << tr8(r.english) << tr8(r.turkish);
    }
    void captions() {
        QFETCH(QString, element);
        QFETCH(QString, english);
        QFETCH(QString, turkish);
        for (int language : {1, 2}) {
            MainLanguage lang(language);
            TDM dm(nullptr, dbSite());
            TAboneForm f(dm);
            QString text;
            if (element == "TAboneForm")
                text = f.windowTitle();
            else if (element.startsWith("column "))
                text = f.cxGrid1->model()
                           ->headerData(element.mid(7).toInt(), Qt::Horizontal)
                           .toString();
            else if (auto* label = f.findChild<QLabel*>(element))
                text = label->text();
            else if (auto* button = f.findChild<QPushButton*>(element))
                text = button->text();
            QCOMPARE(text, language == 1 ? english : turkish);
        }
    }

    // A click on a caption sorts: text in Turkish order, numbers as numbers;
    // a second click reverses, a third goes back to the order of entry.
    void sortByCaption_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("values");  // in the order of entry
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("Turkish letters")
            << int(Field::ISIM)
            << QStringList{tr8("Zeki"), tr8("Çınar"), tr8("Cem"),  tr8("İnci"), tr8("Irmak"),
                           tr8("Şule"), tr8("Selin"), tr8("Öykü"), tr8("Ozan"), tr8("Ülkü"),
                           tr8("Umut"), tr8("ilik"),  tr8("ılık")}
            << QStringList{tr8("Cem"),  tr8("Çınar"), tr8("ılık"), tr8("Irmak"), tr8("ilik"),
                           tr8("İnci"), tr8("Ozan"),  tr8("Öykü"), tr8("Selin"), tr8("Şule"),
                           tr8("Umut"), tr8("Ülkü"),  tr8("Zeki")};
        QTest::newRow("numbers") << int(Field::BAKIYE) << QStringList{"9", "10", "-1", "2.5"}
                                 << QStringList{"-1", "2.5", "9", "10"};
    }
    void sortByCaption() {
        QFETCH(int, column);
        QFETCH(QStringList, values);
        QFETCH(QStringList, sorted);
        exec({"DELETE FROM ABONE"});
        {
            TDM seed(nullptr, dbSite());
            for (int i = 0; i < values.size(); ++i) {
                const bool number = column == Field::BAKIYE;
                QVERIFY(seed.dbAboneEkle(number ? QString("A%1").arg(i) : values[i], "", "", "",
                                         QString::number(100 + i), "", "", "",
                                         number ? values[i].toDouble() : 0, 1));
            }
        }
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(columnOf(f.AboneList, column), values);
        // The subscriber of the current cell stays current.
        f.cxGrid1->setCurrentIndex(f.AboneList.index(1, column));
        QHeaderView* header = f.cxGrid1->horizontalHeader();
        const QPoint caption(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QStringList reversed = sorted;
        std::reverse(reversed.begin(), reversed.end());
        for (const QStringList& expected : {sorted, reversed, values}) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, caption);
            QCOMPARE(columnOf(f.AboneList, column), expected);
            QCOMPARE(f.cxGrid1->currentIndex().data().toString(), values[1]);
        }
    }

    // Closing by "İptal" or by the close box closes the list and the data
    // module's connection.
    void closing_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("İptal") << true;
        QTest::newRow("close box") << false;
    }
    void closing() {
        QFETCH(bool, byButton);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(dm.adoCon.isOpen());
        QCOMPARE(f.AboneList.rowCount(), 2);
        if (byButton)
            QTest::mouseClick(f.cxButton2, Qt::LeftButton);
        else
            f.close();
        QVERIFY(!f.isVisible());
        QVERIFY(!f.AboneList.isOpen());
        QVERIFY(!dm.adoCon.isOpen());
    }
};

QTEST_MAIN(AboneFormTest)
#include "tst_aboneform.moc"
