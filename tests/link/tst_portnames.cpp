// COM names to devices on Linux, and the list of the system's ports.
#include <QtTest>

#include "portnames.h"
#include "programpath.h"

class PortNamesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        SetProgramFilePath(dir.filePath("orvexa"));
        QDir(dir.path()).mkdir("ports");
        // Links beside the program: to a device, and to something that is gone.
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com7")));
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com10")));
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com2")));
        QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("ports/com9")));
    }
    void cleanupTestCase() { SetProgramFilePath(QString()); }

    void devicePath_data() {
        QTest::addColumn<QString>("com");
        QTest::addColumn<QString>("device");
        QTest::newRow("link first") << "COM7"
                                    << "ports/com7";
        QTest::newRow("lower case name") << "com7"
                                         << "ports/com7";
        QTest::newRow("COM1") << "COM1"
                              << "/dev/ttyS0";
        QTest::newRow("COM32") << "COM32"
                               << "/dev/ttyS31";
        QTest::newRow("COM33") << "COM33"
                               << "/dev/ttyUSB0";
        QTest::newRow("COM64") << "COM64"
                               << "/dev/ttyUSB31";
        QTest::newRow("COM65") << "COM65"
                               << "/dev/ttyACM0";
        QTest::newRow("COM96") << "COM96"
                               << "/dev/ttyACM31";
        QTest::newRow("beyond the table") << "COM200"
                                          << "ports/com200";
        QTest::newRow("a device path") << "/dev/ttyS4"
                                       << "/dev/ttyS4";
    }
    void devicePath() {
        QFETCH(QString, com);
        QFETCH(QString, device);
        const QString expected = device.startsWith('/') ? device : dir.filePath(device);
        QCOMPARE(PortDevicePath(com), expected);
    }

    // Existing links count; a dangling one does not; sorted as text.
    void listIsSortedAsText() {
        const QStringList ports = ListSerialPorts();
        QVERIFY(!ports.contains("COM9"));
        const QStringList ours = {"COM10", "COM2", "COM7"};
        QStringList seen;
        for (const QString& p : ports)
            if (ours.contains(p)) seen << p;
        QCOMPARE(seen, ours);
        QStringList sorted = ports;
        sorted.sort();
        QCOMPARE(ports, sorted);
        QCOMPARE(sorted.removeDuplicates(), 0);
    }
};

QTEST_GUILESS_MAIN(PortNamesTest)
#include "tst_portnames.moc"
