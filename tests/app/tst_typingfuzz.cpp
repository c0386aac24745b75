// Random typing into every window a clerk types into: the loading form, the
// card reading view, the subscriber registry, the operations window and the
// operators grid, on the demo site with the loader simulator on a
// pseudo-terminal. Keys, pasted text, shortcuts and focus moves land in every
// entry field, search box and grid row; whatever they start runs for real,
// and dialogs and menus they open are closed again. Never a crash, never a
// hang, never a raw database text as the headline of a message, and the
// database stays sound.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QSqlQuery>
#include <QtTest>

#include "aboneform.h"
#include "appsettings.h"
#include "capturingprinter.h"
#include "databaseschema.h"
#include "fuzz.h"
#include "guards.h"
#include "islemlerform.h"
#include "kullanicilarform.h"
#include "link.h"
#include "okuform.h"
#include "programpath.h"
#include "scriptedprompts.h"
#include "simprocess.h"
#include "tdm.h"
#include "yukleform.h"

namespace {
const QString kTyped =
    QStringLiteral("abcçğıİöşüÇĞÖŞÜ xyzXYZ 0123456789 .,-+*/%_'\"\\;:=<>()[]{}?!@#$&|~^€\t");

// Texts that the database or its driver write; a message may carry them in
// its detail line, never as what the clerk reads first.
const char* const kRawTexts[] = {"constraint failed", "Unable to",          "no such",
                                 "syntax error",      "database is locked", "datatype mismatch",
                                 "SQL logic",         "malformed",          "readonly database"};

QString randomPaste(QRandomGenerator& g) {
    QString s;
    const int n = g.bounded(4) == 0 ? 5000 : g.bounded(30);
    for (int i = 0; i < n; ++i)
        s += g.bounded(10) == 0 ? QChar(u'\n') : kTyped.at(g.bounded(kTyped.size()));
    return s;
}

// One random key, shortcut, paste or focus move for the window.
void pressRandomKey(QRandomGenerator& g, QWidget* window) {
    static const Qt::Key moves[] = {
        Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Up,     Qt::Key_Down,      Qt::Key_Left,
        Qt::Key_Right,  Qt::Key_Home,    Qt::Key_End,    Qt::Key_PageUp,    Qt::Key_PageDown,
        Qt::Key_Return, Qt::Key_Enter,   Qt::Key_Escape, Qt::Key_Backspace, Qt::Key_Delete,
        Qt::Key_Insert, Qt::Key_F2,      Qt::Key_Space,  Qt::Key_F4};
    static const Qt::Key shortcuts[] = {Qt::Key_A, Qt::Key_C, Qt::Key_V,    Qt::Key_X,
                                        Qt::Key_Z, Qt::Key_Y, Qt::Key_Home, Qt::Key_End};
    QWidget* target = QApplication::focusWidget();
    if (!target || !window->isAncestorOf(target)) target = window;
    const int choice = g.bounded(100);
    if (choice < 50) {
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown,
                            QString(kTyped.at(g.bounded(kTyped.size()))), Qt::NoModifier);
    } else if (choice < 80) {
        QTest::keyClick(target, moves[g.bounded(int(std::size(moves)))]);
    } else if (choice < 88) {
        if (g.bounded(3) == 0) QApplication::clipboard()->setText(randomPaste(g));
        QTest::keyClick(target, shortcuts[g.bounded(int(std::size(shortcuts)))],
                        Qt::ControlModifier);
    } else if (choice < 90) {
        QTest::keyClick(target, Qt::Key_Down, Qt::AltModifier);
    } else {
        // Focus to another field, box or grid, as a click would.
        QList<QWidget*> fields;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) fields << w;
        if (!fields.isEmpty()) fields.at(g.bounded(fields.size()))->setFocus(Qt::MouseFocusReason);
    }
}

// Closes whatever menu or dialog a key opened above `window`, as soon as it
// shows.
class Closer : public QObject {
  public:
    explicit Closer(QWidget* window) : window_(window) {
        timer_.callOnTimeout([this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                ++closed;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != window_) {
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    modal->close();
                ++closed;
            }
        });
        timer_.start(25);
    }
    int closed = 0;

  private:
    QWidget* window_;
    QTimer timer_;
};

QByteArray cardImage(int kontor, int meter) {
    return QStringLiteral("%1").arg(kontor, 4, 16, QChar('0')).toUpper().toLatin1() +
           QStringLiteral("%1").arg(meter, 8, 10, QChar('0')).toLatin1() + "A1234" + '\0' +
           "0019001E0014000F0016010A00012403050907";
}
}  // namespace

class TypingFuzz : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    SimProcess sim;
    ScriptedPrompts shown;
    CapturingReceiptPrinter printer;
    std::unique_ptr<TDM> dm;

    QString db() const { return dir.filePath("orvexa.mdb"); }

  private slots:
    void initTestCase() {
        SetProgramFilePath(dir.filePath("orvexa"));
        CreateDatabase(db(), "Yönetici", "1234");
        FillDemo(db(), QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
        QVERIFY(WriteSimState(dir.filePath("card.state"), cardImage(250, 1001), "0A1B2C3D4E"));
        QVERIFY(sim.start(dir.path(), {"--state", dir.filePath("card.state"), "--port", "1"}));
        dm = std::make_unique<TDM>(nullptr, db());
        SetLinkPort(dm->Com.get());
        SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });
        AppSettings = TAppSettings{};
        AppSettings.PortNum = 1;
        AppSettings.Dil = 2;
        AppSettings.SiteIsmi = "Gül Sitesi";
        AppSettings.Param.Kontor = 100;
        AppSettings.Param.T0 = 0.5;
        AppSettings.Param.T1 = AppSettings.Param.T2 = AppSettings.Param.T3 = AppSettings.Param.T4 =
            25;
        OperatorName = "Yönetici";
        SetPrompts(&shown);
        SetReceiptPrinter(&printer);
    }
    void cleanupTestCase() {
        SetPrompts(nullptr);
        SetReceiptPrinter(nullptr);
        SetIdleCallback({});
        SetLinkPort(nullptr);
        dm.reset();
        SetProgramFilePath({});
    }

    void windows_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("keys");
        // The reading view reads the card on Enter or Space, 2.5 s a read.
        QTest::newRow("TYukleForm") << "TYukleForm" << 7001u << 1500;
        QTest::newRow("TOkuForm") << "TOkuForm" << 7002u << 300;
        QTest::newRow("TAboneForm") << "TAboneForm" << 7003u << 1500;
        QTest::newRow("TIslemlerForm") << "TIslemlerForm" << 7004u << 1500;
        QTest::newRow("TKullanicilarForm") << "TKullanicilarForm" << 7005u << 1500;
    }
    void windows() {
        QFETCH(QString, window);
        QFETCH(quint32, seed);
        QFETCH(int, keys);
        // A key that closes the window (Escape, a command's end) gets a new
        // one, as the clerk would open it again.
        const auto open = [&]() -> std::unique_ptr<QWidget> {
            std::unique_ptr<QWidget> w;
            if (window == "TYukleForm") w = std::make_unique<TYukleForm>(*dm);
            if (window == "TOkuForm") w = std::make_unique<TOkuForm>(*dm);
            if (window == "TAboneForm") w = std::make_unique<TAboneForm>(*dm);
            if (window == "TIslemlerForm") w = std::make_unique<TIslemlerForm>(*dm);
            if (window == "TKullanicilarForm") w = std::make_unique<TKullanicilarForm>(*dm);
            if (w) w->show();
            return w;
        };
        std::unique_ptr<QWidget> w = open();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        shown.shown.clear();
        auto closer = std::make_unique<Closer>(w.get());
        QRandomGenerator g = fuzzGenerator(seed);
        keys *= fuzzRounds();
        int opened = 1, closed = 0;
        for (int i = 0; i < keys; ++i) {
            if (!w->isVisible()) {
                closed += closer->closed;
                closer.reset();
                w = open();
                closer = std::make_unique<Closer>(w.get());
                ++opened;
            }
            pressRandomKey(g, w.get());
            QCoreApplication::processEvents();
        }
        closed += closer->closed;
        qInfo("%d keys into %d windows: %lld messages, %d menus or dialogs closed", keys, opened,
              qlonglong(shown.shown.size()), closed);
        for (const ScriptedPrompts::Shown& s : std::as_const(shown.shown)) {
            QVERIFY2(!s.text.trimmed().isEmpty(), "an empty message");
            const QString headline = s.text.section(QLatin1Char('\n'), 0, 0);
            for (const char* raw : kRawTexts)
                QVERIFY2(!headline.contains(QLatin1String(raw), Qt::CaseInsensitive),
                         qPrintable(s.text));
        }
        w.reset();
        QSqlQuery q(dm->adoCon.database());
        QVERIFY(q.exec("PRAGMA integrity_check") && q.next());
        QCOMPARE(q.value(0).toString(), QString("ok"));
    }
};

QTEST_MAIN(TypingFuzz)
#include "tst_typingfuzz.moc"
