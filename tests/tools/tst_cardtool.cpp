// The technician's card tool, run as a program against the simulator.

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "simprocess.h"

namespace {
// Built by concatenation because the image holds a zero byte, which would end a plain C string
// passed to QByteArray.
const QByteArray kExampleImage =
    QByteArray("00FA12345678A1234") + '\0' + "0019001E0014000F0016010A00012403050907";

// What "read" prints for that image, one line per field in this order. writeThenRead relies on the
// positions: 0 is Kontor, 11 TahsilatYeri, 12 TarihSaat.
const QStringList kExampleFields = {"Kontor=250",
                                    "SeriNo=12345678",
                                    "FaturaNo=A1234",
                                    "T1=0.25",
                                    "T2=0.30",
                                    "T3=0.20",
                                    "T4=0.15",
                                    "T0=0.22",
                                    "CokluTarifeAktif=0",
                                    "TekTarife=1",
                                    "DusukAlarm=10",
                                    "TahsilatYeri=0001",
                                    "TarihSaat=2024-03-05 09:07"};

// The defaults, code -1 and crashed true, are what a run that did not finish in time returns.
struct Run {
    int code = -1;
    bool crashed = true;
    QStringList out;
    QString err;
};

// Waits up to 60 seconds; on timeout the process is killed and reaped, and the default Run is
// returned. Stdout is split into non-empty lines and stderr is trimmed, so whole-line and prefix
// or suffix checks match exactly.
Run runTool(const QStringList& args, const QString& program = BinPath("orvexa-card")) {
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}
}  // namespace

class TestCardTool : public QObject {
    Q_OBJECT

    QTemporaryDir* dir = nullptr;
    SimProcess* sim = nullptr;

    // Both paths lie in the per-test temporary folder; the simulator serves the device file
    // ports/com1 there.
    QString statePath() const { return dir->filePath(QStringLiteral("card.state")); }
    QString device() const { return dir->filePath(QStringLiteral("ports/com1")); }
    QByteArray state() const {
        QFile f(statePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Points the tool at the simulator's device file explicitly, so no settings file or port
    // number is involved.
    Run tool(const QStringList& args) {
        return runTool(QStringList{QStringLiteral("--device"), device()} + args);
    }

  private slots:
    // Each case gets a fresh folder and a state file holding the example image and a card serial.
    // With --trace the simulator records the commands it receives, which received() reports.
    void init() {
        dir = new QTemporaryDir;
        QVERIFY(dir->isValid());
        QVERIFY(WriteSimState(statePath(), kExampleImage, "0A1B2C3D4E"));
        sim = new SimProcess;
        QVERIFY(sim->start(dir->path(), {"--state", statePath(), "--trace"}));
    }
    // The simulator is deleted before the folder it was started in.
    void cleanup() {
        delete sim;
        sim = nullptr;
        delete dir;
        dir = nullptr;
    }

    void pingSerialRead() {
        Run r = tool({"ping"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringList{"ok"});
        r = tool({"serial"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringList{"0A1B2C3D4E"});
        r = tool({"read"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, kExampleFields);
    }

    // A write prints the full field list after writing. Fields not named keep their values, and
    // TarihSaat is restamped, so its line differs from the example.
    void writeThenRead() {
        Run r = tool({"write", "Kontor=500", "TahsilatYeri=AB"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.size(), kExampleFields.size());
        QCOMPARE(r.out[0], QStringLiteral("Kontor=500"));
        QCOMPARE(r.out[1], QStringLiteral("SeriNo=12345678"));  // untouched fields stay
        QCOMPARE(r.out[11], QStringLiteral("TahsilatYeri=AB"));
        QVERIFY(r.out[12] != kExampleFields[12]);  // the write stamps the current time
        // shown reads what the simulated device displays for a field, proving the new credit
        // reached it.
        QCOMPARE(sim->shown("Kontor"), QStringLiteral("500"));

        r = tool({"read"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out[0], QStringLiteral("Kontor=500"));
    }

    // Each row names the field the error message must start with. "good then bad" puts a valid
    // field before an invalid one.
    void badFieldsWriteNothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown field") << QStringList{"Kredi=5"} << "Kredi";
        QTest::newRow("credit too big") << QStringList{"Kontor=65536"} << "Kontor";
        QTest::newRow("negative credit") << QStringList{"Kontor=-1"} << "Kontor";
        QTest::newRow("not a number") << QStringList{"Kontor=12a"} << "Kontor";
        QTest::newRow("empty value") << QStringList{"DusukAlarm="} << "DusukAlarm";
        QTest::newRow("meter serial over 8 digits") << QStringList{"SeriNo=100000000"} << "SeriNo";
        QTest::newRow("price too big") << QStringList{"T1=655.36"} << "T1";
        QTest::newRow("three decimals") << QStringList{"T0=0.125"} << "T0";
        QTest::newRow("decimal comma") << QStringList{"T2=1,5"} << "T2";
        QTest::newRow("invoice too long") << QStringList{"FaturaNo=ABCDEF"} << "FaturaNo";
        QTest::newRow("place too long") << QStringList{"TahsilatYeri=ABCDE"} << "TahsilatYeri";
        QTest::newRow("not single-byte") << QStringList{"TahsilatYeri=€漢"} << "TahsilatYeri";
        QTest::newRow("tariff over 127") << QStringList{"TekTarife=128"} << "TekTarife";
        QTest::newRow("flag not 0 or 1") << QStringList{"CokluTarifeAktif=2"} << "CokluTarifeAktif";
        QTest::newRow("date is the device's") << QStringList{"TarihSaat=2024-01-01"} << "TarihSaat";
        QTest::newRow("no value") << QStringList{"Kontor"} << "Kontor";
        QTest::newRow("given twice") << QStringList{"Kontor=1", "Kontor=2"} << "Kontor";
        QTest::newRow("good then bad") << QStringList{"Kontor=7", "T3=x"} << "T3";
    }
    // Exit code 2, nothing on stdout, no command seen by the device and an unchanged state file:
    // every field is checked before the device is touched, so a valid earlier field is not written
    // either.
    void badFieldsWriteNothing() {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const QByteArray before = state();
        const Run r = tool(QStringList{"write"} + args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith("orvexa-card: " + named), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(sim->received(), QStringList{});  // the device heard nothing
        QCOMPARE(state(), before);
    }

    // Each row sets a simulator fault, then runs a command whose error message must end with the
    // given text. "no port" asks for port 200, where no simulator listens.
    void deviceFailures_data() {
        QTest::addColumn<QString>("simCommand");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << "" << QStringList{"--port", "200", "ping"}
                                 << "Unable to reset the device. Check serial port (6)";
        QTest::newRow("silent") << "fault silent" << QStringList{"ping"}
                                << "Unable to find the Device. Check serial port (1)";
        QTest::newRow("no card") << "card absent" << QStringList{"check"}
                                 << "No card found on the device. Place the card to the device (2)";
        QTest::newRow("card not on device") << "fault nocard" << QStringList{"read"}
                                            << "No card found on the device. Place the card to the "
                                               "device (2)";
        QTest::newRow("serial unreadable") << "fault wronglength" << QStringList{"serial"}
                                           << "Unable to read serial number in the card (7)";
        QTest::newRow("read fails") << "fault wronglength" << QStringList{"read"}
                                    << "Unsuccessful read operation. Check serial port and the "
                                       "device turned on (3)";
        QTest::newRow("write refused")
            << "fault refusewrite" << QStringList{"write", "Kontor=1"}
            << "Unsuccessful write operation: the card was not written or reads back differently. "
               "Check serial port and the device, then read the card (5)";
    }
    void deviceFailures() {
        QFETCH(QString, simCommand);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // An empty command leaves the simulator without a fault; otherwise its first reply line
        // must start with "ok".
        if (!simCommand.isEmpty()) QVERIFY(sim->command(simCommand).value(0).startsWith("ok"));
        // --port: a copy of the tool in the program folder finds ports/comN there.
        QStringList toolArgs = args;
        QString program = BinPath("orvexa-card");
        // The --port form resolves ports/comN against the tool's own folder, so the tool is copied
        // into the temporary folder first.
        if (args.first() == QLatin1String("--port")) {
            program = dir->filePath("orvexa-card");
            QVERIFY(QFile::copy(BinPath("orvexa-card"), program));
        } else {
            toolArgs = QStringList{"--device", device()} + args;
        }
        const Run r = runTool(toolArgs, program);
        QVERIFY(!r.crashed);
        // Device failures exit with 1, unlike argument and settings errors, which exit with 2.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.endsWith(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // The display still shows the example credit of 250, so no failure changed the card.
        QCOMPARE(sim->shown("Kontor"), QStringLiteral("250"));
    }

    // Without --port or --device the port is COM of orvexa.ini beside the tool.
    void portFromSettings_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("port");
        QTest::newRow("no settings file") << QByteArray() << 1;
        QTest::newRow("plain") << QByteArray("[ORVEXA]\nCOM=3\nKontor=100\n") << 3;
        QTest::newRow("any letter case, CR LF, hex")
            << QByteArray("[orvexa]\r\ncom = 0x4\r\n") << 4;
        QTest::newRow("other section first")
            << QByteArray("[Other]\nCOM=5\n[ORVEXA]\nSITE=x\nCOM=2\n") << 2;
        QTest::newRow("utf-16 with BOM")
            << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(
                   QString("[ORVEXA]\r\nSITE=Güneş\r\nCOM=4\r\n")))
            << 4;
        QTest::newRow("empty is the default") << QByteArray("[ORVEXA]\nCOM=\n") << 1;
        QTest::newRow("another key refused") << QByteArray("[ORVEXA]\nKontor=70000\nCOM=3\n") << 3;
    }
    // The default simulator is stopped and its device file must be gone, so only a second
    // simulator on the expected port can answer the ping. The tool is copied beside the settings
    // file it reads.
    void portFromSettings() {
        QFETCH(QByteArray, ini);
        QFETCH(int, port);
        QCOMPARE(sim->stop(), 0);  // frees com1: only the expected port answers
        QVERIFY(!QFile::exists(device()));
        SimProcess other;
        QVERIFY(
            other.start(dir->path(), {"--port", QString::number(port), "--state", statePath()}));
        const QString program = dir->filePath("orvexa-card");
        QVERIFY(QFile::copy(BinPath("orvexa-card"), program));
        // A null QByteArray means no settings file is written, which gives the default port 1.
        if (!ini.isNull()) {
            QFile f(dir->filePath("orvexa.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        const Run r = runTool({"ping"}, program);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringList{"ok"});
    }

    // A port the file does not give as it is: the tool says so and tries none
    // (COM1, the default, stays silent).
    void portFromSettingsRefused_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("said");
        QTest::newRow("beyond 255")
            << QByteArray("[ORVEXA]\nCOM=259\n") << "COM=259 is no port number from 1 to 255";
        QTest::newRow("zero") << QByteArray("[ORVEXA]\nCOM=0\n")
                              << "COM=0 is no port number from 1 to 255";
        QTest::newRow("not a number")
            << QByteArray("[ORVEXA]\nCOM=abc\n") << "COM=abc is no port number from 1 to 255";
        QTest::newRow("utf-16 without BOM")
            << QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(QString("[ORVEXA]\nCOM=1\n")))
            << "cannot be read";
        // A null file: a folder stands where the file should be.
        QTest::newRow("a folder in its place") << QByteArray() << "cannot be read";
    }
    // Exit code 2, with an error that starts with the tool name and the settings file path, gives
    // the reason and mentions --port. The simulator on COM1 receives nothing, showing that no port
    // was tried.
    void portFromSettingsRefused() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, said);
        const QString program = dir->filePath("orvexa-card");
        QVERIFY(QFile::copy(BinPath("orvexa-card"), program));
        // The null row places a folder at the settings file's path, so the file exists but cannot
        // be read.
        if (ini.isNull()) {
            QVERIFY(QDir(dir->path()).mkdir("orvexa.ini"));
        } else {
            QFile f(dir->filePath("orvexa.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        const Run r = runTool({"ping"}, program);
        QVERIFY(!r.crashed);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.startsWith("orvexa-card: " + dir->filePath("orvexa.ini")) &&
                     r.err.contains(said) && r.err.contains("--port"),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(sim->received(), QStringList{});
    }

    // The device goes away while the tool waits for a card read.
    void deviceLostMidRead() {
        // "fault late" keeps the simulator from answering the read in time. The loop polls every
        // 20 ms, up to 10 seconds, until the simulator has received "r", and only then kills it.
        QVERIFY(sim->command("fault late").value(0).startsWith("ok"));
        QProcess p;
        p.start(BinPath("orvexa-card"), {"--device", device(), "read"});
        QVERIFY(p.waitForStarted());
        QDeadlineTimer deadline(10000);
        while (!sim->received().contains("r")) {
            QVERIFY(!deadline.hasExpired());
            QTest::qWait(20);
        }
        sim->kill();
        // The tool must notice the lost device and exit normally with code 1 and an error message,
        // printing nothing on stdout.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(!p.readAllStandardError().isEmpty());
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCardTool)
#include "tst_cardtool.moc"
