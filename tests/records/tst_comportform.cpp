// The port selection dialog over port links in a temporary program folder.
#include <QtTest>
#include <functional>

#include "comportform.h"
#include "guards.h"
#include "portnames.h"
#include "programpath.h"
#include "scriptedprompts.h"

namespace {
// What the dialog showed while it was open.
struct Seen {
    bool opened = false;
    QStringList entries;
    QString selected;
    bool okEnabled = false;
    QString title;
    QString okCaption;
};

// Runs ComPortSec; `act` closes the dialog (the close box when it does not).
bool choose(quint8& number, Seen& seen, const std::function<void(TComPortForm*)>& act = {}) {
    // The form is built before the zero-delay timer is queued, and the timer only fires once
    // ComPortSec runs an event loop. So the lambda inspects the dialog while it is open. If no
    // modal TComPortForm is active when the timer fires, seen is left untouched and opened stays
    // false; unreadableList relies on this.
    TComPortForm form;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TComPortForm*>(QApplication::activeModalWidget());
        if (!f) return;
        seen.opened = true;
        // Entries are kept in the combo's own order, so tests check the order as well as the
        // contents.
        for (int i = 0; i < f->ComCombo->count(); ++i) seen.entries << f->ComCombo->itemText(i);
        seen.selected = f->ComCombo->currentText();
        seen.okEnabled = f->btOK->isEnabled();
        seen.title = f->windowTitle();
        seen.okCaption = f->btOK->text();
        if (act) act(f);
        // act may already have closed the dialog, for example with OK or Escape. The close box is
        // used only if the dialog is still visible, so an empty act closes it without a choice.
        if (f->isVisible()) f->close();
    });
    // The result and number are what the tests compare: number changes only when ComPortSec
    // returns true.
    return form.ComPortSec(number);
}

// Member order matters, because members are built in declaration order: table takes the window's
// address, and master takes the table.
struct MainLanguage {
    explicit MainLanguage(int language) { table.SetActiveLanguage(language); }
    QWidget window;
    TTextTable table{&window, "TMainForm", nullptr};
    TextTableMaster master{table};
};
}  // namespace

class ComPortFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir devices;  // none of the system's devices: only the links count
    // Prompts are collected in shown->shown instead of being displayed; init empties the list
    // before each test.
    Installed<ScriptedPrompts> shown{SetPrompts};
    std::unique_ptr<QTemporaryDir> folder;

    // A program folder whose ports/ holds links com<n> to /dev/null, and
    // dangling ones.
    void programFolder(const QList<int>& ports, const QList<int>& dangling = {}) {
        // Each call replaces the earlier temporary folder, which is removed when its QTemporaryDir
        // is destroyed. The program path is set inside the new folder, next to ports/.
        folder = std::make_unique<QTemporaryDir>();
        SetProgramFilePath(folder->filePath("orvexa"));
        QDir(folder->path()).mkdir("ports");
        for (int n : ports)
            QVERIFY(QFile::link("/dev/null", folder->filePath(QString("ports/com%1").arg(n))));
        for (int n : dangling)
            QVERIFY(QFile::link(folder->filePath("gone"),
                                folder->filePath(QString("ports/com%1").arg(n))));
    }

  private slots:
    // The device folder is an empty temporary directory, so no real device can show up in the
    // list.
    void initTestCase() { SetDeviceFolder(devices.path()); }
    void cleanupTestCase() {
        SetDeviceFolder(QString());
        SetProgramFilePath(QString());
    }
    void init() { shown->shown.clear(); }

    // What is offered and preselected; closed by the close box, nothing changes.
    void offered_data() {
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<QList<int>>("dangling");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("selected");
        // Entries are sorted as text, not as numbers, so COM10 comes before COM2.
        QTest::newRow("current port preselected") << QList<int>{2, 10, 1} << QList<int>{} << 2
                                                  << QStringList{"COM1", "COM10", "COM2"} << "COM2";
        QTest::newRow("current port not there") << QList<int>{2, 10, 1} << QList<int>{} << 5
                                                << QStringList{"COM1", "COM10", "COM2"} << "";
        QTest::newRow("no ports") << QList<int>{} << QList<int>{} << 1 << QStringList{} << "";
        // COM4 is the current port, but its link dangles, so it is neither listed nor selected.
        QTest::newRow("dangling link")
            << QList<int>{3} << QList<int>{4} << 4 << QStringList{"COM3"} << "";
        // The number is a quint8, so 256 and 1000 could not be held and are not offered; 255 is
        // the highest port kept.
        QTest::newRow("ports above 255 left out") << QList<int>{255, 256, 1000} << QList<int>{}
                                                  << 255 << QStringList{"COM255"} << "COM255";
    }
    void offered() {
        QFETCH(QList<int>, ports);
        QFETCH(QList<int>, dangling);
        QFETCH(int, current);
        QFETCH(QStringList, entries);
        QFETCH(QString, selected);
        programFolder(ports, dangling);
        quint8 number = quint8(current);
        Seen seen;
        // The dialog is closed by the close box, so ComPortSec must return false.
        QVERIFY(!choose(number, seen));
        QVERIFY(seen.opened);
        QCOMPARE(seen.entries, entries);
        QCOMPARE(seen.selected, selected);
        QCOMPARE(seen.okEnabled, !selected.isEmpty());
        QCOMPARE(number, quint8(current));
        // Nor is a dangling link opened.
        for (int n : dangling)
            QVERIFY(PortDevicePath(QString("COM%1").arg(n)) !=
                    folder->filePath(QString("ports/com%1").arg(n)));
    }

    // Only btOK (a click or Enter, it is the default button) takes the choice.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("number");
        QTest::newRow("OK clicked") << "click" << true << 10;
        QTest::newRow("Enter") << "enter" << true << 10;
        QTest::newRow("close box") << "close" << false << 2;
        QTest::newRow("Escape") << "escape" << false << 2;
        QTest::newRow("OK with nothing chosen") << "none" << false << 2;
    }
    void closing() {
        QFETCH(QString, how);
        QFETCH(bool, chosen);
        QFETCH(int, number);
        programFolder({1, 2, 10});
        quint8 port = 2;
        Seen seen;
        const bool result = choose(port, seen, [&](TComPortForm* f) {
            // With "none", index -1 leaves nothing selected. The click on the disabled btOK does
            // nothing, and choose then closes the dialog by the close box.
            f->ComCombo->setCurrentIndex(how == "none" ? -1 : f->ComCombo->findText("COM10"));
            if (how == "click" || how == "none")
                QTest::mouseClick(f->btOK, Qt::LeftButton);
            else if (how == "enter")
                QTest::keyClick(f->ComCombo, Qt::Key_Return);
            else if (how == "escape")
                QTest::keyClick(f, Qt::Key_Escape);
        });
        QCOMPARE(result, chosen);
        // port keeps 2 unless the choice was taken, in which case it becomes 10 (COM10).
        QCOMPARE(port, quint8(number));
    }

    // btOK is enabled exactly while an entry is selected.
    void okFollowsTheChoice() {
        programFolder({1, 2});
        TComPortForm form;
        quint8 port = 1;
        QList<bool> states;
        // The lambda uses the local form directly rather than the active modal widget, and records
        // the button state after each change.
        QTimer::singleShot(0, [&] {
            states << form.btOK->isEnabled();
            form.ComCombo->setCurrentIndex(-1);
            states << form.btOK->isEnabled();
            // In the list COM1, COM2, index 1 is COM2.
            form.ComCombo->setCurrentIndex(1);
            states << form.btOK->isEnabled();
            form.close();
        });
        form.ComPortSec(port);
        QCOMPARE(states, QList<bool>({true, false, true}));
    }

    // The list cannot be read: said so in the active language, not opened,
    // nothing changes.
    void unreadableList() {
        MainLanguage lang(1);
        programFolder({});
        // The ports folder is replaced by a plain file of the same name, so the list cannot be
        // read.
        QDir(folder->path()).rmdir("ports");
        QFile file(folder->filePath("ports"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        quint8 port = 7;
        Seen seen;
        QVERIFY(!choose(port, seen));
        QVERIFY(!seen.opened);
        QCOMPARE(port, quint8(7));
        // Exactly one error prompt is expected. Its text is English because language 1 is active,
        // and it contains the path it could not read.
        QCOMPARE(shown->shown.size(), 1);
        QCOMPARE(shown->shown[0].kind, Prompts::Kind::Error);
        QVERIFY2(shown->shown[0].text.startsWith("The list of ports cannot be read") &&
                     shown->shown[0].text.contains(folder->filePath("ports")),
                 qPrintable(shown->shown[0].text));
    }

    void captions_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ok");
        QTest::newRow("English") << 1 << "Select COM Port"
                                 << "&OK";
        QTest::newRow("Turkish") << 2 << QString::fromUtf8("COM Port Seçimi") << "&TAMAM";
    }
    void captions() {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, ok);
        MainLanguage lang(language);
        programFolder({1});
        quint8 port = 1;
        Seen seen;
        // Only the captions matter here, so the return value is ignored.
        choose(port, seen);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.okCaption, ok);
    }
};

QTEST_MAIN(ComPortFormTest)
#include "tst_comportform.moc"
