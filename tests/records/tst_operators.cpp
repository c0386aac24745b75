// The login dialog and the operators window on a real database file.
#include <QtTest>

#include "appsettings.h"
#include "database.h"
#include "databaseschema.h"
#include "databaseusers.h"
#include "kullanicilarform.h"
#include "oldoperator.h"
#include "programpath.h"
#include "prompts.h"
#include "scriptedprompts.h"
#include "tdm.h"
#include "testsite.h"
#include "texttable.h"
#include "userform.h"

// Each test drives the program's login dialog and operators window against a database rebuilt
// before every test function and data row. Each test reads what the program said to the clerk from
// `shown`. Before every question it primes the answers it wants. The helpers open their own
// connections, so what they report is what was stored, not what the grid's model holds.
class OperatorsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Installed as the program's prompts for the whole run in initTestCase and removed in
    // cleanupTestCase. `shown` collects every message with its kind and text, and `answers` is
    // consumed by questions such as the delete confirmation.
    ScriptedPrompts shown;

    // Declared after `dir`, so `dir` already exists when this initializer calls `dir.filePath`;
    // members are built in declaration order. The path matches dbPath().
    TestSite site{dir.filePath("orvexa.mdb")};

    // Only tests that run ORVEXA_FILE_CASE() first delete this file, since only then does the site
    // live in it.
    QString dbPath() const { return dir.filePath("orvexa.mdb"); }
    // Every connection the tests open goes through this, so each test runs unchanged whether the
    // site is the file or a server.
    TDatabaseSite dbSite() const { return site.site(); }

    // Operators "Ayşe" (Gizli1) and "Mehmet" (abc); "Zeynep" with an empty password.
    void makeDatabase() {
        // The site's first operator; kFixtureRows shows it stored with authority 1.
        site.create(QString::fromUtf8("Ayşe"), "Gizli1");
        TDbConnection con("fixture", dbSite());
        TKullanicilar users(con);
        // Authority numbers 2 and 3 give each fixture operator a distinct value, so rowsInDatabase
        // can tell which row an edit reached.
        AddOldOperator(con, "Mehmet", "abc", 2);
        // The empty password is what lets loginStates enable the button as soon as Zeynep is
        // chosen, with nothing typed.
        AddOldOperator(con, "Zeynep", "", 3);
    }

    // A fresh connection per call reads the committed rows, so a name appears here only once the
    // form has really stored it.
    QStringList namesInDatabase() {
        TDbConnection con("check", dbSite());
        QStringList names;
        for (const auto& k : TKullanicilar(con).List()) names << k.ISIM;
        return names;
    }

    // Every operator as "name/authority number", in key order.
    QStringList rowsInDatabase() {
        TDbConnection con("check", dbSite());
        QStringList rows;
        for (const auto& k : TKullanicilar(con).List())
            rows << k.ISIM + "/" + QString::number(k.YETKI);
        return rows;
    }
    // The rows as makeDatabase leaves them, in name order; tests that expect nothing stored
    // compare against this.
    const QStringList kFixtureRows = {QString::fromUtf8("Ayşe/1"), "Mehmet/2", "Zeynep/3"};

    // The window on screen with the keyboard in its grid.
    static void showGrid(TKullanicilarForm& form) {
        form.show();
        form.activateWindow();
        // QVERIFY here returns only from showGrid, so a window that never appears is recorded as a
        // failure while the caller still goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The key events below are sent to the grid, and it must hold focus for them to act.
        form.UserGrid->setFocus();
    }

    // The editor the grid has open, or nullptr.
    static QLineEdit* openEditor(TKullanicilarForm& form) {
        // Any focus outside the grid, including the grid itself with no editor open, counts as no
        // editor.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && form.UserGrid->isAncestorOf(editor) ? editor : nullptr;
    }

    // F2 on a cell, its text replaced by `text`, Enter: as a clerk edits.
    static void typeInCell(TKullanicilarForm& form, int row, int column, const QString& text,
                           Qt::Key enter = Qt::Key_Return) {
        QTableView* grid = form.UserGrid;
        grid->setCurrentIndex(form.ADOTable1.index(row, column));
        // F2 is the view's usual edit key; with no editor open, openEditor returns nullptr and the
        // QVERIFY below fails.
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = openEditor(form);
        QVERIFY(editor);
        // Ctrl+A and Backspace empty whatever the editor opened with, so `text` replaces the cell
        // instead of being appended to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        // The caller can pass Tab or keypad Enter here to test those keys in place of Return.
        QTest::keyClick(editor, enter);
    }

    // A new operator typed into the new-row line, Enter after each cell.
    static void typeNewOperator(TKullanicilarForm& form, const QString& name,
                                const QString& password, const QString& yetki,
                                Qt::Key enter = Qt::Key_Return) {
        // Only the name cell is opened with F2. The password and authority cells rely on each
        // Enter leaving the following cell of the row open in its editor. A password editor opens
        // empty, so nothing needs clearing there.
        typeInCell(form, TOperatorsModel::kNewRow, TOperatorsModel::ISIM, name, enter);
        // The order matches the columns after the name: password, then authority.
        for (const QString& text : {password, yetki}) {
            QLineEdit* editor = openEditor(form);
            QVERIFY2(editor, "Enter leaves the next cell of the row in its editor");
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, enter);
        }
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Points the program's own path into the temporary folder before the site is set up.
        SetProgramFilePath(dir.filePath("orvexa"));
        SetPrompts(&shown);
        ORVEXA_SET_UP_TEST_SITE(site);
        if (site.onServer()) SetActiveDatabaseSite(site.site());  // what the login reads
    }
    void init() {
        // The grid never starts an edit on a cell that is not there.
        QTest::failOnWarning(QRegularExpression("^edit: "));
        // Rebuilding before each test and each data row means no edit, delete or lock from one
        // test reaches the next.
        makeDatabase();
        // Cleared after makeDatabase, so every count of messages or answers in a test covers only
        // that test's own actions.
        shown.shown.clear();
        shown.answers.clear();
    }
    void cleanupTestCase() {
        SetActiveDatabaseSite(std::nullopt);
        SetPrompts(nullptr);
    }

    // Steps: "=Name" chooses an operator, any other text is typed into the
    // password field (replacing it); after each step the button's state.
    void loginStates_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("enabled");
        // Traced: choosing Ayşe clears the field and the button stays off. "Gizli" is only a
        // prefix of the password, so it is still off; "Gizli1" turns it on.
        QTest::newRow("right password")
            << QStringList{QString::fromUtf8("=Ayşe"), "Gizli", "Gizli1"}
            << QList<bool>{false, false, true};
        // The comparison is case-sensitive: "ABC" fails where "abc" passes.
        QTest::newRow("wrong case")
            << QStringList{"=Mehmet", "ABC", "abc"} << QList<bool>{false, false, true};
        // Blanks are not trimmed, so a blank before or after the password keeps the button off.
        QTest::newRow("trailing blank")
            << QStringList{"=Mehmet", "abc ", " abc"} << QList<bool>{false, false, false};
        // Choosing another operator empties the field (checked below), so the password typed for
        // Mehmet does not carry over.
        QTest::newRow("another operator disables")
            << QStringList{"=Mehmet", "abc", QString::fromUtf8("=Ayşe")}
            << QList<bool>{false, true, false};
        // No step chooses an operator: typing "x" keeps the button off, and deleting it back to
        // empty turns it on.
        QTest::newRow("nothing chosen, typed and deleted")
            << QStringList{"x", ""} << QList<bool>{false, true};
        QTest::newRow("empty password enables at once")
            << QStringList{"=Zeynep"} << QList<bool>{true};
    }
    // Each step is followed by waiting for the background check to end; only then is the button's
    // state compared.
    void loginStates() {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, enabled);
        TUserForm form;
        QCOMPARE(form.windowTitle(), QString::fromUtf8("Operatör Girişi"));
        QCOMPARE(form.cxButton1->text(), QString("&Tamam"));
        QCOMPARE(form.cxName->count(), 3);
        QCOMPARE(form.cxName->itemText(0), QString::fromUtf8("Ayşe"));
        QVERIFY(!form.cxButton1->isEnabled());
        for (int i = 0; i < steps.size(); ++i) {
            const QString& s = steps[i];
            if (s.startsWith('=')) {
                // Filling the field just before choosing proves that choosing an operator clears
                // it.
                form.PassEdit->setText("leftover");
                form.cxName->setCurrentIndex(form.cxName->findText(s.mid(1)));
                QVERIFY(form.PassEdit->text().isEmpty());
            } else {
                form.PassEdit->setText(s);
            }
            // Checked on a worker thread: the answer comes once it is done.
            QTRY_VERIFY(!form.verifying());
            QCOMPARE(form.cxButton1->isEnabled(), enabled[i]);
        }
        // The field masks its text, and the style's password character is '*'.
        QCOMPARE(form.PassEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(form.PassEdit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter),
                 int('*'));
    }

    // The whole dialog, driven through its widgets while it runs modally.
    void askOperatorLogin_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QString>("operatorName");
        // Mehmet with his right password and Enter: the dialog accepts and OperatorName becomes
        // "Mehmet".
        QTest::newRow("logged in") << "Mehmet"
                                   << "abc" << true << "Mehmet";
        // The same right password, but the window is closed instead of confirmed, so no one is
        // logged in.
        QTest::newRow("closed") << "Mehmet"
                                << "abc" << false << "";
        // With no operator chosen and an empty field, Enter still leaves OperatorName empty.
        QTest::newRow("OK with no name") << ""
                                         << "" << true << "";
    }
    void askOperatorLogin() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, pressOk);
        QFETCH(QString, operatorName);
        // AskOperatorLogin runs the dialog modally and returns only when it closes, so the test's
        // actions are queued on a zero timer that fires inside the dialog's event loop. The
        // captured QFETCH locals outlive the lambda because it runs before AskOperatorLogin
        // returns.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TUserForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            // An empty name leaves the list on whatever entry it opens with.
            if (!name.isEmpty()) form->cxName->setCurrentIndex(form->cxName->findText(name));
            // An empty password is typed as "x" and then deleted, so the field still goes through
            // a change and a check.
            QTest::keyClicks(form->PassEdit, password.isEmpty() ? "x" : password);
            if (password.isEmpty()) QTest::keyClick(form->PassEdit, Qt::Key_Backspace);
            if (pressOk)
                QTest::keyClick(form->PassEdit, Qt::Key_Return);
            else
                form->close();
            // Enter before the check ended logs in when it ends.
            QTRY_VERIFY(!form->verifying());
            // Lets a login that was queued when the check finished take effect before the dialog's
            // visibility is read.
            QCoreApplication::processEvents();
            // A dialog still open after the check would keep AskOperatorLogin's modal loop
            // running, so it is rejected to let the test continue.
            if (form->isVisible()) form->reject();
        });
        AskOperatorLogin();
        QCOMPARE(OperatorName, operatorName);
    }

    // Without the database file the dialog lists no operators. It shows one message naming
    // "orvexa-db", and it does not create the file.
    void loginWithoutDatabase() {
        ORVEXA_FILE_CASE();
        QFile::remove(dbPath());
        TUserForm form;
        QCOMPARE(form.cxName->count(), 0);
        QCOMPARE(shown.shown.size(), 1);
        QVERIFY2(shown.shown[0].text.contains("orvexa-db"), qPrintable(shown.shown[0].text));
        QVERIFY(!QFile::exists(dbPath()));  // the program never creates it
    }

    // The window shows the site name from AppSettings. After the form is closed and destroyed, the
    // edited text is what AppSettings holds, even when it is empty.
    void siteNameInAndOut() {
        TDM dm(nullptr, dbSite());
        AppSettings.SiteIsmi = QString::fromUtf8("Gül Sitesi");
        {
            TKullanicilarForm form(dm);
            form.show();
            QCOMPARE(form.IsimBulEdit->text(), QString::fromUtf8("Gül Sitesi"));
            form.IsimBulEdit->setText("");
            form.close();
        }
        QCOMPARE(AppSettings.SiteIsmi, QString(""));
    }

    // The table cannot be read: the clerk is told in the window's language,
    // the grid stays empty, the site name still works.
    void opensWithoutItsTable() {
        ORVEXA_FILE_CASE();
        QWidget mainWindow;
        // A main-window text table with its dispatcher makes language 1 the active one. The
        // expected English message below shows that 1 selects English.
        TTextTable master(&mainWindow, "TMainForm", nullptr);
        TextTableMaster dispatcher(master);
        master.SetActiveLanguage(1);
        // The data module is created while the file still exists; only afterwards is the file
        // removed, so the form is the one that fails to read the table.
        TDM dm(nullptr, dbSite());
        QVERIFY(QFile::remove(dbPath()));
        AppSettings.SiteIsmi = "Ada";
        {
            TKullanicilarForm form(dm);
            // The message is shown while the form is being constructed, before show().
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Error);
            QVERIFY2(shown.shown[0].text.startsWith(
                         "The database file is missing or cannot be opened.") &&
                         shown.shown[0].text.contains("\nDetail: "),
                     qPrintable(shown.shown[0].text));
            // The grid has no rows at all, not even the new-row line.
            QCOMPARE(form.ADOTable1.rowCount(), 0);
            form.show();
            QCOMPARE(form.IsimBulEdit->text(), QString("Ada"));
            form.IsimBulEdit->setText("Yeni");
            form.close();
        }
        // The site name edit keeps working without the table, and closing the window still writes
        // it back.
        QCOMPARE(AppSettings.SiteIsmi, QString("Yeni"));
        QVERIFY(!QFile::exists(dbPath()));
    }

    void gridShowsOperatorsWithoutHashes() {
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        const auto& m = form.ADOTable1;
        // Row 0 is the new-row line, so operators start at row 1 in name order. That makes row 1
        // Ayşe and row 2 Mehmet, whose authority number is 2.
        QCOMPARE(m.rowCount(), 4);  // new-row line and three operators
        QCOMPARE(m.data(m.index(1, 0), Qt::DisplayRole).toString(), QString::fromUtf8("Ayşe"));
        QCOMPARE(m.data(m.index(2, 2), Qt::DisplayRole).toInt(), 2);
        // The walk includes the new-row line (r starts at 0) and both the display role and the
        // edit role, so neither the view nor an editor is given the stored password text.
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                for (int role : {Qt::DisplayRole, Qt::EditRole})
                    QVERIFY(!m.data(m.index(r, c), role).toString().contains("argon"));
        // Column 1 is the password column; its header is the Turkish text when no other language
        // is active.
        QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString::fromUtf8("Şifresi"));
    }

    // Opened while English is active: English texts where the table has them.
    void takesOverTheActiveLanguage() {
        QWidget mainWindow;
        TTextTable master(&mainWindow, "TMainForm", nullptr);
        TextTableMaster dispatcher(master);
        master.SetActiveLanguage(1);
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        QCOMPARE(form.windowTitle(), QString("Modify User"));
        QCOMPARE(form.cxButton1->text(), QString("OK"));
        // The site label has no English text in the table, so it keeps its Turkish one.
        QCOMPARE(form.cxLabel1->text(), QString::fromUtf8("Site İsmi:"));
        const QStringList headers = {"User Name", "Password", "Authority Number"};
        for (int i = 0; i < headers.size(); ++i)
            QCOMPARE(form.ADOTable1.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
                     headers[i]);
        // Row 2 is Mehmet, so the question names him. The No answer keeps him, and the question is
        // the last message shown.
        form.UserGrid->setCurrentIndex(form.ADOTable1.index(2, 0));
        shown.answers = {QMessageBox::No};
        form.DeleteCurrentRow();
        QCOMPARE(shown.shown.last().text, QString("Delete the operator \"Mehmet\"?"));
    }

    void addChangeAndDelete() {
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        auto& m = form.ADOTable1;
        // Row 0 is the new-row line; setData on it only collects values until postNewRow stores
        // them.
        QVERIFY(m.setData(m.index(0, 0), QString::fromUtf8("Çağrı"), Qt::EditRole));
        QVERIFY(m.setData(m.index(0, 1), "yeniSifre", Qt::EditRole));
        QVERIFY(m.setData(m.index(0, 2), "5", Qt::EditRole));
        // The mask has one '*' per typed character: "yeniSifre" has nine characters, so it shows
        // nine asterisks.
        QCOMPARE(m.data(m.index(0, 1), Qt::DisplayRole).toString(), QString("*********"));
        QVERIFY(m.postNewRow());
        QVERIFY(namesInDatabase().contains(QString::fromUtf8("Çağrı")));
        TDbConnection con("verify", dbSite());
        TKullanicilar users(con);
        // CheckSifre tests the typed text against what is stored for the name, so success shows
        // the stored value is a usable hash of "yeniSifre".
        QVERIFY(users.CheckSifre(QString::fromUtf8("Çağrı"), "yeniSifre"));

        // A new password typed over an operator's mask is stored as its hash.
        const int mehmet = m.findByPrefix("Meh");
        // On an existing operator no post step is needed; the new hash is already in the database
        // when the next line reads it.
        QVERIFY(m.setData(m.index(mehmet, 1), "NewPassw0rd", Qt::EditRole));
        QVERIFY(users.CheckSifre("Mehmet", "NewPassw0rd"));
        QVERIFY(!users.CheckSifre("Mehmet", "abc"));

        // Deleting asks first; No keeps the row.
        form.UserGrid->setCurrentIndex(m.index(mehmet, 0));
        // The answer is taken by the confirmation question DeleteCurrentRow asks, and the
        // following checks show that No stored nothing.
        shown.answers = {QMessageBox::No};
        form.DeleteCurrentRow();
        QVERIFY(namesInDatabase().contains("Mehmet"));
        QCOMPARE(shown.shown.last().kind, Prompts::Kind::Question);
        QVERIFY(shown.shown.last().text.contains("Mehmet"));
        shown.answers = {QMessageBox::Yes};
        form.DeleteCurrentRow();
        QVERIFY(!namesInDatabase().contains("Mehmet"));
    }

    // The last operator stays: without one nobody could log in again.
    void lastOperatorStays() {
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        auto& m = form.ADOTable1;
        // Enough Yes answers are queued that no delete is stopped by a missing answer.
        shown.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
        for (const QString name : {"Mehmet", "Zeynep"}) {
            // The row is looked up again for each name, because every delete moves the rows below
            // it up by one.
            form.UserGrid->setCurrentIndex(m.index(m.findByPrefix(name), 0));
            form.DeleteCurrentRow();
        }
        QCOMPARE(namesInDatabase(), QStringList{QString::fromUtf8("Ayşe")});
        // With Mehmet and Zeynep gone, row 1 is Ayşe, the only operator left.
        form.UserGrid->setCurrentIndex(m.index(1, 0));
        form.DeleteCurrentRow();
        QCOMPARE(namesInDatabase(), QStringList{QString::fromUtf8("Ayşe")});
        // Two rows: the new-row line plus Ayşe, so the refused delete also left the grid
        // unchanged.
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(shown.shown.last().kind, Prompts::Kind::Error);
        const QStringList lines = shown.shown.last().text.split('\n');
        // A headline in the window's language plus one detail line carrying the database's own
        // text, which mentions "last operator".
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString::fromUtf8("\"Ayşe\" son kullanıcıdır, silinemez: yoksa kimse "
                                             "giriş yapamaz."));
        QVERIFY2(lines[1].startsWith(QString::fromUtf8("Ayrıntı: ")) &&
                     lines[1].contains("last operator"),
                 qPrintable(lines[1]));
    }

    // Rows the database refuses are reported with its text and not stored.
    void refusedRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stored");
        QTest::newRow("repeated name") << "Mehmet"
                                       << "parola12" << false;
        // Names are limited to 25 characters (refusalsInTheClerksLanguage expects "at most 25"),
        // so 26 is refused.
        QTest::newRow("26 characters") << QString(26, 'a') << "parola12" << false;
        // A name far over the limit, made of a non-ASCII letter, is refused the same way without
        // being stored.
        QTest::newRow("10000 characters") << QString(10000, QChar(0x015F)) << "parola12" << false;
        // A new password has 8 to 64 characters.
        QTest::newRow("password of 65") << "Ali" << QString(65, 'p') << false;
        // 64 is the largest password length that is stored, and 8 (below) is the smallest.
        QTest::newRow("password of 64") << "Ali" << QString(64, 'p') << true;
        QTest::newRow("password of 7") << "Ali"
                                       << "1234567" << false;
        QTest::newRow("password of 8") << "Ali"
                                       << "12345678" << true;
        QTest::newRow("no password") << "Ali"
                                     << "" << false;
        // The name is 37 characters long, over the 25 limit, so it is refused on length. The short
        // form below shows that quotes are stored as plain text.
        QTest::newRow("quotes") << "O\"Brien'; DROP TABLE KULLANICILAR; --"
                                << "parola12" << false;
        QTest::newRow("quotes short") << "O\"Br'ien"
                                      << "p'\"p'\"p'\"" << true;
        // Greek and Chinese letters in the name, and a password of eight 'ş', are stored; the
        // password check then matches them.
        QTest::newRow("non-Latin") << QString::fromUtf8("Ελένη 李") << "şşşşşşşş" << true;
    }
    // Only name and password are set; the authority column is left as the new-row line holds it.
    void refusedRows() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, stored);
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        auto& m = form.ADOTable1;
        m.setData(m.index(0, 0), name, Qt::EditRole);
        m.setData(m.index(0, 1), password, Qt::EditRole);
        QCOMPARE(m.postNewRow(), stored);
        if (stored) QVERIFY(namesInDatabase().contains(name));
        // The fixture holds three operators, so a stored row makes four.
        QCOMPARE(namesInDatabase().size(), stored ? 4 : 3);
        // Exactly one outcome holds: the row is stored and nothing is shown, or it is refused and
        // the clerk is told why.
        QCOMPARE(shown.shown.isEmpty(), stored);
        if (stored) {
            TDbConnection con("verify", dbSite());
            QVERIFY(TKullanicilar(con).CheckSifre(name, password));
        }
    }

    // Enter moves to the next cell of the row, also out of an editor; typing
    // in the name column finds the first name that begins with the typed text.
    void gridKeyboard() {
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        showGrid(form);
        auto& m = form.ADOTable1;
        QTableView* grid = form.UserGrid;
        grid->setCurrentIndex(m.index(1, 0));
        // Return on a cell with no editor open moves to the next column of the same row.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), m.index(1, 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Return);
        // Traced: the first of the two Returns moves from column 1 to column 2, and the second, on
        // the last column, leaves the current index where it is.
        QCOMPARE(grid->currentIndex(), m.index(1, 2));  // the last cell keeps its row
        QVERIFY(!openEditor(form));

        grid->setCurrentIndex(m.index(1, 0));
        // The lowercase "ze" still finds "Zeynep", so the name search ignores case.
        QTest::keyClicks(grid, "ze");
        QCOMPARE(grid->currentIndex(), m.index(m.findByPrefix("Zeynep"), 0));
        QTest::keyClick(grid, Qt::Key_Left);
        QTest::keyClicks(grid, "M");
        QCOMPARE(grid->currentIndex().row(), m.findByPrefix("Mehmet"));

        // Edit the name, Enter: stored, and on to the next cell in its editor.
        const int row = grid->currentIndex().row();
        // Renaming stores at once and opens the password cell of the same row; the authority
        // number 2 is kept, as the row list shows.
        typeInCell(form, row, 0, "Mahmut");
        QCOMPARE(grid->currentIndex(), m.index(row, 1));
        QVERIFY(openEditor(form));
        QVERIFY(openEditor(form)->text().isEmpty());  // a password is never shown
        QCOMPARE(rowsInDatabase(),
                 QStringList({QString::fromUtf8("Ayşe/1"), "Mahmut/2", "Zeynep/3"}));
        form.close();
    }

    // Enter on the last cell of an operator's row ends the edit there: the
    // keys that follow must not land in the next operator's name.
    void enterOnTheLastColumn_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        // An edit of the authority cell ends on that cell, so Mehmet's 2 becomes 7 and the "Ali"
        // typed next goes nowhere.
        QTest::newRow("in the editor")
            << true << "7" << QStringList{QString::fromUtf8("Ayşe/1"), "Mehmet/7", "Zeynep/3"};
        // Enter on the unedited last cell does not move into the next row, so nothing changes.
        QTest::newRow("on the cell") << false << "" << kFixtureRows;
    }
    void enterOnTheLastColumn() {
        QFETCH(bool, editing);
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        showGrid(form);
        auto& m = form.ADOTable1;
        QTableView* grid = form.UserGrid;
        const int mehmet = m.findByPrefix("Mehmet");
        if (editing) {
            typeInCell(form, mehmet, TOperatorsModel::YETKI, typed);
        } else {
            grid->setCurrentIndex(m.index(mehmet, TOperatorsModel::YETKI));
            QTest::keyClick(grid, Qt::Key_Return);
        }
        // Neither Enter in the editor nor Enter on the cell moved the current index to the next
        // operator's row.
        QCOMPARE(grid->currentIndex(), m.index(mehmet, TOperatorsModel::YETKI));
        QVERIFY(!openEditor(form));
        QVERIFY(!grid->isPersistentEditorOpen(grid->currentIndex()));
        QVERIFY(!grid->indexWidget(grid->currentIndex()));
        QCOMPARE(QApplication::focusWidget(), grid);

        // What the clerk types next changes no operator.
        QTest::keyClicks(QApplication::focusWidget(), "Ali");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(rowsInDatabase(), rows);
        QVERIFY(shown.shown.isEmpty());
    }

    // A new operator typed cell by cell with Enter (or Tab) is stored by the
    // key on its last cell; the new-row line then stands empty, not in an editor.
    void newOperatorTypedWithEnter_data() {
        QTest::addColumn<Qt::Key>("enter");
        // All three keys must store the row from its last cell and return to an empty new-row
        // line.
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
        QTest::newRow("Tab") << Qt::Key_Tab;
    }
    void newOperatorTypedWithEnter() {
        QFETCH(Qt::Key, enter);
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        showGrid(form);
        auto& m = form.ADOTable1;
        QTableView* grid = form.UserGrid;
        typeNewOperator(form, "Kemal", "parola12", "4", enter);
        QCOMPARE(rowsInDatabase(),
                 QStringList({QString::fromUtf8("Ayşe/1"), "Kemal/4", "Mehmet/2", "Zeynep/3"}));
        TDbConnection con("verify", dbSite());
        QVERIFY(TKullanicilar(con).CheckSifre("Kemal", "parola12"));
        // After storing, the current cell is the new-row line's first column, ready for the next
        // operator.
        QCOMPARE(grid->currentIndex(), m.index(TOperatorsModel::kNewRow, 0));
        QVERIFY(!openEditor(form));
        // Five rows: the new-row line plus four operators.
        QCOMPARE(m.rowCount(), 5);
        // The rows stay in name order, so Kemal is at row 2, between Ayşe and Mehmet.
        QCOMPARE(m.nameAt(2), QString("Kemal"));
        for (int c = 0; c < m.columnCount(); ++c)
            QVERIFY(
                m.data(m.index(TOperatorsModel::kNewRow, c), Qt::DisplayRole).toString().isEmpty());

        // The next one: leaving the line for another row stores it, and the
        // cell the clerk went to stays the current one.
        typeInCell(form, TOperatorsModel::kNewRow, TOperatorsModel::ISIM, "Derya");
        // Escape closes the password editor that Enter opened, leaving the name on the new-row
        // line unstored.
        QTest::keyClick(openEditor(form), Qt::Key_Escape);
        m.setData(m.index(TOperatorsModel::kNewRow, TOperatorsModel::SIFRE), "parola12",
                  Qt::EditRole);
        // Zeynep is at row 4 when this is called. Storing Derya puts her at row 2 and moves Zeynep
        // to row 5. The check below re-finds Zeynep, so it shows the current index moved with her
        // row.
        grid->setCurrentIndex(m.index(m.findByPrefix("Zeynep"), TOperatorsModel::YETKI));
        QVERIFY(namesInDatabase().contains("Derya"));
        QCOMPARE(grid->currentIndex().row(), m.findByPrefix("Zeynep"));
        QCOMPARE(m.nameAt(grid->currentIndex().row()), QString("Zeynep"));
        QVERIFY(shown.shown.isEmpty());
    }

    // The authority number is a whole number of 32 bits; anything else is
    // refused with a message and the old value stays.
    void authorityNumber_data() {
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::addColumn<int>("stored");
        // %1 is filled with the typed text through arg().
        const QString en = "\"%1\" is not an authority number.";
        const QString tr = QString::fromUtf8("\"%1\" bir yetki numarası değil.");
        // Eleven digits are beyond 32 bits, so the refusal quotes the text and Mehmet keeps 2.
        // Language 2 gives the Turkish message and 1 the English one.
        QTest::newRow("eleven digits") << false << "99999999999" << 2 << tr.arg("99999999999") << 2;
        QTest::newRow("eleven digits, English")
            << false << "99999999999" << 1 << en.arg("99999999999") << 2;
        QTest::newRow("letters") << false << "abc" << 2 << tr.arg("abc") << 2;
        QTest::newRow("letters, English") << false << "abc" << 1 << en.arg("abc") << 2;
        QTest::newRow("digits then letters") << false << "12abc" << 2 << tr.arg("12abc") << 2;
        QTest::newRow("fraction") << false << "1.5" << 2 << tr.arg("1.5") << 2;
        // 2147483648 is one more than 2147483647, the largest value a 32-bit signed int holds (the
        // "largest" row).
        QTest::newRow("one above 32 bits")
            << false << "2147483648" << 2 << tr.arg("2147483648") << 2;
        QTest::newRow("largest") << false << "2147483647" << 2 << "" << 2147483647;
        QTest::newRow("negative") << false << "-3" << 2 << "" << -3;
        // An empty cell is accepted and stored as 0.
        QTest::newRow("empty is 0") << false << "" << 2 << "" << 0;
        // On the new-row line the refusal leaves the authority at 0. The check below applies only
        // if a Kemal row exists at all.
        QTest::newRow("new row, letters") << true << "abc" << 2 << tr.arg("abc") << 0;
        QTest::newRow("new row, number") << true << "12" << 2 << "" << 12;
    }
    // The row is typed through the real grid, in the given language. Then three things are
    // checked: the message, the stored row, and what the grid's cell shows.
    void authorityNumber() {
        QFETCH(bool, newRow);
        QFETCH(QString, typed);
        QFETCH(int, language);
        QFETCH(QString, refusal);
        QFETCH(int, stored);
        QWidget mainWindow;
        TTextTable master(&mainWindow, "TMainForm", nullptr);
        TextTableMaster dispatcher(master);
        master.SetActiveLanguage(language);
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        showGrid(form);
        auto& m = form.ADOTable1;
        if (newRow)
            typeNewOperator(form, "Kemal", "parola12", typed);
        else
            typeInCell(form, m.findByPrefix("Mehmet"), TOperatorsModel::YETKI, typed);
        if (refusal.isEmpty()) {
            QVERIFY(shown.shown.isEmpty());
        } else {
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Error);
            QVERIFY2(shown.shown[0].text.startsWith(refusal), qPrintable(shown.shown[0].text));
        }
        const QString who = newRow ? "Kemal" : "Mehmet";
        // Only the row of the operator being edited is compared; if no such row was stored, the
        // loop checks nothing.
        for (const QString& row : rowsInDatabase())
            if (row.startsWith(who + "/")) QCOMPARE(row, who + "/" + QString::number(stored));
        if (!newRow) {
            // The grid must show the stored value, not the refused text the clerk typed.
            const QModelIndex cell = m.index(m.findByPrefix("Mehmet"), TOperatorsModel::YETKI);
            QCOMPARE(m.data(cell, Qt::DisplayRole).toInt(), stored);
        }
    }

    // What the clerk can get refused in the grid is said in the active
    // language; the database's own words only follow on the detail line.
    void refusalsInTheClerksLanguage_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("key");  // of the window's table; DB_* of the database's
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("raw");  // the database's words, in the detail line
        // One letter over the 25-character name limit.
        const QString longName(26, 'a');
        // Every situation is run in Turkish (2) and then English (1).
        for (int language : {2, 1}) {
            const QByteArray in = language == 1 ? ", English" : ", Turkish";
            QTest::newRow("new operator, name taken" + in)
                << "new Mehmet" << language << "NAME_TAKEN" << QStringList{"Mehmet"} << "UNIQUE";
            QTest::newRow("renamed to a name taken" + in)
                << "rename Zeynep" << language << "NAME_TAKEN" << QStringList{"Zeynep"} << "UNIQUE";
            QTest::newRow("name of 26 letters" + in) << "new long" << language << "NAME_TOO_LONG"
                                                     << QStringList{longName, "25"} << "at most 25";
            QTest::newRow("password of 65" + in) << "password" << language << "PASSWORD_TOO_LONG"
                                                 << QStringList{"64"} << "at most 64";
            QTest::newRow("password of 7" + in)
                << "short password" << language << "PASSWORD_TOO_SHORT" << QStringList{"8"}
                << "at least 8";
            // The database's words: the file's, or after "|" the server's.
            QTest::newRow("database locked" + in)
                << "locked" << language << "DB_BUSY" << QStringList{} << "locked|lock timeout";
            QTest::newRow("database read-only" + in)
                << "read-only" << language << "DB_READONLY" << QStringList{}
                << "readonly|read-only transaction";
        }
    }
    void refusalsInTheClerksLanguage() {
        QFETCH(QString, situation);
        QFETCH(int, language);
        QFETCH(QString, key);
        QFETCH(QStringList, args);
        QFETCH(QString, raw);
        // Without "|" the expected text stands as given. In the file case, section 0 is the part
        // before the bar, so "locked|lock timeout" gives "locked".
        if (raw.contains('|')) raw = raw.section('|', site.onServer() ? 1 : 0, 0);
        QWidget mainWindow;
        TTextTable master(&mainWindow, "TMainForm", nullptr);
        TextTableMaster dispatcher(master);
        master.SetActiveLanguage(language);
        TDM dm(nullptr, dbSite());
        TKullanicilarForm form(dm);
        showGrid(form);
        auto& m = form.ADOTable1;
        const int mehmet = m.findByPrefix("Mehmet");

        // A second connection plays another program holding a lock on the same data.
        TDbConnection other("other program", dbSite());
        QSqlQuery otherQuery(other.database());
        if (situation == "locked") {
            // With no busy wait, the form's write fails at once on the lock instead of waiting for
            // it.
            dm.adoCon.setBusyTimeoutMs(0);
            // The whole file, or on a server the row the clerk changes.
            QVERIFY2(otherQuery.exec(site.onServer() ? "BEGIN" : "BEGIN IMMEDIATE"),
                     qPrintable(otherQuery.lastError().text()));
            if (site.onServer())
                QVERIFY(
                    otherQuery.exec("SELECT 1 FROM KULLANICILAR WHERE ISIM = 'Mehmet' FOR "
                                    "UPDATE"));
        }
        // Only the form's own connection is made read-only, so the helpers' connections can still
        // read the rows afterwards.
        if (situation == "read-only")
            QVERIFY(QSqlQuery(dm.adoCon.database())
                        .exec(site.onServer() ? "SET default_transaction_read_only = on"
                                              : "PRAGMA query_only = 1"));

        if (situation == "new Mehmet") typeNewOperator(form, "Mehmet", "parola12", "1");
        if (situation == "new long") typeNewOperator(form, args[0], "parola12", "1");
        if (situation == "rename Zeynep") typeInCell(form, mehmet, TOperatorsModel::ISIM, "Zeynep");
        if (situation == "password")
            typeInCell(form, mehmet, TOperatorsModel::SIFRE, QString(65, 'p'));
        if (situation == "short password")
            typeInCell(form, mehmet, TOperatorsModel::SIFRE, "1234567");
        if (situation == "locked") typeInCell(form, mehmet, TOperatorsModel::YETKI, "5");
        if (situation == "read-only") typeInCell(form, mehmet, TOperatorsModel::ISIM, "Mahmut");
        // Releasing the other program's lock after the refused edit lets the checks below read the
        // rows.
        if (situation == "locked") QVERIFY(otherQuery.exec("ROLLBACK"));

        QString headline;
        // For a database refusal, the expected headline is the window's NOT_STORED text with the
        // database's own message for `key` filled in. For the other keys, the window's text is
        // filled with `args`.
        if (key.startsWith("DB_"))
            headline = FormatMessage(
                TableText("TKullanicilarForm", TextSection::stStrings, "NOT_STORED", language),
                {TableText("TDatabase", TextSection::stStrings, key, language)});
        else
            headline = FormatMessage(
                TableText("TKullanicilarForm", TextSection::stStrings, key, language), args);
        // Removing %s leaves just the detail line's fixed prefix, which comes before the
        // database's text.
        const QString detail =
            TableText("TDatabase", TextSection::stStrings, "DB_DETAIL", language).remove("%s");
        // Missing keys would give empty strings and let the startsWith check pass without testing
        // anything.
        QVERIFY(!headline.isEmpty() && !detail.isEmpty());

        QCOMPARE(shown.shown.size(), 1);
        QCOMPARE(shown.shown[0].kind, Prompts::Kind::Error);
        const QString text = shown.shown[0].text;
        QVERIFY2(text.startsWith(headline + "\n" + detail), qPrintable(text));
        // None of the database's words may reach the headline; they belong only on the detail
        // line.
        for (const char* sqlWords :
             {"KULLANICILAR", "constraint", "UNIQUE", "locked", "readonly", "Unable to"})
            QVERIFY2(!headline.contains(sqlWords, Qt::CaseInsensitive), qPrintable(headline));
        // The database's own words must appear after the headline, on the detail line.
        QVERIFY2(text.mid(headline.size()).contains(raw, Qt::CaseInsensitive), qPrintable(text));

        // A refused change stores nothing: every row is as the fixture left it, and Mehmet's
        // password is still "abc".
        QCOMPARE(rowsInDatabase(), kFixtureRows);
        TDbConnection con("verify", dbSite());
        QVERIFY(TKullanicilar(con).CheckSifre("Mehmet", "abc"));
    }

    // Closing the window with a new row typed in stores it.
    void closingPostsTheRowBeingTyped() {
        // The authority column is never set here; closing the window is what stores the typed row.
        TDM dm(nullptr, dbSite());
        {
            TKullanicilarForm form(dm);
            form.show();
            auto& m = form.ADOTable1;
            m.setData(m.index(0, 0), "Kemal", Qt::EditRole);
            m.setData(m.index(0, 1), "parola12", Qt::EditRole);
            form.close();
        }
        QVERIFY(namesInDatabase().contains("Kemal"));
        // One without a password is refused with its reason, even so.
        {
            // A second window on the same data module, with only a name typed before closing.
            TKullanicilarForm form(dm);
            form.show();
            auto& m = form.ADOTable1;
            m.setData(m.index(0, 0), "Derya", Qt::EditRole);
            form.close();
        }
        QVERIFY(!namesInDatabase().contains("Derya"));
        // A single message: the first close, which stored Kemal, showed none.
        QCOMPARE(shown.shown.size(), 1);
        // The refusal uses the Turkish (language 2) password-too-short text, filled with the
        // 8-character minimum.
        QVERIFY2(
            shown.shown[0].text.startsWith(FormatMessage(
                TableText("TKullanicilarForm", TextSection::stStrings, "PASSWORD_TOO_SHORT", 2),
                {"8"})),
            qPrintable(shown.shown[0].text));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot as a
// test. The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(OperatorsTest)
#include "tst_operators.moc"
