// What each authority level may do: every command against every level, in
// the window (its command on or off) and below it (the data layer's guard),
// on the embedded file and, as app_tst_rights_pg, on a server.
#include <QtTest>

#include "aboneform.h"
#include "appsettings.h"
#include "bekleyenform.h"
#include "carddesk.h"
#include "cardimage.h"
#include "databaseabone.h"
#include "databaseusers.h"
#include "fakeport.h"
#include "guards.h"
#include "localclock.h"
#include "mainform.h"
#include "programpath.h"
#include "rights.h"
#include "scriptedprompts.h"
#include "tdm.h"
#include "testsite.h"
#include "texttable.h"
#include "yukleform.h"

namespace {

// A view for the card desk's commands without a window.
struct QuietView : TCardDeskView {
    // Every view hook does nothing and the dialog parent is null, so TCardDesk can run Load and
    // Refund here with no widget at all.
    QWidget* dialogParent() override { return nullptr; }
    void setHeading(const QString&) override {}
    void setReturnKontor(const QString&) override {}
    void setCommandRunning(bool) override {}
    void setDeviceStep(DeviceStep) override {}
    void showReadCard(const QString&, quint16) override {}
};

// The order matches the byLevel columns and the levels names in commands_data, so Level(level) in
// commands turns the fetched 0..3 into these values; keep all three in step.
enum Level { NoAdministratorYet, Clerk, Supervisor, Administrator };

// Card values for TCardDesk: commands passes sum 10 to Load and sum 0 to Refund. Only Kontor
// differs between the two calls; the tariff and alarm fields are fixed strings.
TCardValues loadValues(qint64 sum) {
    TCardValues v;
    v.Kontor = sum;
    v.FaturaNo = "XXXXXX";
    v.T0 = "0.5";
    v.T1 = v.T2 = v.T3 = v.T4 = "25";
    v.TahsilatYeri = "YNTM";
    v.DusukAlarm = "10";
    v.TarifeYapisi = "1";
    return v;
}

}  // namespace

class TestRights : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // dir is declared before site, so the temporary directory exists before site takes a file path
    // inside it.
    TestSite site{dir.filePath("orvexa.mdb")};
    // Messages the code under test would show are collected here. commands clears them before each
    // row, and the refund check compares them.
    Installed<ScriptedPrompts> prompts{SetPrompts};

    // A site whose operators are "Kasiyer" (10), "Şef" (20) and "Yönetici"
    // (30, or 1 for a site without an administrator), a subscriber with meter
    // 7, and a card of that meter with 40 units on the loader.
    QString makeSite(Level level) {
        // Yönetici gets password 1234, which the password row later passes back as the old
        // password.
        site.create("Yönetici", "1234");
        TDM dm(nullptr, site.site());
        TKullanicilar users(dm.adoCon);
        users.Add("Kasiyer", "kasiyer1", kClerkYetki);
        users.Add("Şef", "sefsifre", kSupervisorYetki);
        // Level 1 models a site with no administrator yet. Yönetici still exists but sits below
        // kAdministratorYetki, and the table expects every command to be allowed there.
        users.SetYetki("Yönetici", level == NoAdministratorYet ? 1 : kAdministratorYetki);
        // An empty return tells commands that the subscriber could not be made, and it stops the
        // row with QVERIFY. Meter "00000007" is the one later found with FindAboneBySeriNo("7").
        if (!dm.dbAboneEkle("Ayşe", "", "", "", "00000007", "", "", "", 0, 1)) return {};
        // NoAdministratorYet and Clerk both act as Kasiyer. For example, level 0 gives Kasiyer
        // with Yönetici at 1, and level 3 gives Yönetici at kAdministratorYetki.
        return level == Supervisor ? "Şef" : level == Administrator ? "Yönetici" : "Kasiyer";
    }

  private slots:
    void initTestCase() {
        ORVEXA_SET_UP_TEST_SITE(site);
        SetProgramFilePath(dir.filePath("orvexa"));
        // Settings are reset to their defaults before the port and Dil are set, so the windows
        // built in commands start from the same settings every run.
        AppSettings = TAppSettings{};
        AppSettings.PortNum = 1;
        AppSettings.Dil = 2;
    }
    void cleanupTestCase() { SetProgramFilePath(QString()); }

    // Builds 9 commands × 4 levels = 36 rows. Each tag reads like "refund, clerk" and carries the
    // expected allowed value from byLevel.
    void commands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("allowed");
        const struct {
            const char* command;
            bool byLevel[4];  // no administrator yet, clerk, supervisor, administrator
        } table[] = {
            {"load", {true, true, true, true}},
            {"register a subscriber", {true, true, true, true}},
            {"change the own password", {true, true, true, true}},
            {"refund", {true, false, true, true}},
            {"change a subscriber", {true, false, true, true}},
            {"delete a subscriber", {true, false, true, true}},
            {"decide a pending operation", {true, false, true, true}},
            {"manage the operators", {true, false, false, true}},
            {"choose the port", {true, false, false, true}},
        };
        const char* const levels[] = {"no administrator yet", "clerk", "supervisor",
                                      "administrator"};
        for (const auto& row : table)
            for (int l = 0; l < 4; ++l)
                QTest::addRow("%s, %s", row.command, levels[l])
                    << QString(row.command) << l << row.byLevel[l];
    }
    void commands() {
        QFETCH(QString, command);
        QFETCH(int, level);
        QFETCH(bool, allowed);
        // Each row builds its site again through makeSite before opening its own TDM on it.
        const QString op = makeSite(Level(level));
        QVERIFY(!op.isEmpty());
        OperatorName = op;
        prompts->shown.clear();
        TDM dm(nullptr, site.site());
        dm.SetOperator(op);
        // Finds the subscriber with meter 7 and keeps its ID for the change and delete rows.
        const qint64 abone = [&] {
            dm.FindAboneBySeriNo("7");
            return TAbone::FromCurrentRow(dm.dsAboneBul).ID.toLongLong();
        }();

        // The window: the command on or off.
        if (command == "refund") {
            TYukleForm form(dm);
            // A disabled refund button must carry a tooltip; an enabled one must have an empty
            // tooltip.
            QCOMPARE(form.cxButton5->isEnabled(), allowed);
            QCOMPARE(form.cxButton5->toolTip().isEmpty(), allowed);
        } else if (command == "change a subscriber" || command == "delete a subscriber") {
            TAboneForm form(dm);
            QCOMPARE(command == "change a subscriber" ? form.mayEdit() : form.mayDelete(), allowed);
        } else if (command == "manage the operators" || command == "choose the port") {
            TMainForm w(dm);
            w.show();
            // In this test, dxBarButton1 is the port command and dxBarButton2 is the operators
            // command.
            QAction* action = command == "choose the port" ? w.dxBarButton1 : w.dxBarButton2;
            QCOMPARE(action->isEnabled(), allowed);
            w.close();
        }

        // Below the window: the data layer's own guard.
        QString refusal;
        // Runs one data-layer call. A DatabaseError must be of kind Forbidden, and its text goes
        // into refusal for the final check. Other exceptions are not caught here.
        auto attempt = [&](const std::function<void()>& work) {
            try {
                work();
            } catch (const DatabaseError& e) {
                refusal = e.text();
                QCOMPARE(e.kind(), DatabaseError::Kind::Forbidden);
            }
        };
        if (command == "load" || command == "refund") {
            FakeLink link;
            TRFIDPARAM c;
            c.Kontor = 40;
            c.SeriNo = 7;
            c.FaturaNo = "A1234";
            c.T0 = 0.5;
            // The fake loader holds a card for meter 7 with 40 units, with a fixed serial and its
            // presence set to true.
            link.port.device.card().image =
                EncodeCardImage(c, QDateTime(QDate(2024, 1, 2), QTime(3, 4))).toLatin1();
            link.port.device.card().serial = "04A1B2C3D4";
            link.port.device.card().present = true;
            link.port.disconnectPort();
            QuietView view;
            TTextTable texts(nullptr, "TYukleForm", nullptr);
            TCardDesk desk(dm, texts, view);
            dm.FindAboneBySeriNo("7");
            const TAbone a = TAbone::FromCurrentRow(dm.dsAboneBul);
            const TCardOutcome out =
                command == "load" ? desk.Load(a, loadValues(10)) : desk.Refund(a, loadValues(0));
            // The desk reports a refusal through a prompt, not an exception, so the prompt texts
            // become the refusal.
            if (!out.written) refusal = prompts->texts().join('\n');
            QCOMPARE(out.written, allowed);
            if (!allowed) {
                // Only the clerk's refund row reaches this, since load is allowed at every level.
                // Exactly one message must show: the refund refusal text.
                QCOMPARE(prompts->texts(), QStringList{texts.GetTextOrDefault("NO_RIGHT_REFUND")});
                QVERIFY(link.port.written.isEmpty());  // the loader was never asked
            }
        } else if (command == "register a subscriber") {
            // Registration uses the same call as makeSite, with meter 8. It is not wrapped in
            // attempt, so a failure fails this QVERIFY directly.
            QVERIFY(dm.dbAboneEkle("Veli", "", "", "", "00000008", "", "", "", 0, 1));
        } else if (command == "change the own password") {
            // These old passwords must match the ones makeSite gave each operator.
            const QString old = op == "Yönetici" ? "1234" : op == "Şef" ? "sefsifre" : "kasiyer1";
            attempt([&] { TKullanicilar(dm.adoCon, op).ChangeOwnSifre(old, "yenisifre9"); });
            // The new password is checked only when no refusal was caught, through a TKullanicilar
            // opened without an operator.
            if (refusal.isEmpty()) QVERIFY(TKullanicilar(dm.adoCon).CheckSifre(op, "yenisifre9"));
        } else if (command == "change a subscriber") {
            attempt(
                [&] { TAboneler(dm.adoCon, op).SetField(abone, TAboneRecord::ISIM, "Ayşe Can"); });
        } else if (command == "delete a subscriber") {
            attempt([&] { TAboneler(dm.adoCon, op).Remove(abone); });
        } else if (command == "decide a pending operation") {
            TPendingIslem p;
            p.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
            p.row.ISIM = "Ayşe";
            // A pending operation is opened and then discarded by hand. When allowed, the pending
            // list must be empty afterwards; when refused, the operation stays.
            const qint64 id = dm.BeginPending(p);
            TPendingDecision how;
            how.byHand = true;
            how.reason = "Kart kayıp";
            attempt([&] { dm.DiscardPending(id, how); });
            QCOMPARE(dm.PendingIslemler().isEmpty(), allowed);
        } else if (command == "manage the operators") {
            attempt([&] { TKullanicilar(dm.adoCon, op).Add("Yeni", "parola123", kClerkYetki); });
        } else if (command == "choose the port") {
            // Choosing the port has no data call of its own, so the right is asked for directly.
            attempt([&] { dm.RequireRight(TRight::ChoosePort); });
        }
        // Every row ends here: a refusal must exist exactly when the table says the command is not
        // allowed, and its text is printed on failure.
        QVERIFY2(refusal.isEmpty() == allowed, qPrintable(refusal));
    }

    // The rules of the operators table: nobody raises their own level, gives
    // a level above their own or changes an operator above them; the last
    // administrator stays one; a site without an administrator keeps the old
    // rule.
    void operatorRules_data() {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("newYetki");
        QTest::addColumn<int>("refusal");
        using K = TOperatorChange::Kind;
        using R = TOperatorRefusal;
        // Levels come from the list in operatorRules: Ada 35, Üst 50, Şef 20, Kasa 10. A newYetki
        // of 0 fills rows whose change carries no level.
        QTest::newRow("administrator adds a clerk")
            << "Ada" << int(K::Add) << "Yeni" << 10 << int(R::None);
        QTest::newRow("administrator adds one above himself")
            << "Ada" << int(K::Add) << "Yeni" << 36 << int(R::AboveOwnLevel);
        QTest::newRow("administrator names a second administrator")
            << "Ada" << int(K::Level) << "Şef" << 30 << int(R::None);
        QTest::newRow("administrator raises himself")
            << "Ada" << int(K::Level) << "Ada" << 40 << int(R::OwnLevel);
        QTest::newRow("the last administrator lowers himself")
            << "Ada" << int(K::Level) << "Ada" << 20 << int(R::LastAdministrator);
        QTest::newRow("the last administrator deletes himself")
            << "Ada" << int(K::Remove) << "Ada" << 0 << int(R::LastAdministrator);
        QTest::newRow("administrator changes a higher one")
            << "Ada" << int(K::Password) << "Üst" << 0 << int(R::OperatorAbove);
        QTest::newRow("supervisor sets his own level")
            << "Şef" << int(K::Level) << "Şef" << 30 << int(R::NoRight);
        QTest::newRow("supervisor renames a clerk")
            << "Şef" << int(K::Rename) << "Kasa" << 0 << int(R::NoRight);
        QTest::newRow("clerk changes his own password")
            << "Kasa" << int(K::Password) << "Kasa" << 0 << int(R::None);
        QTest::newRow("clerk changes another's password")
            << "Kasa" << int(K::Password) << "Şef" << 0 << int(R::NoRight);
        QTest::newRow("someone unknown")
            << "Hayalet" << int(K::Remove) << "Kasa" << 0 << int(R::NotAnOperator);
    }
    void operatorRules() {
        QFETCH(QString, actor);
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(int, newYetki);
        QFETCH(int, refusal);
        // Üst at 50 is the only operator above Ada, which makes him the target of the "changes a
        // higher one" row.
        const QList<TOperatorLevel> all = {{"Ada", 35}, {"Üst", 50}, {"Şef", 20}, {"Kasa", 10}};
        // "Üst" keeps Ada from being the last administrator only where he
        // is one: take him out for the last-administrator cases.
        QList<TOperatorLevel> site = all;
        // Both rows tagged "the last administrator" drop index 1, Üst, leaving Ada alone at 35.
        if (QByteArray(QTest::currentDataTag()).startsWith("the last")) site.removeAt(1);
        TOperatorChange change;
        change.kind = TOperatorChange::Kind(kind);
        change.target = target;
        change.newYetki = newYetki;
        // The refusal travels through the data table as an int, so both sides are compared as
        // ints.
        QCOMPARE(int(CheckOperatorChange(actor, site, change)), refusal);
        // Without an administrator every change is allowed, as before.
        const QList<TOperatorLevel> none = {{"Ada", 1}, {"Şef", 2}, {"Kasa", 0}};
        // The same change is run again on a site with levels 1, 2 and 0 and must pass for every
        // row, even for Hayalet, who is not in that list.
        QCOMPARE(CheckOperatorChange(actor, none, change), TOperatorRefusal::None);
    }
};

// QTEST_MAIN supplies main and runs the private slots: initTestCase, then every data row, then
// cleanupTestCase.
QTEST_MAIN(TestRights)
#include "tst_rights.moc"
