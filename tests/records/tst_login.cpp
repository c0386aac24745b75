// The login dialog's password check: off the window's thread, the latest
// typed text deciding, and a database that fails saying so.
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "oldoperator.h"
#include "database.h"
#include "databaseschema.h"
#include "databaseusers.h"
#include "guards.h"
#include "programpath.h"
#include "scriptedprompts.h"
#include "testsite.h"
#include "userform.h"

class LoginTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    Installed<ScriptedPrompts> shown{SetPrompts};

    TestSite site{dir.filePath("orvexa.mdb")};

    static void choose(TUserForm& form, const QString& name) {
        form.cxName->setCurrentIndex(form.cxName->findText(name));
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        SetProgramFilePath(dir.filePath("orvexa"));
        ORVEXA_SET_UP_TEST_SITE(site);
        // The login reads the program's own site: the file beside it, or the
        // server the settings name.
        if (site.onServer()) SetActiveDatabaseSite(site.site());
    }
    void cleanupTestCase() {
        SetActiveDatabaseSite(std::nullopt);
        SetProgramFilePath(QString());
    }
    void init() {
        site.create("Demo", "demo");
        TDbConnection con("fixture", site.site());
        AddOldOperator(con, "Mehmet", "abc", 2);
        shown->shown.clear();
    }

    // A keystroke never waits for the hash: the verdict comes later through
    // the event loop, and only the text typed last counts.
    void latestTextDecides() {
        TUserForm form;
        choose(form, "Demo");
        for (const QString typed : {"d", "de", "dem", "demo"}) form.PassEdit->setText(typed);
        QVERIFY(!form.cxButton1->isEnabled());  // not decided inside the keystroke
        QTRY_VERIFY(form.cxButton1->isEnabled());
        QVERIFY(!form.verifying());

        form.PassEdit->setText("demo ");
        QVERIFY(!form.cxButton1->isEnabled());
        form.PassEdit->setText("demo");
        form.PassEdit->setText("demox");
        QTRY_VERIFY(!form.verifying());
        QVERIFY(!form.cxButton1->isEnabled());

        // Another operator: the earlier operator's password no longer opens.
        form.PassEdit->setText("demo");
        QTRY_VERIFY(form.cxButton1->isEnabled());
        choose(form, "Mehmet");
        form.PassEdit->setText("demo");
        QTRY_VERIFY(!form.verifying());
        QVERIFY(!form.cxButton1->isEnabled());
        QVERIFY(shown->shown.isEmpty());
    }

    // Enter pressed before the check ends logs in once the text turns out
    // right, and not when it turns out wrong.
    void enterBeforeTheVerdict_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::newRow("right") << "demo" << int(QDialog::Accepted);
        QTest::newRow("wrong") << "demO" << int(QDialog::Rejected);
    }
    void enterBeforeTheVerdict() {
        QFETCH(QString, typed);
        QFETCH(int, result);
        TUserForm form;
        form.show();
        choose(form, "Demo");
        QTest::keyClicks(form.PassEdit, typed);
        QTest::keyClick(form.PassEdit, Qt::Key_Return);
        QTRY_VERIFY(!form.verifying());
        QCoreApplication::processEvents();
        QCOMPARE(form.result(), result);
        QCOMPARE(form.isVisible(), result != QDialog::Accepted);
    }

    // The stored password cannot be read: the clerk is told which operator
    // and why, and nothing typed opens.
    void unreadablePassword() {
        TUserForm form;
        {
            TDbConnection con("break", site.site());
            QSqlQuery q(con.database());
            QVERIFY2(q.exec("ALTER TABLE KULLANICILAR RENAME TO KULLANICILAR_ESKI"),
                     qPrintable(q.lastError().text()));
        }
        choose(form, "Demo");
        QCOMPARE(shown->shown.size(), 1);
        QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
        QVERIFY2(shown->shown[0].text.startsWith(
                     QString::fromUtf8("Demo operatörünün şifresi okunamadı; şu an giriş "
                                       "yapılamıyor.\n")),
                 qPrintable(shown->shown[0].text));
        QVERIFY(shown->shown[0].text.contains("KULLANICILAR"));  // the detail line
        form.PassEdit->setText("demo");
        QTRY_VERIFY(!form.verifying());
        QVERIFY(!form.cxButton1->isEnabled());
    }
};

QTEST_MAIN(LoginTest)
#include "tst_login.moc"
