// The serial link and the device commands over a real QSerialPort, talking to
// the simulator program on its pseudo-terminal.

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "guards.h"

#include "cardimage.h"
#include "codepage.h"
#include "device.h"
#include "localclock.h"
#include "link.h"
#include "programpath.h"
#include "qtserialport.h"
#include "simprocess.h"

namespace {
// Kontor 250, meter 12345678, invoice A1234, prices 0.25 0.30 0.20 0.15 0.22,
// single tariff 1, alarm 10, place 0001, written 5 March 2024 09:07.
const QByteArray kExampleImage =
    QByteArray("00FA12345678A1234") + '\0' + "0019001E0014000F0016010A00012403050907";

TRFIDPARAM exampleCard() {
    TRFIDPARAM c;
    c.Kontor = 250;
    c.SeriNo = 12345678;
    c.FaturaNo = QStringLiteral("A1234") + QChar(0);
    c.T1 = 0.25;
    c.T2 = 0.30;
    c.T3 = 0.20;
    c.T4 = 0.15;
    c.T0 = 0.22;
    c.TekTarife = 1;
    c.DusukAlarm = 10;
    c.TahsilatYeri = QStringLiteral("0001");
    c.TarihSaat = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    return c;
}

// The commands in the order the device heard them, a repeat of the one before
// dropped. The exact number of attempts is pinned on the virtual clock; here
// a stall of the shared machine may push a reply past its deadline and cost a
// retry without anything being wrong.
QStringList withoutRepeats(QStringList commands) {
    commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
    return commands;
}

// The real port, telling whether the link is waiting on it.
class WatchedPort : public QtSerialPort {
  public:
    bool waiting = false;
    void waitForInput(int ms) override {
        waiting = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{waiting};
        QtSerialPort::waitForInput(ms);
    }
};

// The real clock, telling which pause the link is in.
class WatchedClock : public Clock {
  public:
    int pausing = 0;  // length of the pause under way
    qint64 nowMs() override { return real_.nowMs(); }
    void sleepMs(int ms) override {
        pausing = ms;
        real_.sleepMs(ms);
        pausing = 0;
    }

  private:
    SteadyClock real_;
};

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir* dir = nullptr;
    SimProcess* sim = nullptr;
    WatchedPort* port = nullptr;

    QString statePath() const { return dir->filePath(QStringLiteral("card.state")); }

    bool startSim(const QStringList& extra = {}) {
        return sim->start(
            dir->path(),
            QStringList{QStringLiteral("--state"), statePath(), QStringLiteral("--trace")} + extra);
    }

  private slots:
    void init() {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        SetProgramFilePath(dir->filePath(QStringLiteral("orvexa")));
        QVERIFY(WriteSimState(statePath(), kExampleImage, "0A1B2C3D4E"));
        sim = new SimProcess;
        QVERIFY(startSim());
        port = new WatchedPort;
        SetLinkPort(port);
        // A pseudo-terminal has no modem lines: it opens without the reset pulse.
        QVERIFY(OpenPort(1));
        QVERIFY(port->isConnected());
    }

    void cleanup() {
        SetIdleCallback({});
        SetLocalClock({});
        SetLinkClock(nullptr);
        if (port && port->isConnected()) port->disconnectPort();
        SetLinkPort(nullptr);
        delete port;
        port = nullptr;
        delete sim;
        sim = nullptr;
        delete dir;
        dir = nullptr;
        SetProgramFilePath({});
    }

    void commandsOfAGoodDevice() {
        QVERIFY(PingDevice());
        QCOMPARE(CheckCard(), 1);
        TCardSerial serial;
        QVERIFY(ReadCardSerial(serial));
        QCOMPARE(serial.Value, Q_UINT64_C(0x0A1B2C3D4E));
        QCOMPARE(serial.toHex(), QStringLiteral("0A1B2C3D4E"));
        TRFIDPARAM card;
        QVERIFY(ReadCard(card));
        QCOMPARE(card, exampleCard());
        QCOMPARE(withoutRepeats(sim->received()), (QStringList{"p", "k", "s", "r"}));
    }

    void verifiedWriteSurvivesRestart() {
        TRFIDPARAM card = exampleCard();
        card.Kontor = 500;
        card.FaturaNo = QStringLiteral("ÇŞ9");  // Windows-1254 letters travel as one byte each
        card.CokluTarifeAktif = true;
        card.TekTarife = 3;
        card.T1 = 655.35;
        const QDateTime when(QDate(2025, 12, 31), QTime(23, 59, 41));
        SetLocalClock([when] { return when; });

        QVERIFY(WriteCard(card));
        QCOMPARE(card.Kontor, quint16(500));
        QCOMPARE(card.FaturaNo.left(5), QStringLiteral("ÇŞ9  "));
        QCOMPARE(card.TarihSaat, QDateTime(QDate(2025, 12, 31), QTime(23, 59)));
        QCOMPARE(card.T1, 655.35);
        QVERIFY(card.CokluTarifeAktif);
        QCOMPARE(card.TekTarife, quint8(3));
        const QStringList frames = sim->received();
        QCOMPARE(frames.size(), 2);
        QVERIFY(frames[0].startsWith(QLatin1String("y(01F4")));
        QCOMPARE(frames[1], QStringLiteral("r"));

        // The card is kept in the state file the moment it is written...
        QFile state(statePath());
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray expected = ToCp1254(EncodeCardImage(card, when));
        QVERIFY(state.readAll().contains("image=" + expected.toHex().toUpper()));

        // ...and a new run of the device still holds it.
        QCOMPARE(sim->stop(), 0);
        QVERIFY(startSim());
        QVERIFY(OpenPort(1));
        TRFIDPARAM again;
        QVERIFY(ReadCard(again));
        QCOMPARE(again, card);
    }

    void writeFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<bool>("cardChanged");
        // "er" is a complete frame: no retry and no read-back.
        QTest::newRow("refused") << "refusewrite" << QStringList{"y"} << false;
        QTest::newRow("read-back differs") << "readbackdiffers" << QStringList{"y", "r"} << true;
    }
    void writeFailures() {
        QFETCH(QString, fault);
        QFETCH(QStringList, frames);
        QFETCH(bool, cardChanged);
        QCOMPARE(sim->command("fault " + fault).value(0), "ok fault " + fault);
        TRFIDPARAM card = exampleCard();
        card.Kontor = 999;
        const TRFIDPARAM before = card;
        QVERIFY(!WriteCard(card));
        QCOMPARE(card, before);  // the caller's record is left alone
        QStringList sent = sim->received();
        for (QString& f : sent) f = f.left(1);
        QCOMPARE(sent, frames);
        QCOMPARE(sim->shown("Kontor") != QLatin1String("250"), cardChanged);
    }

    void noCard_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("card taken away") << "card absent";
        QTest::newRow("device sees none") << "fault nocard";
    }
    void noCard() {
        QFETCH(QString, command);
        QVERIFY(sim->command(command).value(0).startsWith(QLatin1String("ok")));
        QVERIFY(PingDevice());
        QCOMPARE(CheckCard(), 2);
        TCardSerial serial;
        serial.Value = 7;
        QVERIFY(!ReadCardSerial(serial));
        QCOMPARE(serial.Value, Q_UINT64_C(7));  // left as it was
    }

    void silentDevice() {
        QCOMPARE(sim->command("fault silent").value(0), QStringLiteral("ok fault silent"));
        QElapsedTimer t;
        t.start();
        QVERIFY(!PingDevice());
        QVERIFY2(t.elapsed() >= 3 * kPingTimeoutMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sim->received(), (QStringList{"p", "p", "p"}));
    }

    void garbledRepliesFailAfterRetries() {
        QCOMPARE(sim->command("fault garbled").value(0), QStringLiteral("ok fault garbled"));
        QVERIFY(!PingDevice());
        QCOMPARE(CheckCard(), 0);
        QCOMPARE(sim->received(), (QStringList{"p", "p", "p", "k", "k", "k"}));
    }

    void lateRepliesStillSucceed() {
        QCOMPARE(sim->command("fault late").value(0), QStringLiteral("ok fault late"));
        QVERIFY(PingDevice());
        QCOMPARE(CheckCard(), 1);
        TCardSerial serial;
        QVERIFY(ReadCardSerial(serial));
        QCOMPARE(serial.toHex(), QStringLiteral("0A1B2C3D4E"));
        TRFIDPARAM card;
        QVERIFY(ReadCard(card));
        QCOMPARE(card, exampleCard());
        QCOMPARE(withoutRepeats(sim->received()), (QStringList{"p", "k", "s", "r"}));
    }

    void wrongLengthFailsWithoutRetry() {
        QCOMPARE(sim->command("fault wronglength").value(0),
                 QStringLiteral("ok fault wronglength"));
        TRFIDPARAM card = exampleCard();
        QVERIFY(!ReadCard(card));
        QCOMPARE(card, TRFIDPARAM{});
        TCardSerial serial;
        serial.Value = 42;
        QVERIFY(!ReadCardSerial(serial));
        QCOMPARE(serial.Value, Q_UINT64_C(42));
        QCOMPARE(withoutRepeats(sim->received()), (QStringList{"r", "s"}));
    }

    // The device goes away while a read waits for its reply.
    void deviceUnpluggedMidExchange() {
        QCOMPARE(sim->command("fault silent").value(0), QStringLiteral("ok fault silent"));
        QElapsedTimer t;
        t.start();
        SetIdleCallback([&](bool&) {
            if (t.elapsed() > 300 && sim->process().state() == QProcess::Running) sim->kill();
        });
        const ScopeExit restore([] { SetIdleCallback({}); });
        TRFIDPARAM card = exampleCard();
        bool threw = false;
        bool ok = true;
        try {
            ok = ReadCard(card);
        } catch (const LinkError& e) {
            threw = true;
            QVERIFY(QByteArray(e.what()).size() > 0);
        }
        QVERIFY(sim->process().state() == QProcess::NotRunning);
        QVERIFY(threw || !ok);
        SetIdleCallback({});
        // The next exchange fails too. (The port is not opened again: the dead
        // link's pseudo-terminal number may already belong to another device.)
        try {
            QVERIFY(!PingDevice());
        } catch (const LinkError&) {
        }
    }

    // The windows go on being served whatever the link waits for: the pauses
    // of the reset pulse, the reply and the pause after the exchange. No idle
    // callback here: the waits themselves serve the events.
    void eventsServedDuringEveryWait() {
        WatchedClock clock;
        SetLinkClock(&clock);
        QMap<QString, int> ticks;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, [&] {
            if (clock.pausing)
                ++ticks[QStringLiteral("pause %1 ms").arg(clock.pausing)];
            else if (port->waiting)
                ++ticks[QStringLiteral("reply wait")];
        });
        timer.start();
        QVERIFY(OpenPort(1));
        QString reply;
        QVERIFY(Transact(QStringLiteral("p"), reply, kPingTimeoutMs, {}));
        timer.stop();
        QCOMPARE(reply, QStringLiteral("P"));
        QCOMPARE(ticks.keys(),
                 (QStringList{"pause 10 ms", "pause 100 ms", "pause 50 ms", "reply wait"}));
    }

    // The idle callback runs when the reply arrives, not only at the deadline:
    // its abort ends a 6000 ms wait there, the reply kept.
    void idleCallbackOnArrival() {
        int calls = 0;
        QString reply;
        QElapsedTimer t;
        t.start();
        QVERIFY(Transact(QStringLiteral("p"), reply, kWriteTimeoutMs, [&](bool& abort) {
            ++calls;
            abort = true;
        }));
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(reply, QStringLiteral("P"));
        QCOMPARE(calls, 1);
    }

    // The device dies while a write waits its 6000 ms: the exchange ends with
    // the port's error, without waiting out the time-out.
    void deviceKilledDuringLongWait() {
        QTimer::singleShot(300, [this] { sim->kill(); });
        QElapsedTimer t;
        t.start();
        TRFIDPARAM card = exampleCard();
        QVERIFY_THROWS_EXCEPTION(LinkError, WriteCard(card));
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(sim->process().state() == QProcess::NotRunning);
        QVERIFY(!port->isConnected());
    }

    // A device that dies between exchanges gets its port closed by the event
    // loop (which would otherwise spin on its errors); the next exchange fails.
    void deviceKilledBetweenExchanges() {
        sim->kill();
        QTRY_VERIFY(!port->isConnected());
        try {
            PingDevice();
            QFAIL("no LinkError");
        } catch (const LinkError& e) {
            QVERIFY2(!QByteArray(e.what()).contains("not open"), e.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
