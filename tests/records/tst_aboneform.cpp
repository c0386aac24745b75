// The subscriber registry on a real database file, driven through its widgets.
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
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
    // The language is set in the body, after all three members are built.
    explicit MainLanguage(int language) { table.SetActiveLanguage(language); }
    // Declared before table, which takes its address, so the window is built first and destroyed
    // last.
    QWidget window;
    TTextTable table{&window, "TMainForm", nullptr};
    // Kept as long as the struct. Tests hold a MainLanguage for their whole body, so every form
    // they make sees the language. 1 gives the English captions and 2 the Turkish ones.
    TextTableMaster master{table};
};

// Every literal with Turkish letters goes through this, so its UTF-8 bytes are read as UTF-8.
QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Types text, letters beyond ASCII included, as key presses.
void typeText(QWidget* widget, const QString& text) {
    // keyClick takes a char, so letters beyond ASCII go as press and release events that carry
    // their text. This works per UTF-16 unit, which is why text of wideCharacters is always
    // pasted, never typed.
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
    // The first subscriber's row is found by its meter number, as the grid's order of rows is that
    // of the model.
    grid->setCurrentIndex(form.AboneList.index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    // Only direct children of the viewport are searched, so parts inside the editor are not taken
    // for it. nullptr comes back when no editor is visible, and callers QVERIFY it.
    for (QWidget* w : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) return w;
    return nullptr;
}

// Replaces what a field or editor holds: typed as key presses (a line break
// as Return), or pasted from the clipboard with Ctrl+V.
void replaceText(QWidget* field, const QString& text, bool paste = false) {
    // Ctrl+A and Delete empty the field first, so numbers that start as "0" or "1" are replaced,
    // not appended to.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    // "a\nb" is typed as a, Return, b. Empty text is one empty line and types nothing.
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(field, Qt::Key_Return);
        typeText(field, lines[i]);
    }
}

// Pastes at the cursor: by Ctrl+V, or by the field's context menu.
void pasteInto(QWidget* field, const QString& text, bool byMenu) {
    QGuiApplication::clipboard()->setText(text);
    if (!byMenu) return QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    // A keyboard context-menu event near the field's corner brings up its menu.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2),
                            field->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QLineEdit::tr("&Paste"))) paste = a;
    QVERIFY(paste);
    paste->trigger();
    menu->close();
}

// Replaces a cell's value by typing (or pasting), and stores it the way the
// keyboard does.
void typeIntoCell(TAboneForm& form, int row, int column, const QString& typed, bool paste = false) {
    QWidget* editor = openEditor(form, row, column);
    QVERIFY(editor);
    replaceText(editor, typed, paste);
    const bool multiLine = qobject_cast<QPlainTextEdit*>(editor);
    // In a multi-line editor a plain Return adds a line, so Ctrl+Return commits it; a one-line
    // editor commits on Return.
    QTest::keyClick(editor, Qt::Key_Return, multiLine ? Qt::ControlModifier : Qt::NoModifier);
}

// A typed value as a message quotes it: a long one by its first 40
// characters.
QString quoted(const QString& typed) {
    // Counts UTF-16 units. Fifty nines become forty nines followed by an ellipsis, as in
    // refusalsInEnglish.
    return typed.size() <= 40 ? typed : typed.left(40) + QString::fromUtf8("…");
}

// A stored value is the one expected, a number to the last bit.
void sameValue(const QVariant& actual, const QVariant& expected) {
    // A missing row comes back as an invalid value and fails here, rather than passing as empty
    // text.
    QVERIFY2(actual.isValid() && !actual.isNull(), "no value");
    if (expected.typeId() != QMetaType::Double) {
        QCOMPARE(actual.toString(), expected.toString());
        return;
    }
    bool ok = false;
    const double v = actual.toDouble(&ok);
    // Doubles must match exactly and are printed with 17 significant digits, so any difference in
    // the last bit shows in the message.
    QVERIFY2(ok && v == expected.toDouble(),
             qPrintable(
                 QString("%1 is not %2").arg(v, 0, 'g', 17).arg(expected.toDouble(), 0, 'g', 17)));
}

// The entry field of a column in the new subscriber's fields.
QWidget* entryOf(TAboneForm& f, int column) {
    // In the order of the grid's columns 0 to 9, the order the captions test shows. A Field value
    // indexes it directly: TEL1 2, SAYAC_NO 4, BAKIYE 8, CARPAN 9.
    QWidget* const fields[] = {f.Isim,     f.Adres, f.Tel1,  f.Tel2,     f.SayacSeriNo,
                               f.Apartman, f.Kat,   f.Daire, f.ceBakiye, f.ceCarpan};
    return fields[column];
}

QString textOf(QWidget* field) {
    // The address is a plain-text edit; every other entry field is read as a line edit.
    if (auto* p = qobject_cast<QPlainTextEdit*>(field)) return p->toPlainText();
    return qobject_cast<QLineEdit*>(field)->text();
}

// The captions the window shows in Turkish: the entry field's label without
// its colon, and the grid's.
QString entryCaption(int column) {
    // Where the entry caption and the grid caption differ, so do the messages, for example
    // "Müşteri Adı" against "İsim".
    const char* const captions[] = {"Müşteri Adı", "Adres", "Tel #1",   "Tel #2", "Sayaç No",
                                    "Apartman",    "Kat",   "Daire No", "Bakiye", "Akım Çarpanı"};
    return QString::fromUtf8(captions[column]);
}
QString gridCaption(int column) {
    const char* const captions[] = {"İsim",     "Adres", "Tel #1", "Tel #2", "Sayaç No",
                                    "Apartman", "Kat",   "Daire",  "Bakiye", "Akım Çarpanı"};
    return QString::fromUtf8(captions[column]);
}

// `count` characters of four bytes each in UTF-8, scattered so that they do
// not compress.
QString wideCharacters(int count) {
    QString s;
    // An xorshift generator with a fixed seed, so each call with the same count returns the same
    // string.
    quint32 x = 2463534242u;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The result lies in U+10000 to U+FFFFF: four bytes each in UTF-8 and two units each in
        // UTF-16. Thus 500 characters are 1000 QChars and 2000 UTF-8 bytes.
        const char32_t c = 0x10000 + x % 0xF0000;
        s += QString::fromUcs4(&c, 1);
    }
    return s;
}

QStringList columnOf(const TAboneModel& m, int column) {
    // The display texts in the model's row order, so they follow any sorting.
    QStringList values;
    for (int row = 0; row < m.rowCount(); ++row)
        values << m.data(m.index(row, column), Qt::DisplayRole).toString();
    return values;
}
}  // namespace

class AboneFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Messages the form would show are recorded in shown->shown, and questions are answered from
    // shown->answers, for the test object's whole life.
    Installed<ScriptedPrompts> shown{SetPrompts};
    // Declared after dir, so the folder exists when the site is built on a file inside it.
    TestSite site{dir.filePath("orvexa.mdb")};

    TDatabaseSite dbSite() const { return site.site(); }

    // Runs statements on a connection of the test's own.
    void exec(const QStringList& statements) {
        // Every statement gets its own query, and the failing statement's error text is printed.
        TDbConnection con("raw", dbSite());
        for (const QString& sql : statements) {
            QSqlQuery q(con.database());
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
    }
    // Returns an invalid value when the query fails or finds no row. The query lives in its own
    // block so that it is gone before con is destroyed, since Qt warns when a connection still in
    // use is removed.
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
        // The file takes its trigger body inline; the server needs a PL/pgSQL function that the
        // row trigger calls.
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
        // typeEntry types a name, a two-line address and Tel1's digits. The mask shows those
        // digits as "(0232) 555 12 34", which okOutcomes compares.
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

    // Sets a column of the first subscriber (ID 1), as another program would.
    void update(const QString& column, const QVariant& v) {
        // Writes past the form's checks, so cellLeftUnchanged can store values the form itself
        // would refuse.
        TDbConnection con("raw", dbSite());
        QSqlQuery q(con.database());
        QVERIFY(q.prepare("UPDATE ABONE SET " + column + " = ? WHERE ID = 1"));
        q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // One value of a column entered where a clerk enters it. First into the
    // new subscriber's field, saved by "Tamam" after a subscriber saved with
    // `before` there (which must not stay for the next one); then into the
    // first subscriber's cell in the grid. Either stored as `stored`, or
    // refused with `message` (%1: the caption, %2: the value quoted), nothing
    // stored then: the typed text stays in the field, the old value in the
    // cell.
    void checkBothPaths(int column, const QString& before, const QString& typed,
                        const QVariant& stored, const QString& message, bool paste = false) {
        const QString name = TAboneRecord::ColumnName(column);
        // For the meter column the typed value is the number itself. For other columns the numbers
        // 501 and 502 keep the two saves apart from each other and from the template's two
        // subscribers.
        const bool meter = column == Field::SAYAC_NO;
        const auto refusal = [&](const QString& caption) {
            return QString(message).replace("%1", caption).replace("%2", quoted(typed));
        };
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QWidget* field = entryOf(f, column);

        if (!meter) f.SayacSeriNo->setText("501");
        replaceText(field, before);
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        // Two subscribers from the template plus the one saved with `before`.
        QCOMPARE(aboneCount(), 3);

        if (!meter) f.SayacSeriNo->setText("502");
        replaceText(field, typed, paste);
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        if (stored.isValid()) {
            QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
            QCOMPARE(aboneCount(), 4);
            // For other columns the new row is found by 502 kept as eight digits, "00000502".
            const QString sayacNo = meter ? stored.toString() : "00000502";
            sameValue(value("SELECT " + name + " FROM ABONE WHERE SAYAC_NO = ?", {sayacNo}),
                      stored);
            // A failed check inside sameValue returns only from that helper, so this stops the
            // test here.
            if (QTest::currentTestFailed()) return;
            // The grid's subscriber may take the same number.
            if (meter) exec({"DELETE FROM ABONE WHERE SAYAC_NO = '" + sayacNo + "'"});
        } else {
            QCOMPARE(shown->texts(), QStringList{refusal(entryCaption(column))});
            QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
            QCOMPARE(aboneCount(), 3);
            // After a refusal the typed text stays in the field and the field takes the focus
            // back.
            QCOMPARE(textOf(field), typed);
            QCOMPARE(f.focusWidget(), field);
        }
        shown->shown.clear();

        const QString first = "SELECT " + name + " FROM ABONE WHERE ID = 1";
        const QVariant old = value(first);
        // The first subscriber, ID 1, carries meter 10482731 from initTestCase.
        const int row = f.AboneList.rowOfSayacNo("10482731");
        const QModelIndex cell = f.AboneList.index(row, column);
        const QString shownBefore = cell.data().toString();
        typeIntoCell(f, row, column, typed, paste);
        if (stored.isValid()) {
            QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
            sameValue(value(first), stored);
            // The model's own value must change too, not only the file.
            sameValue(cell.data(Qt::EditRole), stored);
        } else {
            QCOMPARE(shown->texts(), QStringList{refusal(gridCaption(column))});
            QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
            sameValue(value(first), old);
            QCOMPARE(cell.data().toString(), shownBefore);
        }
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        SetProgramFilePath(dir.filePath("orvexa"));
        // Two subscribers, made once and copied for each test.
        ORVEXA_SET_UP_TEST_SITE(site);
        // Both subscribers go into a template once; init's renew copies it for each test function.
        // In the order dbAboneEkle takes them, the last two values are the balance and the
        // multiplier: 0 and 1 for the first subscriber, 25 and 2 for the second.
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
        // Each test function starts from the two subscribers again; on failure the reason is
        // printed.
        QVERIFY2(site.renew(&why), qPrintable(why));
        shown->shown.clear();
        // Recorded messages and queued answers are cleared so that nothing carries over between
        // test functions.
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
        // Trimmed, the number is the second subscriber's, so it is a duplicate.
        QTest::newRow("registered with blanks") << 2 << " 10482744\t"
                                                << "duplicate";
        // A short number is kept as eight digits, zero padded.
        QTest::newRow("new, short") << 2 << "5678"
                                    << "saved";
        // Language 1 is English, yet the duplicate message stays the Turkish one.
        QTest::newRow("registered, English") << 1 << "10482731"
                                             << "duplicate";
    }
    void okOutcomes() {
        QFETCH(int, language);
        QFETCH(QString, serial);
        QFETCH(QString, outcome);
        // Made before the form, so the form takes this language.
        MainLanguage lang(language);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        typeEntry(f, "Ali Veli", serial);
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);

        const bool saved = outcome == "saved";
        QCOMPARE(aboneCount(), saved ? 3 : 2);
        // The grid gains a row only when the file does.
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
        // After a save Tel1 shows its empty mask again; otherwise it keeps the formatted digits.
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
        // A partial number is stored as far as the mask shows it: "(0532)".
        QTest::keyClicks(f.Tel2, "0532");
        // The number fields start as "0" and "1", so they are replaced rather than typed into.
        replaceText(f.ceBakiye, "12");
        replaceText(f.ceCarpan, "2");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));

        TDbConnection con("row", dbSite());
        {
            // The query is scoped so that it ends before the connection does.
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
                                           12.0,
                                           2.0};
            for (int i = 0; i < expected.size(); ++i) QCOMPARE(q.value(i), expected[i]);
        }
        for (QLineEdit* e : {f.Isim, f.Apartman, f.Kat, f.Daire, f.SayacSeriNo})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        // The telephones are back to their empty mask.
        for (QLineEdit* e : {f.Tel1, f.Tel2}) QCOMPARE(e->displayText(), "(____) ___ __ __");
        QVERIFY(f.Adres->toPlainText().isEmpty());
        // The balance and the multiplier keep their values for the next entry, and the focus
        // returns to the name.
        QCOMPARE(f.ceBakiye->text(), QString("12"));
        QCOMPARE(f.ceCarpan->text(), QString("2"));
        QCOMPARE(f.focusWidget(), f.Isim);
        const QModelIndex current = f.cxGrid1->currentIndex();
        QCOMPARE(f.AboneList.record(current.row()).text[Field::SAYAC_NO], QString("00000042"));
        // The two-line address shows both lines.
        QVERIFY(f.cxGrid1->rowHeight(current.row()) >
                f.cxGrid1->rowHeight(f.AboneList.rowOfSayacNo("10482744")));
    }

    // A telephone is stored as the field shows it: nothing typed stores empty
    // text, never the bare mask. A pasted number goes in whole or not at all.
    void telephone_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");  // after the typing, at the cursor
        QTest::addColumn<bool>("byMenu");     // else Ctrl+V
        QTest::addColumn<QString>("stored");
        // The room is the number of digit places left after the cursor: 11 in an empty field. With
        // "0532412" typed, 7 digits are used and 4 remain, so 5 pasted digits are refused and
        // "(0532) 412" is stored.
        QTest::addColumn<int>("refusedRoom");  // -1: no refusal
        QTest::newRow("untouched") << ""
                                   << "" << false << "" << -1;
        QTest::newRow("whole") << "02325551234"
                               << "" << false << "(0232) 555 12 34" << -1;
        QTest::newRow("area code only") << "0232"
                                        << "" << false << "(0232)" << -1;
        QTest::newRow("partly") << "023255"
                                << "" << false << "(0232) 55" << -1;
        QTest::newRow("pasted with blanks")
            << ""
            << "0532 412 45 67" << false << "(0532) 412 45 67" << -1;
        QTest::newRow("pasted with brackets and dashes")
            << ""
            << "(0312) 555-12-34" << false << "(0312) 555 12 34" << -1;
        QTest::newRow("pasted with dots and a slash")
            << ""
            << " 0312/555.12.34 " << false << "(0312) 555 12 34" << -1;
        QTest::newRow("pasted after the area code")
            << "0532"
            << "412 45 67" << false << "(0532) 412 45 67" << -1;
        QTest::newRow("pasted by the menu") << ""
                                            << "0532 412 45 67" << true << "(0532) 412 45 67" << -1;
        // The mask would take "90 532 41 24" of it.
        QTest::newRow("country code refused") << ""
                                              << "+90 532 412 45 67" << false << "" << 11;
        QTest::newRow("extension refused") << ""
                                           << "0312 555 12 34 dahili 5" << false << "" << 11;
        // Twelve digits exceed the 11 places.
        QTest::newRow("twelve digits refused") << ""
                                               << "053241245678" << false << "" << 11;
        QTest::newRow("more digits than places left") << "0532412"
                                                      << "45678" << false << "(0532) 412" << 4;
        QTest::newRow("refused by the menu") << ""
                                             << "+90 532 412 45 67" << true << "" << 11;
    }
    void telephone() {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(bool, byMenu);
        QFETCH(QString, stored);
        QFETCH(int, refusedRoom);
        const auto message = [&](const QString& caption) {
            // Several arguments fill %1, %2 and %3 in one pass, so a % in the pasted text is never
            // substituted again.
            return tr8("%1: \"%2\" yapıştırılmadı: bu alan yalnız (0232) 555 12 34 gibi bir "
                       "telefon numarasının rakamlarını alır (aradaki boşluk, parantez, \"-\", "
                       "\".\" ve \"/\" atlanır) ve imleçten sonra en çok %3 rakama yer var. "
                       "Hiçbir şey yapıştırılmadı.")
                .arg(caption, pasted, QString::number(refusedRoom));
        };
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The same steps run on the entry field and then on the first subscriber's Tel2 cell. A
        // refused paste leaves what was typed, which is then stored.
        for (const bool grid : {false, true}) {
            QWidget* field = nullptr;
            if (grid) {
                field = openEditor(f, f.AboneList.rowOfSayacNo("10482731"), Field::TEL2);
            } else {
                // The entry needs a meter number to save; "777" is found as "00000777".
                f.SayacSeriNo->setText("777");
                field = f.Tel2;
            }
            QVERIFY(field);
            replaceText(field, typed);
            if (!pasted.isEmpty()) pasteInto(field, pasted, byMenu);
            if (refusedRoom < 0) {
                QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
            } else {
                QCOMPARE(shown->texts(), QStringList{message(grid ? gridCaption(Field::TEL2)
                                                                  : entryCaption(Field::TEL2))});
                QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
                shown->shown.clear();
            }
            if (grid) {
                // A plain Return commits the one-line editor of the cell.
                QTest::keyClick(field, Qt::Key_Return);
                QCOMPARE(value("SELECT TEL2 FROM ABONE WHERE ID = 1"), QVariant(stored));
            } else {
                QTest::mouseClick(f.cxButton1, Qt::LeftButton);
                QCOMPARE(value("SELECT TEL2 FROM ABONE WHERE SAYAC_NO = '00000777'"),
                         QVariant(stored));
            }
            // Storing itself shows no message, whatever the paste did.
            QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        }
    }

    // The multiplier is a whole number of lira per credit unit, 1 to 300000:
    // stored as typed or refused, never rounded, never the value before.
    void multiplier_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");  // none: refused
        const QVariant refused;
        QTest::newRow("1") << "1" << QVariant(1.0);
        QTest::newRow("2") << "2" << QVariant(2.0);
        QTest::newRow("40") << "40" << QVariant(40.0);
        QTest::newRow("largest") << "300000" << QVariant(300000.0);
        QTest::newRow("blanks around") << " 12 " << QVariant(12.0);
        // The leading zeros are dropped, but the number is taken.
        QTest::newRow("leading zeros") << "007" << QVariant(7.0);
        QTest::newRow("0") << "0" << refused;
        QTest::newRow("0.5") << "0.5" << refused;
        QTest::newRow("0.6") << "0.6" << refused;
        QTest::newRow("1.5") << "1.5" << refused;
        QTest::newRow("1,5") << "1,5" << refused;
        // Whole in value, yet only digits are accepted, so a decimal point is refused.
        QTest::newRow("2.0") << "2.0" << refused;
        QTest::newRow("-1") << "-1" << refused;
        QTest::newRow("+3") << "+3" << refused;
        QTest::newRow("emptied") << "" << refused;
        QTest::newRow("letters") << "iki" << refused;
        QTest::newRow("exponent") << "1e3" << refused;
        QTest::newRow("above the largest") << "300001" << refused;
        // Too large even for 64 bits, and still refused rather than wrapped.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << refused;
    }
    void multiplier() {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        // A first subscriber is saved with multiplier 7, so a field that kept its value would
        // store 7 instead of the typed value.
        checkBothPaths(Field::CARPAN, "7", typed, stored,
                       tr8("%1: \"%2\" bir çarpan değil: 1 ile 300000 arasında bir tam sayı "
                           "olmalıdır. Hiçbir şey kaydedilmedi."));
    }

    // The past balance is lira with at most two decimals (kuruş), from
    // -300000.00 (credit) to 300000.00 (debt), stored exactly.
    void balance_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");  // none: refused
        const QVariant refused;
        QTest::newRow("0") << "0" << QVariant(0.0);
        QTest::newRow("whole lira") << "1234" << QVariant(1234.0);
        // Comma and point both act as the separator, and zero kuruş are allowed.
        QTest::newRow("zero kuruş after a comma") << "12,00" << QVariant(12.0);
        QTest::newRow("zero kuruş after a point") << "-12.0" << QVariant(-12.0);
        QTest::newRow("credit") << "-12" << QVariant(-12.0);
        QTest::newRow("separator without kuruş") << "12." << QVariant(12.0);
        QTest::newRow("plus sign") << "+5" << QVariant(5.0);
        QTest::newRow("blanks around") << " 7 " << QVariant(7.0);
        QTest::newRow("largest debt") << "300000" << QVariant(300000.0);
        QTest::newRow("largest credit") << "-300000.00" << QVariant(-300000.0);
        QTest::newRow("just below the largest") << "299999" << QVariant(299999.0);
        // A balance with kuruş would leave no whole number of units at a load.
        QTest::newRow("lira and kuruş") << "1234.56" << refused;
        QTest::newRow("kuruş after a comma") << "12,50" << refused;
        QTest::newRow("one kuruş") << "0.01" << refused;
        QTest::newRow("a tenth") << "0.1" << refused;
        QTest::newRow("no lira digits") << ".5" << refused;
        // Any non-zero kuruş is refused, even within the range.
        QTest::newRow("a kuruş below the largest") << "299999.99" << refused;
        QTest::newRow("three decimals") << "1.234" << refused;
        // Read as 1 with three decimals, hence refused; it is not taken as one thousand.
        QTest::newRow("a Turkish thousand") << "1.000" << refused;
        QTest::newRow("a tenth of a kuruş") << "0.001" << refused;
        QTest::newRow("emptied") << "" << refused;
        QTest::newRow("only a sign") << "-" << refused;
        QTest::newRow("only a separator") << "." << refused;
        QTest::newRow("letters") << "yirmi" << refused;
        QTest::newRow("exponent") << "1e3" << refused;
        QTest::newRow("grouped") << "1 000" << refused;
        QTest::newRow("two separators") << "1.000,50" << refused;
        QTest::newRow("two signs") << "--1" << refused;
        QTest::newRow("a kuruş above the largest") << "300000.01" << refused;
        QTest::newRow("a kuruş below the smallest") << "-300000.01" << refused;
        QTest::newRow("beyond 64 bits") << "99999999999999999999999" << refused;
    }
    void balance() {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        checkBothPaths(Field::BAKIYE, "25", typed, stored,
                       tr8("%1: \"%2\" bir bakiye değil: ödenen tutarlar gibi -300000 ile "
                           "300000 arasında tam bir TL tutarı (kuruşsuz) olmalıdır. Hiçbir şey "
                           "kaydedilmedi."));
    }

    // A meter number is 1 to 8 digits, kept as eight; anything else is
    // refused, never cut to fit.
    void meterNumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");  // none: refused
        const QVariant refused;
        // The meter numbers are compared as text, kept as eight digits.
        QTest::newRow("eight digits") << "12345678" << QVariant("12345678");
        QTest::newRow("short") << "5678" << QVariant("00005678");
        QTest::newRow("blanks around") << " 42 " << QVariant("00000042");
        QTest::newRow("zeros typed") << "00000001" << QVariant("00000001");
        QTest::newRow("nine digits") << "123456789" << refused;
        QTest::newRow("letters") << "12a4" << refused;
        QTest::newRow("blank inside") << "1234 5678" << refused;
        QTest::newRow("sign") << "-5" << refused;
        QTest::newRow("decimal") << "1.5" << refused;
        // Only the digits 0 to 9 count.
        QTest::newRow("Arabic-Indic digits") << tr8("١٢٣") << refused;
    }
    void meterNumber() {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        // The first save uses meter 501, stored as "00000501".
        checkBothPaths(Field::SAYAC_NO, "501", typed, stored,
                       tr8("%1: \"%2\" bir sayaç seri numarası değil: 1 ile 8 arasında rakamdan "
                           "(0-9) oluşmalıdır. Hiçbir şey kaydedilmedi."));
    }

    // Texts are stored whole, however long (a line edit would keep 32767
    // characters); only a name has a limit, 500 characters.
    void textLength_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        const QString longText(40000, QChar('x'));
        // 500 characters beyond ASCII are allowed: the limit counts characters, not bytes.
        QTest::newRow("name of 500") << int(Field::ISIM) << QString(500, QChar(u'ş')) << false;
        // 500 characters are 1000 QChars here, and still allowed.
        QTest::newRow("name of 500 wide characters")
            << int(Field::ISIM) << wideCharacters(500) << false;
        QTest::newRow("name of 501") << int(Field::ISIM) << QString(501, QChar('a')) << true;
        QTest::newRow("name of 501 wide characters")
            << int(Field::ISIM) << wideCharacters(501) << true;
        // 40000 characters are more than the 32767 a line edit keeps. The name is refused, while
        // the other texts below are stored whole.
        QTest::newRow("name beyond a line edit") << int(Field::ISIM) << longText << true;
        QTest::newRow("apartment") << int(Field::APARTMAN) << longText << false;
        QTest::newRow("floor") << int(Field::KAT) << longText << false;
        QTest::newRow("flat") << int(Field::DAIRE_NO) << longText << false;
        QTest::newRow("address") << int(Field::ADRES)
                                 << QString(20000, QChar('y')) + "\n" + longText << false;
    }
    void textLength() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        // The count the message names is of characters, not of UTF-16 units.
        const int characters = int(text.toUcs4().size());
        // Always pasted: 40000 key presses would be slow, and wide characters cannot be typed one
        // QChar at a time.
        checkBothPaths(column, tr8("Önceki"), text, refused ? QVariant() : QVariant(text),
                       "%1: isim " + QString::number(characters) +
                           tr8(" karakter; en çok 500 karakter olabilir. Hiçbir şey kaydedilmedi."),
                       true);
    }

    // The longest name, of characters that take four bytes each and do not
    // compress, goes into the operations too: on a server they index the
    // name, in entries of at most 2704 bytes.
    void longestNameIsRecorded() {
        // 500 characters of four bytes are 2000 bytes, within the 2704 of an entry.
        const QString name = wideCharacters(500);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        // Pasted, since these characters cannot be typed one QChar at a time.
        replaceText(f.Isim, name, true);
        f.SayacSeriNo->setText("503");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        IslemRow op;
        op.ISIM = value("SELECT ISIM FROM ABONE WHERE SAYAC_NO = '00000503'").toString();
        QCOMPARE(op.ISIM, name);
        op.SAYAC_NO = "00000503";
        op.KONTOR = 10;
        dm.AppendIslem(op);
        QCOMPARE(value("SELECT ISIM FROM ISLEMLER WHERE SAYAC_NO = '00000503'").toString(), name);
        if (site.onServer()) {
            // Twice as long it would not go in: the limit is needed.
            op.ISIM = wideCharacters(1000);
            QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.AppendIslem(op));
        }
    }

    // The numbers left as the form starts store a balance of 0 and a
    // multiplier of 1.
    void numbersLeftAlone() {
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        // The form starts with a balance of 0 and a multiplier of 1.
        QCOMPARE(f.ceBakiye->text(), QString("0"));
        QCOMPARE(f.ceCarpan->text(), QString("1"));
        f.SayacSeriNo->setText("555");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        QVariant bakiye = value("SELECT BAKIYE FROM ABONE WHERE SAYAC_NO = '00000555'");
        QVariant carpan = value("SELECT CARPAN FROM ABONE WHERE SAYAC_NO = '00000555'");
        // Both must be stored as numbers, not left null.
        QVERIFY(!bakiye.isNull() && bakiye.toDouble() == 0);
        QVERIFY(!carpan.isNull() && carpan.toDouble() == 1);
    }

    // A refusal names the field by the caption the window shows, in its
    // language.
    void refusalsInEnglish_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entryMessage");
        QTest::addColumn<QString>("gridMessage");
        QTest::newRow("multiplier")
            << int(Field::CARPAN) << "0.5"
            << "Current Coef: \"0.5\" is not a multiplier: it must be a whole number from 1 to "
               "300000. Nothing was stored."
            << "Current Coef: \"0.5\" is not a multiplier: it must be a whole number from 1 to "
               "300000. Nothing was stored.";
        QTest::newRow("balance")
            << int(Field::BAKIYE) << "1.234"
            << tr8("Balance: \"1.234\" is not a balance: it must be a whole number of TL from "
                   "-300000 to 300000, as the sums paid are (no kuruş). Nothing was stored.")
            << tr8("Balance: \"1.234\" is not a balance: it must be a whole number of TL from "
                   "-300000 to 300000, as the sums paid are (no kuruş). Nothing was stored.");
        // The entry caption "Meter Serial Number" and the grid caption "Meter Serial No" give
        // different messages.
        QTest::newRow("meter number")
            << int(Field::SAYAC_NO) << "123456789"
            << "Meter Serial Number: \"123456789\" is not a meter serial number: it must be 1 to "
               "8 digits (0-9). Nothing was stored."
            << "Meter Serial No: \"123456789\" is not a meter serial number: it must be 1 to 8 "
               "digits (0-9). Nothing was stored.";
        // Likewise "Customer Name" against "Name".
        QTest::newRow("name") << int(Field::ISIM) << QString(501, QChar('a'))
                              << "Customer Name: the name has 501 characters; it may have at "
                                 "most 500. Nothing was stored."
                              << "Name: the name has 501 characters; it may have at most 500. "
                                 "Nothing was stored.";
        // A long value is quoted by its beginning.
        QTest::newRow("long multiplier")
            << int(Field::CARPAN) << QString(50, QChar('9'))
            << "Current Coef: \"" + QString(40, QChar('9')) +
                   tr8("…\" is not a multiplier: it must be a whole number from 1 to 300000. "
                       "Nothing was stored.")
            << "Current Coef: \"" + QString(40, QChar('9')) +
                   tr8("…\" is not a multiplier: it must be a whole number from 1 to 300000. "
                       "Nothing was stored.");
        // 11 is the room in an empty Tel1.
        QTest::newRow("telephone pasted")
            << int(Field::TEL1) << "+90 532 412 45 67"
            << "Phone# 1: \"+90 532 412 45 67\" was not pasted: the field takes only the digits "
               "of a telephone number, as (0232) 555 12 34 (blanks, brackets, \"-\", \".\" and "
               "\"/\" between them are left out), and from the cursor it has room for 11 more. "
               "Nothing was pasted."
            << "Phone# 1: \"+90 532 412 45 67\" was not pasted: the field takes only the digits "
               "of a telephone number, as (0232) 555 12 34 (blanks, brackets, \"-\", \".\" and "
               "\"/\" between them are left out), and from the cursor it has room for 11 more. "
               "Nothing was pasted.";
    }
    void refusalsInEnglish() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, entryMessage);
        QFETCH(QString, gridMessage);
        MainLanguage lang(1);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const bool phone = column == Field::TEL1;
        if (column != Field::SAYAC_NO) f.SayacSeriNo->setText("502");
        // A telephone is pasted, since that is where it is refused. The long name is pasted too,
        // above 100 characters.
        replaceText(entryOf(f, column), typed, phone || typed.size() > 100);
        // A paste is refused as it is made.
        if (!phone) QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QCOMPARE(shown->texts(), QStringList{entryMessage});
        shown->shown.clear();
        // The cell receives the same value the same way; the grid's caption names it.
        typeIntoCell(f, f.AboneList.rowOfSayacNo("10482731"), column, typed,
                     phone || typed.size() > 100);
        QCOMPARE(shown->texts(), QStringList{gridMessage});
        // Neither path stored anything, so the two subscribers remain.
        QCOMPARE(aboneCount(), 2);
    }

    // A cell opened and closed unchanged stores nothing, whatever it holds:
    // a value the editor cannot show whole or these rules would refuse
    // (written before them, or by another program).
    void cellLeftUnchanged_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("telephone with a country code")
            << int(Field::TEL1) << QVariant("+90 532 412 45 67");
        QTest::newRow("telephone with an extension")
            << int(Field::TEL1) << QVariant("(0312) 555 12 34 dahili 5");
        QTest::newRow("multiplier below 1") << int(Field::CARPAN) << QVariant(0.5);
        QTest::newRow("multiplier with a fraction") << int(Field::CARPAN) << QVariant(1.5);
        QTest::newRow("balance of three decimals") << int(Field::BAKIYE) << QVariant(1.234);
        QTest::newRow("meter number not of digits") << int(Field::SAYAC_NO) << QVariant("A-17");
        QTest::newRow("name beyond a line edit")
            << int(Field::ISIM) << QVariant(QString(40000, QChar('a')));
        QTest::newRow("floor beyond a line edit")
            << int(Field::KAT) << QVariant(QString(40000, QChar('k')));
    }
    void cellLeftUnchanged() {
        QFETCH(int, column);
        QFETCH(QVariant, stored);
        const QString name = TAboneRecord::ColumnName(column);
        // The value is written past the form, as another program would.
        update(name, stored);
        TDM dm(nullptr, dbSite());
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // For the meter column the first subscriber now carries "A-17", so its row is found by
        // that number.
        const int row = f.AboneList.rowOfSayacNo(column == Field::SAYAC_NO ? "A-17" : "10482731");
        const QModelIndex cell = f.AboneList.index(row, column);
        const QString shownBefore = cell.data().toString();
        QWidget* editor = openEditor(f, row, column);
        QVERIFY(editor);
        // Return without typing anything must store nothing.
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        sameValue(value("SELECT " + name + " FROM ABONE WHERE ID = 1"), stored);
        QCOMPARE(cell.data().toString(), shownBefore);
    }

    // The database refuses the row: said why in the active language, not
    // taken as saved. A number registered meanwhile is named.
    void refusedInsert_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("serverTrigger");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsInFile");
        // RAISE(ABORT) in the file and an exception on the server both refuse the whole insert.
        const QString refuse = "SELECT RAISE(ABORT, 'no new subscribers');";
        const QString serverRefuse = "RAISE EXCEPTION 'no new subscribers';";
        // Another program's row arrives between the check and the insert. On
        // the server ours is then left out without an error.
        const QString meanwhile =
            "INSERT INTO ABONE (ISIM, SAYAC_NO) SELECT 'other', NEW.SAYAC_NO WHERE NEW.ISIM <> "
            "'other'; SELECT RAISE(FAIL, 'taken') WHERE NEW.ISIM <> 'other';";
        // The server inserts the 'other' row and skips ours by returning NULL, also 3 rows.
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
        // The QFETCH variable named trigger hides the member function, hence this->.
        this->trigger("BEFORE INSERT", trigger, serverTrigger);
        typeEntry(f, "Ali Veli", "12345678");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);

        QCOMPARE(shown->shown.size(), 1);
        QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
        // Only the beginning is compared, since the database's own text may follow.
        QVERIFY2(shown->shown[0].text.startsWith(message), qPrintable(shown->shown[0].text));
        // Everything typed stays for another try.
        QCOMPARE(f.Isim->text(), QString("Ali Veli"));
        QCOMPARE(f.Adres->toPlainText(), tr8("Gül Sok. No: 3\nÇankaya / Ankara"));
        QCOMPARE(f.Tel1->displayText(), QString("(0232) 555 12 34"));
        QCOMPARE(f.SayacSeriNo->text(), QString("12345678"));
        QCOMPARE(f.AboneList.rowCount(), 2);
        // The grid keeps only the two original numbers, even when the file holds the 'other' row.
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
        // An emptied telephone stores empty text, not the bare mask.
        QTest::newRow("telephone emptied") << int(Field::TEL1) << "" << QVariant("") << "";
        // A meter number is kept as the eight digits the card carries.
        QTest::newRow("meter number")
            << int(Field::SAYAC_NO) << "99" << QVariant("00000099") << "00000099";
        QTest::newRow("flat") << int(Field::DAIRE_NO) << "7A" << QVariant("7A") << "7A";
        // Stored as -12.0 and shown as "-12".
        QTest::newRow("balance") << int(Field::BAKIYE) << "-12" << QVariant(-12.0) << "-12";
        QTest::newRow("multiplier") << int(Field::CARPAN) << "3" << QVariant(3.0) << "3";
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
        // Compared as text, so a double -12.0 and "-12" match.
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
        // Not a number at all, rather than one taken.
        const QString notMeter = tr8("Sayaç No: \"%1\" bir sayaç seri numarası değil");
        // Empty is refused as no meter number at all, not as a duplicate.
        QTest::newRow("meter number emptied")
            << int(Field::SAYAC_NO) << "" << true << notMeter.arg("");
        // Given to the grid's model as it is.
        QTest::newRow("meter number of nine digits")
            << int(Field::SAYAC_NO) << "123456789" << false << notMeter.arg("123456789");
        QTest::newRow("meter number with letters")
            << int(Field::SAYAC_NO) << "12a4" << false << notMeter.arg("12a4");
        QTest::newRow("database refuses")
            << int(Field::ISIM) << "Yeni" << true << tr8("Değişiklik kaydedilmedi.\nVeritabanı");
    }
    void refusedEdit() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, throughEditor);
        QFETCH(QString, message);
        // The trigger refuses every change of a name. The other rows are refused by the form
        // before the database is reached.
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
        // Two operations for the second subscriber, which must outlive the deletion.
        dm.AppendIslem(op);
        dm.AppendIslem(op);
        TAboneForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int row = f.AboneList.rowOfSayacNo("10482744");
        // A cell in any column selects the subscriber.
        f.cxGrid1->setCurrentIndex(f.AboneList.index(row, Field::KAT));

        // The first question is answered No: nothing is deleted. The second is answered Yes.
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
        // The subscriber is gone, but both of its operations stay.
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
        // The form is made anew under each language, since it takes its captions from the language
        // active when it is made.
        for (int language : {1, 2}) {
            MainLanguage lang(language);
            TDM dm(nullptr, dbSite());
            TAboneForm f(dm);
            QString text;
            // The element is read as the window title, as a grid header ("column 9" gives section
            // 9), as a label, or as a button, in that order.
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
        // Numbers are compared as numbers, so 10 follows 9 and -1 comes first.
        QTest::newRow("numbers") << int(Field::BAKIYE) << QStringList{"9", "10", "-1", "2.5"}
                                 << QStringList{"-1", "2.5", "9", "10"};
    }
    void sortByCaption() {
        QFETCH(int, column);
        QFETCH(QStringList, values);
        QFETCH(QStringList, sorted);
        // Only the values of this row are left, entered with meter numbers from 100 upward.
        exec({"DELETE FROM ABONE"});
        {
            TDM seed(nullptr, dbSite());
            for (int i = 0; i < values.size(); ++i) {
                const bool number = column == Field::BAKIYE;
                // For the balance column the names are A0, A1 and so on, and the values go in as
                // balances.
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
        // A point 5 pixels into the column's header section, at half its height.
        const QPoint caption(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QStringList reversed = sorted;
        std::reverse(reversed.begin(), reversed.end());
        // First click ascending, second descending, third back to the order of entry. Each time
        // the subscriber entered second stays current.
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
        // Making the form opens the data module's connection and loads the two subscribers.
        QVERIFY(dm.adoCon.isOpen());
        QCOMPARE(f.AboneList.rowCount(), 2);
        if (byButton)
            QTest::mouseClick(f.cxButton2, Qt::LeftButton);
        else
            f.close();
        QVERIFY(!f.isVisible());
        QVERIFY(!f.AboneList.isOpen());
        // Closing ends both the list and the data module's connection.
        QVERIFY(!dm.adoCon.isOpen());
    }
};

QTEST_MAIN(AboneFormTest)
#include "tst_aboneform.moc"
