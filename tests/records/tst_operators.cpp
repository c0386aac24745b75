// The login dialog and the operators window on a real database file.
#include <QtTest>

#include "appsettings.h"
#include "database.h"
#include "databaseschema.h"
#include "databaseusers.h"
#include "kullanicilarform.h"
#include "programpath.h"
#include "prompts.h"
#include "scriptedprompts.h"
#include "tdm.h"
#include "userform.h"

class OperatorsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    ScriptedPrompts shown;

    QString dbPath() const { return dir.filePath("orvexa.mdb"); }

    // Operators "Ayşe" (Gizli1) and "Mehmet" (abc); "Zeynep" with an empty password.
    void makeDatabase() {
        QFile::remove(dbPath());
        CreateDatabase(dbPath(), QString::fromUtf8("Ayşe"), "Gizli1");
        TDbConnection con("fixture", dbPath());
        TKullanicilar users(con);
        users.Add("Mehmet", "abc", 2);
        users.Add("Zeynep", "", 3);
    }

    QStringList namesInDatabase() {
        TDbConnection con("check", dbPath());
        QStringList names;
        for (const auto& k : TKullanicilar(con).List()) names << k.ISIM;
        return names;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        SetProgramFilePath(dir.filePath("orvexa"));
        SetPrompts(&shown);
    }
    void init() {
        makeDatabase();
        shown.shown.clear();
        shown.answers.clear();
    }
    void cleanupTestCase() { SetPrompts(nullptr); }

    // Steps: "=Name" chooses an operator, any other text is typed into the
    // password field (replacing it); after each step the button's state.
    void loginStates_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("right password")
            << QStringList{QString::fromUtf8("=Ayşe"), "Gizli", "Gizli1"}
            << QList<bool>{false, false, true};
        QTest::newRow("wrong case")
            << QStringList{"=Mehmet", "ABC", "abc"} << QList<bool>{false, false, true};
        QTest::newRow("trailing blank")
            << QStringList{"=Mehmet", "abc ", " abc"} << QList<bool>{false, false, false};
        QTest::newRow("another operator disables")
            << QStringList{"=Mehmet", "abc", QString::fromUtf8("=Ayşe")}
            << QList<bool>{false, true, false};
        QTest::newRow("nothing chosen, typed and deleted")
            << QStringList{"x", ""} << QList<bool>{false, true};
        QTest::newRow("empty password enables at once")
            << QStringList{"=Zeynep"} << QList<bool>{true};
    }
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
        QTest::newRow("logged in") << "Mehmet"
                                   << "abc" << true << "Mehmet";
        QTest::newRow("closed") << "Mehmet"
                                << "abc" << false << "";
        QTest::newRow("OK with no name") << ""
                                         << "" << true << "";
    }
    void askOperatorLogin() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, pressOk);
        QFETCH(QString, operatorName);
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TUserForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            if (!name.isEmpty()) form->cxName->setCurrentIndex(form->cxName->findText(name));
            QTest::keyClicks(form->PassEdit, password.isEmpty() ? "x" : password);
            if (password.isEmpty()) QTest::keyClick(form->PassEdit, Qt::Key_Backspace);
            if (pressOk)
                QTest::keyClick(form->PassEdit, Qt::Key_Return);
            else
                form->close();
            // Enter before the check ended logs in when it ends.
            QTRY_VERIFY(!form->verifying());
            QCoreApplication::processEvents();
            if (form->isVisible()) form->reject();
        });
        AskOperatorLogin();
        QCOMPARE(OperatorName, operatorName);
    }

    void loginWithoutDatabase() {
        QFile::remove(dbPath());
        TUserForm form;
        QCOMPARE(form.cxName->count(), 0);
        QCOMPARE(shown.shown.size(), 1);
        QVERIFY2(shown.shown[0].text.contains("orvexa-db"), qPrintable(shown.shown[0].text));
        QVERIFY(!QFile::exists(dbPath()));  // the program never creates it
    }

    void siteNameInAndOut() {
        TDM dm(nullptr, dbPath());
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

    void gridShowsOperatorsWithoutHashes() {
        TDM dm(nullptr, dbPath());
        TKullanicilarForm form(dm);
        const auto& m = form.ADOTable1;
        QCOMPARE(m.rowCount(), 4);  // new-row line and three operators
        QCOMPARE(m.data(m.index(1, 0), Qt::DisplayRole).toString(), QString::fromUtf8("Ayşe"));
        QCOMPARE(m.data(m.index(2, 2), Qt::DisplayRole).toInt(), 2);
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c)
                for (int role : {Qt::DisplayRole, Qt::EditRole})
                    QVERIFY(!m.data(m.index(r, c), role).toString().contains("argon"));
        QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString::fromUtf8("Şifresi"));
    }

    // Opened while English is active: English texts where the table has them.
    void takesOverTheActiveLanguage() {
        QWidget mainWindow;
        TTextTable master(&mainWindow, "TMainForm", nullptr);
        TextTableMaster dispatcher(master);
        master.SetActiveLanguage(1);
        TDM dm(nullptr, dbPath());
        TKullanicilarForm form(dm);
        QCOMPARE(form.windowTitle(), QString("Modify User"));
        QCOMPARE(form.cxButton1->text(), QString("OK"));
        QCOMPARE(form.cxLabel1->text(), QString::fromUtf8("Site İsmi:"));
        const QStringList headers = {"User Name", "Password", "Authority Number"};
        for (int i = 0; i < headers.size(); ++i)
            QCOMPARE(form.ADOTable1.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
                     headers[i]);
        form.UserGrid->setCurrentIndex(form.ADOTable1.index(2, 0));
        shown.answers = {QMessageBox::No};
        form.DeleteCurrentRow();
        QCOMPARE(shown.shown.last().text, QString("Delete the operator \"Mehmet\"?"));
    }

    void addChangeAndDelete() {
        TDM dm(nullptr, dbPath());
        TKullanicilarForm form(dm);
        auto& m = form.ADOTable1;
        QVERIFY(m.setData(m.index(0, 0), QString::fromUtf8("Çağrı"), Qt::EditRole));
        QVERIFY(m.setData(m.index(0, 1), "yeni", Qt::EditRole));
        QVERIFY(m.setData(m.index(0, 2), "5", Qt::EditRole));
        QCOMPARE(m.data(m.index(0, 1), Qt::DisplayRole).toString(), QString("****"));
        QVERIFY(m.postNewRow());
        QVERIFY(namesInDatabase().contains(QString::fromUtf8("Çağrı")));
        TDbConnection con("verify", dbPath());
        TKullanicilar users(con);
        QVERIFY(users.CheckSifre(QString::fromUtf8("Çağrı"), "yeni"));

        // A new password typed over an operator's mask is stored as its hash.
        const int mehmet = m.findByPrefix("Meh");
        QVERIFY(m.setData(m.index(mehmet, 1), "NewPw", Qt::EditRole));
        QVERIFY(users.CheckSifre("Mehmet", "NewPw"));
        QVERIFY(!users.CheckSifre("Mehmet", "abc"));

        // Deleting asks first; No keeps the row.
        form.UserGrid->setCurrentIndex(m.index(mehmet, 0));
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
        TDM dm(nullptr, dbPath());
        TKullanicilarForm form(dm);
        auto& m = form.ADOTable1;
        shown.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
        for (const QString name : {"Mehmet", "Zeynep"}) {
            form.UserGrid->setCurrentIndex(m.index(m.findByPrefix(name), 0));
            form.DeleteCurrentRow();
        }
        QCOMPARE(namesInDatabase(), QStringList{QString::fromUtf8("Ayşe")});
        form.UserGrid->setCurrentIndex(m.index(1, 0));
        form.DeleteCurrentRow();
        QCOMPARE(namesInDatabase(), QStringList{QString::fromUtf8("Ayşe")});
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(shown.shown.last().kind, Prompts::Kind::Error);
        QVERIFY(shown.shown.last().text.contains("last operator"));
    }

    // Rows the database refuses are reported with its text and not stored.
    void refusedRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stored");
        QTest::newRow("repeated name") << "Mehmet"
                                       << "x" << false;
        QTest::newRow("26 characters") << QString(26, 'a') << "x" << false;
        QTest::newRow("10000 characters") << QString(10000, QChar(0x015F)) << "x" << false;
        QTest::newRow("password of 11") << "Ali"
                                        << "12345678901" << false;
        QTest::newRow("quotes") << "O\"Brien'; DROP TABLE KULLANICILAR; --"
                                << "x" << false;
        QTest::newRow("quotes short") << "O\"Br'ien"
                                      << "p'\"" << true;
        QTest::newRow("non-Latin") << QString::fromUtf8("Ελένη 李") << "ş" << true;
    }
    void refusedRows() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, stored);
        TDM dm(nullptr, dbPath());
        TKullanicilarForm form(dm);
        auto& m = form.ADOTable1;
        m.setData(m.index(0, 0), name, Qt::EditRole);
        m.setData(m.index(0, 1), password, Qt::EditRole);
        QCOMPARE(m.postNewRow(), stored);
        if (stored) QVERIFY(namesInDatabase().contains(name));
        QCOMPARE(namesInDatabase().size(), stored ? 4 : 3);
        QCOMPARE(shown.shown.isEmpty(), stored);
        if (stored) {
            TDbConnection con("verify", dbPath());
            QVERIFY(TKullanicilar(con).CheckSifre(name, password));
        }
    }

    // Enter moves to the next cell, also out of an editor; typing in the name
    // column finds the first name that begins with the typed text.
    void gridKeyboard() {
        TDM dm(nullptr, dbPath());
        TKullanicilarForm form(dm);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto& m = form.ADOTable1;
        QTableView* grid = form.UserGrid;
        grid->setFocus();
        grid->setCurrentIndex(m.index(1, 2));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), m.index(2, 0));

        QTest::keyClicks(grid, "ze");
        QCOMPARE(grid->currentIndex(), m.index(m.findByPrefix("Zeynep"), 0));
        QTest::keyClick(grid, Qt::Key_Left);
        QTest::keyClicks(grid, "M");
        QCOMPARE(grid->currentIndex().row(), m.findByPrefix("Mehmet"));

        // Edit the authority number, Enter: stored, and on to the next cell.
        const int row = grid->currentIndex().row();
        grid->setCurrentIndex(m.index(row, 2));
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != grid);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "9");
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(m.data(m.index(row, 2), Qt::DisplayRole).toInt(), 9);
        QCOMPARE(grid->currentIndex(), m.index(row + 1, 0));
        TDbConnection con("verify", dbPath());
        for (const auto& k : TKullanicilar(con).List())
            if (k.ISIM == "Mehmet") QCOMPARE(k.YETKI, 9);
        form.close();
    }

    // Closing the window with a new row typed in stores it.
    void closingPostsTheRowBeingTyped() {
        TDM dm(nullptr, dbPath());
        {
            TKullanicilarForm form(dm);
            form.show();
            auto& m = form.ADOTable1;
            m.setData(m.index(0, 0), "Kemal", Qt::EditRole);
            form.close();
        }
        QVERIFY(namesInDatabase().contains("Kemal"));
    }
};

QTEST_MAIN(OperatorsTest)
#include "tst_operators.moc"
