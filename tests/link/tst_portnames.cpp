// COM names to devices on Linux, and the list of the system's ports.
#include <QtTest>

#include "guards.h"
#include "portnames.h"
#include "programpath.h"

// dir holds, for the whole test case, a device folder of its own and a "ports" folder beside the
// program's path, whose links the port names resolve through.
class PortNamesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    void touch(const QString& relative) {
        QFile f(dir.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The program's path decides where the "ports" folder is looked for: dir/ports here.
        SetProgramFilePath(dir.filePath("orvexa"));
        // The system's devices: a folder of our own with a few of them.
        QDir(dir.path()).mkdir("dev");
        // The numbered COM names map into dir/dev instead of the system's device folder.
        SetDeviceFolder(dir.filePath("dev"));
        touch("dev/ttyS0");
        touch("dev/ttyS8");
        touch("dev/ttyUSB1");
        QDir(dir.path()).mkdir("ports");
        // Links beside the program: to a device, and to something that is gone.
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com7")));
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com10")));
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com2")));
        QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("ports/com9")));
        QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("ports/com34")));
        QVERIFY(QFile::link(dir.filePath("nothing"), dir.filePath("ports/com150")));
        // COM300 lies beyond the table, but its link leads somewhere, so it is listed.
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com300")));
        // Names the opener never looks up.
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/COM5")));
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com05")));
    }
    void cleanupTestCase() {
        SetProgramFilePath(QString());
        SetDeviceFolder(QString());
    }

    // The table: COM1 to COM32 are ttyS0 to ttyS31, COM33 to COM64 ttyUSB0 to ttyUSB31, and COM65
    // to COM96 ttyACM0 to ttyACM31. Beyond that only the link path remains. For example, COM34
    // gives ttyUSB(34 - 33) = ttyUSB1.
    void devicePath_data() {
        QTest::addColumn<QString>("com");
        QTest::addColumn<QString>("device");
        QTest::newRow("link first") << "COM7"
                                    << "ports/com7";
        QTest::newRow("lower case name") << "com7"
                                         << "ports/com7";
        QTest::newRow("COM1") << "COM1"
                              << "dev/ttyS0";
        QTest::newRow("COM32") << "COM32"
                               << "dev/ttyS31";
        QTest::newRow("COM33") << "COM33"
                               << "dev/ttyUSB0";
        QTest::newRow("COM64") << "COM64"
                               << "dev/ttyUSB31";
        QTest::newRow("COM65") << "COM65"
                               << "dev/ttyACM0";
        QTest::newRow("COM96") << "COM96"
                               << "dev/ttyACM31";
        // No link com200 exists, yet its path is what the name opens.
        QTest::newRow("beyond the table") << "COM200"
                                          << "ports/com200";
        QTest::newRow("a device path") << "/dev/ttyS4"
                                       << "/dev/ttyS4";
        // A dangling link hides nothing: the device of the table is opened.
        QTest::newRow("dangling link, device there") << "COM9"
                                                     << "dev/ttyS8";
        QTest::newRow("dangling link, no device") << "COM34"
                                                  << "dev/ttyUSB1";
        QTest::newRow("dangling link beyond the table") << "COM150"
                                                        << "ports/com150";
        QTest::newRow("link of another spelling") << "COM5"
                                                  << "dev/ttyS4";
    }
    void devicePath() {
        QFETCH(QString, com);
        QFETCH(QString, device);
        // Relative rows are resolved against dir; an absolute device path is compared as it
        // stands.
        const QString expected = device.startsWith('/') ? device : dir.filePath(device);
        QCOMPARE(PortDevicePath(com), expected);
    }

    // Listed exactly when the path it opens exists; sorted as text.
    void listAndOpenBySameRule() {
        const QStringList ports = ListSerialPorts();
        // COM150 dangles beyond the table and COM5 or com05 are never looked up, so none is
        // listed. Sorting as text puts COM10 before COM2.
        QCOMPARE(ports, QStringList({"COM1", "COM10", "COM2", "COM300", "COM34", "COM7", "COM9"}));
        for (const QString& p : ports)
            QVERIFY2(QFileInfo::exists(PortDevicePath(p)), qPrintable(p));
    }

    void noFolderOfLinks() {
        QTemporaryDir other;
        SetProgramFilePath(other.filePath("orvexa"));
        // The program's path is put back for the tests that follow, even when a check returns
        // early.
        const ScopeExit restore([this] { SetProgramFilePath(dir.filePath("orvexa")); });
        const QStringList ports = ListSerialPorts();
        // Without links only the devices touched in dev remain: ttyS0, ttyS8 and ttyUSB1 give
        // COM1, COM9 and COM34.
        QCOMPARE(ports, QStringList({"COM1", "COM34", "COM9"}));
    }

    // A "ports" that is no folder is reported, not taken for an empty list.
    void unreadableFolderOfLinks() {
        QTemporaryDir other;
        SetProgramFilePath(other.filePath("orvexa"));
        const ScopeExit restore([this] { SetProgramFilePath(dir.filePath("orvexa")); });
        // A plain file named "ports" stands where the folder would be.
        QFile f(other.filePath("ports"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY_THROWS_EXCEPTION(PortListError, ListSerialPorts());
    }
};

QTEST_GUILESS_MAIN(PortNamesTest)
#include "tst_portnames.moc"
