// A load killed with SIGKILL between the verified card write and its row,
// then the start-up's settlement against the same simulator and database:
// the operation is recorded once, never twice, and the books balance.
#include <signal.h>

#include <QSqlQuery>
#include <QtTest>

#include "appsettings.h"
#include "bekleyenform.h"
#include "databaseschema.h"
#include "link.h"
#include "pendingsettle.h"
#include "programpath.h"
#include "qtserialport.h"
#include "scriptedprompts.h"
#include "simprocess.h"
#include "tdm.h"

namespace {
QByteArray cardImage(int kontor) {
    return QStringLiteral("%1").arg(kontor, 4, 16, QChar('0')).toUpper().toLatin1() + "00000123" +
           "A1234" + '\0' + "0019001E0014000F0016010A00012403050907";
}

QString driverPath() {
    return QDir(qEnvironmentVariable("ORVEXA_BIN") + "/../tests").filePath("orvexa-load-driver");
}
}  // namespace

class TestPendingCrash : public QObject {
    Q_OBJECT

    QTemporaryDir* dir = nullptr;
    SimProcess* sim = nullptr;
    ScriptedPrompts shown;

    // Runs the driver and kills it as soon as it prints `killAt`; true when
    // it was killed there.
    bool runDriverUntil(const QStringList& args, const QString& killAt) {
        QProcess driver;
        driver.start(driverPath(), QStringList{"--dir", dir->path(), "--meter", "123"} + args);
        if (!driver.waitForStarted(5000)) return false;
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (!driver.canReadLine() && !driver.waitForReadyRead(1000)) {
                if (driver.state() != QProcess::Running) break;
                continue;
            }
            const QString line = QString::fromUtf8(driver.readLine()).trimmed();
            if (line == killAt) {
                ::kill(pid_t(driver.processId()), SIGKILL);
                driver.waitForFinished(5000);
                return true;
            }
        }
        driver.kill();
        driver.waitForFinished(5000);
        return false;
    }

    int rowCount(TDM& dm, const QString& table) {
        QSqlQuery q(dm.adoCon.database());
        q.exec("SELECT COUNT(*) FROM " + table);
        return q.next() ? q.value(0).toInt() : -1;
    }
    int loadedUnits(TDM& dm) {
        QSqlQuery q(dm.adoCon.database());
        q.exec("SELECT COALESCE(SUM(KONTOR) - SUM(RKONTOR), 0) FROM ISLEMLER");
        return q.next() ? q.value(0).toInt() : -1;
    }

  private slots:
    void init() {
        dir = new QTemporaryDir;
        SetProgramFilePath(dir->filePath("orvexa"));
        CreateDatabase(dir->filePath("orvexa.mdb"), "Yönetici", "1234");
        {
            TDM dm(nullptr, dir->filePath("orvexa.mdb"));
            QVERIFY(dm.dbAboneEkle("Ayşe", "", "", "", "00000123", "", "", "", 0, 1));
        }
        sim = new SimProcess;
        const QString state = dir->filePath("card.state");
        QVERIFY(WriteSimState(state, cardImage(250), "0A1B2C3D4E"));
        QVERIFY(sim->start(dir->path(), {"--state", state, "--port", "1"}));
        AppSettings = TAppSettings{};
        AppSettings.PortNum = 1;
        shown.shown.clear();
        SetPrompts(&shown);
    }
    void cleanup() {
        SetPrompts(nullptr);
        SetLinkPort(nullptr);
        delete sim;
        SetProgramFilePath({});
        delete dir;
    }

    // Killed during the check read: the card holds the credit, the row was
    // never stored. The start-up's window offers the entry; reading the card
    // records it once.
    void killedAfterTheVerifiedWrite() {
        QVERIFY(runDriverUntil({"--load", "30"}, "step STEP_CHECK"));
        QCOMPARE(sim->shown("Kontor"), QString("280"));

        TDM dm(nullptr, dir->filePath("orvexa.mdb"));
        QtSerialPort port;
        SetLinkPort(&port);
        QCOMPARE(rowCount(dm, "ISLEMLER"), 0);
        {
            TBekleyenForm form(dm);
            QVERIFY(form.Reload());
            QCOMPARE(form.pendingCount(), 1);
            form.show();
            form.cxButton1->click();
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Information);
            QVERIFY(!form.isVisible());  // nothing left to settle
        }
        QCOMPARE(rowCount(dm, "ISLEMLER"), 1);
        QCOMPARE(rowCount(dm, "ISLEM_BEKLEYEN"), 0);
        QCOMPARE(loadedUnits(dm), 30);
        QVERIFY(QFile::exists(dir->filePath("Makbuzlar/1.pdf")));
        // A second start finds nothing to settle: the row stays single.
        TBekleyenForm again(dm);
        QVERIFY(!again.Reload());
        QCOMPARE(rowCount(dm, "ISLEMLER"), 1);
    }

    // Killed at a moment of its own: whatever the card holds, after the
    // settlement the rows account for it exactly.
    void killedAtEachStep_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("killAt");
        // "step" alone: the port closed after the write, the row not yet stored.
        const QStringList load{"--load", "30"}, refund{"--refund"};
        QTest::newRow("load, writing") << load << "step STEP_WRITE";
        QTest::newRow("load, checking") << load << "step STEP_CHECK";
        QTest::newRow("load, port closed") << load << "step";
        QTest::newRow("refund, writing") << refund << "step STEP_WRITE";
        QTest::newRow("refund, port closed") << refund << "step";
    }
    void killedAtEachStep() {
        QFETCH(QStringList, args);
        QFETCH(QString, killAt);
        QVERIFY(runDriverUntil(args, killAt));
        QProcess settle;
        settle.start(driverPath(), {"--dir", dir->path(), "--meter", "123", "--settle"});
        QVERIFY(settle.waitForFinished(60000));
        const QString out = QString::fromUtf8(settle.readAllStandardOutput());

        // Nothing left pending, and the card's credit is what the rows say.
        TDM dm(nullptr, dir->filePath("orvexa.mdb"));
        QVERIFY2(rowCount(dm, "ISLEM_BEKLEYEN") == 0, qPrintable(out));
        QCOMPARE(sim->shown("Kontor").toInt(), 250 + loadedUnits(dm));
    }
};

QTEST_MAIN(TestPendingCrash)
#include "tst_pendingcrash.moc"
