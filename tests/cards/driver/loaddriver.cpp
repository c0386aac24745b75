// orvexa-load-driver: runs the loading form's commands without a screen
// against the loader on <dir>/ports/com1 and the database <dir>/orvexa.mdb,
// answering Yes to every question. Tests kill it at chosen moments to see
// that nothing is lost or recorded twice.
//
//   orvexa-load-driver --dir DIR --meter SAYAC_NO (--load SUM | --refund | --settle)
//       [--repeat N] [--timeouts p=MS,k=MS,s=MS,r=MS,y=MS]
//       [--server HOST:PORT --database NAME --user USER]
//
// --repeat runs the command N times; --timeouts shortens the device's
// time-outs (the simulator must be told the same); --server works on a site
// on a PostgreSQL server instead of DIR/orvexa.mdb.
//
// Prints "step STEP_WRITE" and so on as the device works, "message: <text>" for every message
// and question, and at the end "done written=<0|1> islem=<id> pending=<id>"
// (for --settle: "settled <id> <verdict> <failure>" per entry, then
// "receipts remade <n> owed <n>" for the receipts the killed run never saved). Every database
// commit prints "commit" as it begins and "committed" once it is in the log, so that a kill between
// the two fell inside the commit.

#include <sqlite3.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSqlDriver>
#include <cstdio>

#include "appsettings.h"
#include "carddesk.h"
#include "device.h"
#include "link.h"
#include "pendingsettle.h"
#include "programpath.h"
#include "prompts.h"
#include "qtserialport.h"
#include "receiptagain.h"
#include "sessionmark.h"
#include "tdm.h"
#include "texttable.h"

namespace {
void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, bytes.size(), stdout);
    fflush(stdout);
}

int onCommit(void*) {
    say(QStringLiteral("commit"));
    return 0;
}

int onWalCommitted(void*, sqlite3* db, const char* name, int pages) {
    say(QStringLiteral("committed"));
    // The hook stands in for SQLite's own automatic checkpoint.
    if (pages >= 1000) sqlite3_wal_checkpoint(db, name);
    return SQLITE_OK;
}

void announceCommits(QSqlDatabase db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3* h = *static_cast<sqlite3* const*>(handle.data());
    if (!h) return;
    sqlite3_commit_hook(h, onCommit, nullptr);
    sqlite3_wal_hook(h, onWalCommitted, nullptr);
}

class YesPrompts : public Prompts {
  public:
    QMessageBox::StandardButton show(QWidget*, const Message& m) override {
        say(QStringLiteral("message: ") + QString(m.text).replace(QLatin1Char('\n'), u' '));
        return m.buttons == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Yes;
    }
};

class PrintingView : public TCardDeskView {
  public:
    QWidget* dialogParent() override { return nullptr; }
    void setHeading(const QString&) override {}
    void setReturnKontor(const QString&) override {}
    void setCommandRunning(bool) override {}
    void setDeviceStep(DeviceStep step) override {
        say(QStringLiteral("step ") + DeviceStepKey(step));
    }
    void showReadCard(const QString&, quint16) override {}
};
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // the receipt's fonts need it
    QCommandLineParser p;
    p.addOption({"dir", "program folder", "DIR"});
    p.addOption({"meter", "the subscriber's SAYAC_NO", "NO"});
    p.addOption({"load", "load this sum", "SUM"});
    p.addOption({"refund", "refund the card"});
    p.addOption({"settle", "settle every pending entry by the card"});
    p.addOption({"repeat", "run the command N times", "N", "1"});
    p.addOption({"timeouts", "the device's time-outs", "LIST"});
    p.addOption({"server", "a site on this PostgreSQL server", "HOST:PORT"});
    p.addOption({"database", "the site's database on the server", "NAME"});
    p.addOption({"user", "the server account", "USER"});
    p.process(app);
    if (p.isSet("timeouts")) {
        TDeviceTimeouts t = DeviceTimeouts();
        for (const QString& part : p.value("timeouts").split(u',')) {
            const int ms = part.section(u'=', 1).toInt();
            const QString step = part.section(u'=', 0, 0);
            if (step == u"p") t.ping = ms;
            if (step == u"k") t.check = ms;
            if (step == u"s") t.serial = ms;
            if (step == u"r") t.read = ms;
            if (step == u"y") t.write = ms;
        }
        SetDeviceTimeouts(t);
    }

    SetProgramFilePath(p.value("dir") + QStringLiteral("/orvexa"));
    AppSettings.PortNum = 1;
    AppSettings.Dil = 1;
    AppSettings.SiteIsmi = QStringLiteral("Test");
    OperatorName = QStringLiteral("Driver");
    YesPrompts prompts;
    SetPrompts(&prompts);
    QtSerialPort port;
    SetLinkPort(&port);
    SetIdleCallback([](bool&) { QGuiApplication::processEvents(); });
    const TDatabaseSite site =
        p.isSet("server") ? TDatabaseSite::Server(p.value("server").section(u':', 0, 0),
                                                  p.value("server").section(u':', 1).toInt(),
                                                  p.value("database"), p.value("user"))
                          : TDatabaseSite::File(DatabasePath());
    TDM dm(nullptr, site);
    announceCommits(dm.adoCon.database());
    TSessionMark session(SessionMarkPath());
    TTextTable texts(nullptr, QStringLiteral("TYukleForm"), nullptr);
    texts.SetActiveLanguage(1);

    try {
        if (p.isSet("settle")) {
            TPendingSettler settler(dm);
            for (const TPendingIslem& e : dm.PendingIslemler()) {
                const auto r = settler.SettleWithCard(e);
                say(QStringLiteral("settled %1 %2 %3")
                        .arg(e.id)
                        .arg(static_cast<int>(r.verdict))
                        .arg(static_cast<int>(r.failure)));
            }
            // Then, as the program's start-up does, the receipts the killed
            // session never saved (the prompts answer yes).
            const std::optional<QList<int>> unfinished = session.Unfinished();
            const qsizetype missing =
                unfinished ? FindMissingReceipts(dm.adoCon, *unfinished,
                                                 ProgramFolder() + QStringLiteral("/Makbuzlar"))
                                 .size()
                           : 0;
            const QList<int> owed = BeginSessionAndRemakeReceipts(dm, session, nullptr);
            say(QStringLiteral("receipts remade %1 owed %2")
                    .arg(missing - owed.size())
                    .arg(owed.size()));
            dm.SetRecordedHook({});
            session.End();
            return 0;
        }
        if (!session.Begin()) return 2;
        dm.SetRecordedHook([&session](int id) { session.Recorded(id); });
        dm.FindAboneBySeriNo(p.value("meter"));
        const TAbone abone = TAbone::FromCurrentRow(dm.dsAboneBul);
        TCardValues v;
        v.Kontor = p.value("load").toLongLong();
        v.FaturaNo = QStringLiteral("XXXXXX");
        v.T0 = QStringLiteral("0.5");
        v.T1 = v.T2 = v.T3 = v.T4 = QStringLiteral("25");
        v.TahsilatYeri = QStringLiteral("YNTM");
        v.DusukAlarm = QStringLiteral("10");
        v.TarifeYapisi = QStringLiteral("1");
        PrintingView view;
        TCardDesk desk(dm, texts, view);
        for (int i = 0; i < qMax(1, p.value("repeat").toInt()); ++i) {
            const TCardOutcome out =
                p.isSet("refund") ? desk.Refund(abone, v) : desk.Load(abone, v);
            say(QStringLiteral("done written=%1 islem=%2 pending=%3 receipt=%4")
                    .arg(out.written ? 1 : 0)
                    .arg(out.islemId)
                    .arg(out.pendingId)
                    .arg(Makbuz().FATURA_NO));
        }
        dm.SetRecordedHook({});
        session.End();
    } catch (const std::exception& e) {
        say(QStringLiteral("error: ") + QString::fromStdString(e.what()));
        return 1;
    }
    return 0;
}
