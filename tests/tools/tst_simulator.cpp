// The simulator program itself: its card state file, its port link, its
// control commands and how it starts and ends.

#include <signal.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "device.h"
#include "guards.h"
#include "link.h"
#include "programpath.h"
#include "qtserialport.h"
#include "simprocess.h"

// Each test starts with a fresh temporary folder from init; setting the program file path into it
// makes that folder the program folder, so ports/com1, the state file and the default card file
// all land there and vanish in cleanup.
class TestSimulator : public QObject {
    Q_OBJECT

    QTemporaryDir* dir = nullptr;

    QString statePath() const { return dir->filePath(QStringLiteral("card.state")); }
    // The link the simulator makes to its pseudo-terminal; OpenPort(1) reaches the device through
    // this ports/com1 path inside the program folder set in init.
    QString link() const { return dir->filePath(QStringLiteral("ports/com1")); }
    QStringList stateArgs() const { return {QStringLiteral("--state"), statePath()}; }

    // The device answers through the real link on ports/com1.
    bool devicePings() {
        // The port lives only for this call, so it is disconnected and unbound before it goes out
        // of scope; otherwise the link would keep a pointer to a destroyed port.
        QtSerialPort port;
        SetLinkPort(&port);
        // The ping is skipped when the port does not open, and the port is still disconnected and
        // unbound below whatever the result.
        const bool ok = OpenPort(1) && PingDevice();
        port.disconnectPort();
        SetLinkPort(nullptr);
        return ok;
    }

  private slots:
    void init() {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        // The file named here need not exist: only its folder matters for where ports and state
        // files are looked up.
        SetProgramFilePath(dir->filePath(QStringLiteral("orvexa")));
    }
    void cleanup() {
        delete dir;
        dir = nullptr;
        // Reset so that no later test resolves ports through a folder that has just been deleted.
        SetProgramFilePath({});
    }

    // The first run changes the serial and takes the card away, then ends; the second run must
    // show both from the state file alone.
    void cardOutlivesARun() {
        {
            SimProcess sim;
            QVERIFY(sim.start(dir->path(), stateArgs()));
            // The serial is accepted in lower case and shown back in upper case, so "0a1b2c3d4e"
            // becomes "0A1B2C3D4E".
            QCOMPARE(sim.command("serial 0a1b2c3d4e"), QStringList{"ok serial 0A1B2C3D4E"});
            QCOMPARE(sim.command("card absent"), QStringList{"ok card absent"});
            QCOMPARE(sim.stop(), 0);
        }
        SimProcess sim;
        QVERIFY(sim.start(dir->path(), stateArgs()));
        QCOMPARE(sim.shown("serial"), QStringLiteral("0A1B2C3D4E"));
        QCOMPARE(sim.shown("present"), QStringLiteral("0"));
        QCOMPARE(sim.stop(), 0);
        // Options given at start override the kept card, and are kept in turn.
        QVERIFY(sim.start(dir->path(), stateArgs() + QStringList{"--card-present", "yes",
                                                                 "--serial", "ffeeddccbb"}));
        QCOMPARE(sim.shown("present"), QStringLiteral("1"));
        QCOMPARE(sim.stop(), 0);
        // Started again with only the state option, so the serial given at the previous start can
        // only come from the state file.
        QVERIFY(sim.start(dir->path(), stateArgs()));
        QCOMPARE(sim.shown("serial"), QStringLiteral("FFEEDDCCBB"));
    }

    void defaultStateBesideTheLink() {
        SimProcess sim;
        // No --state here: the simulator must create loader-sim.card itself, in the folder it was
        // given, holding a blank card with Kontor 0 and TarihSaat 2001-01-01 00:00.
        QVERIFY(sim.start(dir->path()));
        QVERIFY(QFile::exists(dir->filePath("loader-sim.card")));
        QCOMPARE(sim.shown("Kontor"), QStringLiteral("0"));
        QCOMPARE(sim.shown("TarihSaat"), QStringLiteral("2001-01-01 00:00"));
    }

    // Three ways to end the simulator: the quit line on its input, SIGTERM, and SIGINT while its
    // input is already at end of file.
    void endings_data() {
        QTest::addColumn<int>("signal");  // 0: the quit command
        QTest::addColumn<bool>("inputClosed");
        QTest::newRow("quit") << 0 << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT, no input") << int(SIGINT) << true;
    }
    // Whichever way it ends, the simulator must exit normally with code 0 and remove its
    // ports/com1 link.
    void endings() {
        QFETCH(int, signal);
        QFETCH(bool, inputClosed);
        SimProcess sim;
        // Must be set before start; reading from the null device gives end of input at once.
        if (inputClosed) sim.process().setStandardInputFile(QProcess::nullDevice());
        QVERIFY(sim.start(dir->path(), stateArgs()));
        // The ready line must name the same pseudo-terminal that the ports/com1 link points to.
        const QString pts = QFileInfo(link()).symLinkTarget();
        QVERIFY2(sim.readyLine() == "orvexa-loader-sim: COM1 -> " + pts, qPrintable(pts));
        QVERIFY(devicePings());
        if (inputClosed) {
            // End of input leaves the device serving, without spinning on it.
            const auto cpuTicks = [&] {
                // In /proc/PID/stat, split on blanks, indexes 13 and 14 are the user and system
                // CPU times in clock ticks; their sum is the CPU the simulator has used so far.
                QFile stat(QStringLiteral("/proc/%1/stat").arg(sim.process().processId()));
                if (!stat.open(QIODevice::ReadOnly)) return -1LL;
                const QList<QByteArray> f = stat.readAll().split(' ');
                return f.value(13).toLongLong() + f.value(14).toLongLong();
            };
            const qint64 before = cpuTicks();
            QTest::qWait(1000);
            // Fewer than 50 ticks over a full second of waiting means the simulator was not
            // looping on its closed input.
            QVERIFY2(cpuTicks() - before < 50, "busy with closed input");
            QVERIFY(devicePings());
        }
        // A signal of 0 in the data row stands for ending with the quit command instead.
        if (signal)
            ::kill(sim.process().processId(), signal);
        else
            sim.process().write("quit\n");
        // Five seconds at most; a simulator still running after that fails the test here.
        QVERIFY(sim.process().waitForFinished(5000));
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.process().exitCode(), 0);
        QVERIFY(!QFileInfo(link()).isSymLink());
    }

    void staleLinkIsReplaced() {
        QVERIFY(QDir().mkpath(dir->filePath("ports")));
        // QFile::link makes the symlink even though its target does not exist, leaving a dangling
        // link like one left by a simulator that was killed.
        QVERIFY(QFile::link("/nonexistent/pts", link()));
        SimProcess sim;
        QVERIFY(sim.start(dir->path(), stateArgs()));
        QVERIFY(devicePings());
    }

    // A simulator that ends leaves alone a link that another one has taken over.
    void secondSimulatorKeepsItsLink() {
        // The second simulator takes over ports/com1 with its own state file; when the first one
        // stops, it must notice that the link no longer points to its pseudo-terminal and leave it
        // in place.
        SimProcess first, second;
        QVERIFY(first.start(dir->path(), stateArgs()));
        QVERIFY(second.start(dir->path(), {"--state", dir->filePath("other.state")}));
        // Read after the second start, so pts is the second simulator's terminal.
        const QString pts = QFileInfo(link()).symLinkTarget();
        QVERIFY(second.readyLine().endsWith(pts));
        QCOMPARE(first.stop(), 0);
        QCOMPARE(QFileInfo(link()).symLinkTarget(), pts);
        // The ping after the first has stopped can only be answered by the second simulator.
        QVERIFY(devicePings());
    }

    // Each row gives either bad start options or the contents of a state file; a null state means
    // no state file is written at all, which is not the same as an empty one.
    void refusesBadStart_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("unknown fault") << QStringList{"--fault", "smoke"} << QByteArray();
        QTest::newRow("fault at no step")
            << QStringList{"--fault", "silent at nowhere"} << QByteArray();
        QTest::newRow("time-out of no command") << QStringList{"--timeouts", "q=5"} << QByteArray();
        QTest::newRow("short serial") << QStringList{"--serial", "12345"} << QByteArray();
        QTest::newRow("serial not hex") << QStringList{"--serial", "12345678XY"} << QByteArray();
        QTest::newRow("card maybe") << QStringList{"--card-present", "maybe"} << QByteArray();
        QTest::newRow("port 0") << QStringList{"--port", "0"} << QByteArray();
        QTest::newRow("short image in state")
            << QStringList{} << QByteArray("present=1\nserial=0A1B2C3D4E\nimage=3030\n");
        QTest::newRow("bad serial in state")
            << QStringList{} << QByteArray("present=1\nserial=XYZ\n");
    }
    // The binary is run directly instead of through SimProcess because it must stop before it is
    // ready: exit code 2, a message on stderr, and no ports/com1 link left behind.
    void refusesBadStart() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, state);
        // isNull, not isEmpty, tells the rows without a state file apart.
        if (!state.isNull()) {
            QFile f(statePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(state);
        }
        QProcess p;
        p.start(BinPath("orvexa-loader-sim"),
                QStringList{"--dir", dir->path()} + stateArgs() + args);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(!p.readAllStandardError().isEmpty());
        QVERIFY(!QFileInfo(link()).isSymLink());
        if (!state.isNull()) {
            // A state file it cannot read is left as it was.
            QFile f(statePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), state);
        }
    }

    // Each row is one control line the simulator must refuse without changing anything.
    void controlCommandErrors_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown fault") << "fault smoke";
        QTest::newRow("fault at no step") << "fault silent at nowhere";
        // Occurrences are counted from 1 (the "r 2" row of armedFault_data is the second read), so
        // a zeroth occurrence is refused.
        QTest::newRow("fault at the 0th") << "fault late at r 0";
        QTest::newRow("fault after no number") << "fault garbled after x";
        QTest::newRow("serial too long") << "serial 0A1B2C3D4E5F";
        QTest::newRow("card neither") << "card lost";
        QTest::newRow("unknown command") << "format c:";
    }
    // After one refused line the simulator must still show what a fresh state file gives: no
    // fault, nothing armed, serial 04A1B2C3D4 and a card present.
    void controlCommandErrors() {
        QFETCH(QString, line);
        SimProcess sim;
        QVERIFY(sim.start(dir->path(), stateArgs()));
        const QStringList out = sim.command(line);
        // Exactly one reply line, so a refusal never prints a partial result before its error.
        QCOMPARE(out.size(), 1);
        QVERIFY2(out[0].startsWith("error: "), qPrintable(out[0]));
        // Nothing changed and the device still answers.
        QCOMPARE(sim.shown("fault"), QStringLiteral("none"));
        QCOMPARE(sim.shown("armed"), QString());
        QCOMPARE(sim.shown("serial"), QStringLiteral("04A1B2C3D4"));
        QCOMPARE(sim.shown("present"), QStringLiteral("1"));
        QVERIFY(devicePings());
    }

    // A fault armed for one exchange strikes that exchange, the host's
    // repeats of it included, and nothing before or after it.
    void armedFault_data() {
        // Each row arms a fault, runs the commands in calls one letter each, and checks both the
        // successes and the first letters of every frame the simulator heard, repeats included.
        QTest::addColumn<QString>("arm");
        QTest::addColumn<QString>("calls");    // the device commands, in order
        QTest::addColumn<QString>("results");  // 1: succeeded
        QTest::addColumn<QStringList>("heard");
        // The ping succeeds, the first check goes unanswered and is sent three times before it
        // fails, and the second check is answered: heard p, k, k, k, k and results 1, 0, 1.
        QTest::newRow("silent at check") << "silent at check"
                                         << "pkk"
                                         << "101" << QStringList{"p", "k", "k", "k", "k"};
        // Only the second read gets a reply of the wrong length; it fails without a repeat, so
        // each read is heard exactly once.
        QTest::newRow("short second read") << "wronglength at r 2"
                                           << "rrr"
                                           << "101" << QStringList{"r", "r", "r"};
        // The first exchange is left alone; the second ping is garbled on all three of its
        // attempts, and the check after it is answered normally.
        QTest::newRow("garbled after one") << "garbled after 1"
                                           << "ppk"
                                           << "101" << QStringList{"p", "p", "p", "p", "k"};
        // The serial read gets a no-card reply on each of its three attempts and fails, while the
        // checks on either side of it still find the card.
        QTest::newRow("no card at serial") << "nocard at s"
                                           << "ksk"
                                           << "101" << QStringList{"k", "s", "s", "s", "k"};
    }
    void armedFault() {
        QFETCH(QString, arm);
        QFETCH(QString, calls);
        QFETCH(QString, results);
        QFETCH(QStringList, heard);
        // Five shortened timeouts keep the rows with an unanswered exchange quick; an empty list
        // puts the defaults back.
        SetDeviceTimeouts({75, 100, 150, 300, 100});
        // ScopeExit restores the defaults even when a QVERIFY returns from the test early.
        const ScopeExit restore([] { SetDeviceTimeouts({}); });
        SimProcess sim;
        // --trace makes the simulator record each frame it hears, which received() reports.
        QVERIFY(sim.start(dir->path(), stateArgs() + QStringList{"--trace"}));
        QtSerialPort port;
        SetLinkPort(&port);
        const ScopeExit unbind([] { SetLinkPort(nullptr); });
        QVERIFY(OpenPort(1));
        QVERIFY(sim.command("fault " + arm).value(0).startsWith("ok fault "));
        QVERIFY(!sim.shown("armed").isEmpty());
        sim.received();
        QString got;
        for (QChar c : calls) {
            TCardSerial serial;
            TRFIDPARAM card;
            // CheckCard counts as success only when it returns 1 (card present); any letter other
            // than p, k or s reads the card.
            const bool ok = c == 'p'   ? PingDevice()
                            : c == 'k' ? CheckCard() == 1
                            : c == 's' ? ReadCardSerial(serial)
                                       : ReadCard(card);
            got += ok ? '1' : '0';
        }
        QCOMPARE(got, results);
        QStringList frames = sim.received();
        // Only the command letter is compared, since write and read frames carry data after it.
        for (QString& f : frames) f = f.left(1);
        QCOMPARE(frames, heard);
        // A fault that has struck is disarmed, so nothing stays armed after its exchange.
        QCOMPARE(sim.shown("armed"), QString());
    }

    // The device dies on the write's frame: the simulator ends as if killed,
    // the card unwritten, and the link reports the port lost.
    void dieOnAFrame() {
        SimProcess sim;
        // The fault is armed from the command line, so it is in place before the link ever opens.
        QVERIFY(sim.start(dir->path(), stateArgs() + QStringList{"--fault", "die at write"}));
        QFile state(statePath());
        QVERIFY(state.open(QIODevice::ReadOnly));
        // The state file before the write, for comparison once the simulator has died.
        const QByteArray before = state.readAll();
        state.close();
        QtSerialPort port;
        SetLinkPort(&port);
        const ScopeExit unbind([] { SetLinkPort(nullptr); });
        QVERIFY(OpenPort(1));
        // The ping still succeeds: the fault strikes only on the write's frame.
        QVERIFY(PingDevice());
        TRFIDPARAM card;
        card.Kontor = 99;
        QVERIFY_THROWS_EXCEPTION(LinkError, WriteCard(card));
        QVERIFY(!port.isConnected());
        // QTRY_COMPARE runs the event loop until QProcess notices the exit.
        QTRY_COMPARE(sim.process().state(), QProcess::NotRunning);
        // CrashExit shows that the simulator ended as if killed, not through its normal shutdown.
        QCOMPARE(sim.process().exitStatus(), QProcess::CrashExit);
        QVERIFY(state.open(QIODevice::ReadOnly));
        // The state file must be byte for byte the same, so the card was never written.
        QCOMPARE(state.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
