// Every card command against the loader simulator on a pseudo-terminal, with
// each of the device's faults switched on at each step of the command: the
// clerk's messages, the port closed, the commands usable again, and the card's
// credit accounted for by the operation rows and the pending entries. Prints
// the matrix (rows: command and fault, columns: steps) at the end.
#include <QSqlQuery>
#include <QtTest>
#include <cstdio>

#include "appsettings.h"
#include "carddesk.h"
#include "cardreader.h"
#include "databaseschema.h"
#include "device.h"
#include "link.h"
#include "pendingsettle.h"
#include "portnames.h"
#include "programpath.h"
#include "qtserialport.h"
#include "simprocess.h"
#include "tdm.h"
#include "texttable.h"

namespace {

enum Command { Load, Refund, Restore, DeskRead, ViewRead };
enum Step { Open, Ping, Check, Serial, Read, Write, Verify, CheckRead };
const QStringList kCommandNames = {"load", "refund", "restore", "read", "view read"};
const QStringList kStepNames = {"open", "ping",  "check",  "serial",
                                "read", "write", "verify", "check read"};
// "killed": the simulator dies on the step's frame; at "open", before the port opens.
const QStringList kFaults = {"silent",      "nocard",          "garbled", "wronglength",
                             "refusewrite", "readbackdiffers", "late",    "killed"};

QList<Step> stepsOf(Command c) {
    switch (c) {
        case Load:
            return {Open, Ping, Check, Serial, Read, Write, Verify, CheckRead};
        case Refund:
        case Restore:
            return {Open, Ping, Check, Serial, Read, Write, Verify};
        case DeskRead:
        case ViewRead:
            return {Open, Ping, Check, Read};
    }
    return {};
}

// The command letter of a step's exchange.
QString letterOf(Step s) {
    switch (s) {
        case Ping:
            return "p";
        case Check:
            return "k";
        case Serial:
            return "s";
        case Write:
            return "y";
        default:
            return "r";
    }
}

// What a fault does to the exchange of a step.
enum class Hit { None, Fails, Lost };

Hit hitAt(const QString& fault, Step s) {
    if (fault == "killed") return Hit::Lost;
    if (fault == "silent" || fault == "garbled") return Hit::Fails;
    if (fault == "nocard") return s == Ping ? Hit::None : Hit::Fails;
    if (fault == "wronglength")
        return s == Serial || s == Read || s == Verify || s == CheckRead ? Hit::Fails : Hit::None;
    if (fault == "refusewrite") return s == Write ? Hit::Fails : Hit::None;
    // A read answered otherwise in its last character (the minute) passes,
    // but not as the verification of a write.
    if (fault == "readbackdiffers") return s == Write || s == Verify ? Hit::Fails : Hit::None;
    return Hit::None;  // late
}

// Where the command first meets the fault. At "open" the fault holds for the
// whole use of the port.
struct Strike {
    Step step = Open;
    Hit hit = Hit::None;
};

Strike strikeOf(Command c, const QString& fault, Step at) {
    if (at != Open) return {at, hitAt(fault, at)};
    if (fault == "killed") return {Open, Hit::Lost};
    for (Step s : stepsOf(c))
        if (s != Open && hitAt(fault, s) != Hit::None) return {s, hitAt(fault, s)};
    return {};
}

// The credit a card holds after a write of `written` onto `held` failed.
int creditAfterFailedWrite(const QString& fault, Strike s, int written, int held) {
    if (s.step == Verify || fault == "garbled") return written;  // written, the reply lost
    if (fault == "readbackdiffers")
        return (written & 0x0FFF) | (written >> 12 == 0xF ? 0xE000 : 0xF000);
    return held;
}

constexpr int kCredit = 100;  // on the card before every command
constexpr int kLoaded = 50;   // the load's sum and units (C = 1)
const QString kMeter = "00000123";

struct Expectation {
    QStringList messages;  // "KEY|arg|..." ("*": any number), "CONFIRM", "RESTORE"
    int rows = 0;          // operation rows recorded
    bool pending = false;  // an entry left to settle
};

bool isPrepare(Step s) {
    return s == Ping || s == Check || s == Serial || s == Read;
}

QString prepareKey(Command c, Strike s) {
    if (s.hit == Hit::Lost && s.step != Open) return "DEVICE_LOST|COM1";
    if (c == ViewRead) return QStringList{"IDS_0", "IDS_1", "IDS_2", "", "IDS_3"}[s.step];
    if (c == DeskRead && s.step == Read) return "IDS_12";
    return QStringList{"IDS_2", "IDS_3", "IDS_4", "IDS_5", "READ_ERROR"}[s.step];
}

Expectation expect(Command c, const QString& fault, Step at) {
    Expectation e;
    const Strike s = strikeOf(c, fault, at);
    QStringList& m = e.messages;
    const bool portGone = s.step == Open && s.hit == Hit::Lost;
    if (c == DeskRead || c == ViewRead) {
        if (portGone || (s.hit != Hit::None && isPrepare(s.step))) m << prepareKey(c, s);
        return e;
    }
    const bool failedWrite = s.hit != Hit::None && (s.step == Write || s.step == Verify);
    if (c == Restore) {
        // A load whose write the device refused offers to restore the credit.
        m << "CONFIRM" << QString("KONTOR_EXISTS|%1|%2").arg(kCredit).arg(kCredit + kLoaded)
          << "IDS_12"
          << "RESTORE";
        if (portGone || (s.hit != Hit::None && isPrepare(s.step))) {
            m << prepareKey(c, s) << "PENDING_KEPT|*";
            e.pending = true;
            return e;
        }
        m << QString("KONTOR_EXISTS|%1|%1").arg(kCredit);
        if (failedWrite && s.hit == Hit::Lost) {
            // One message: the device lost, the entry kept.
            m << "DEVICE_LOST_PENDING|COM1|*";
            e.pending = true;
        } else if (failedWrite) {
            m << "IDS_15"
              << "RESTORE";
            const int held = creditAfterFailedWrite(fault, s, kCredit, kCredit);
            if (held > 0) m << QString("KONTOR_EXISTS|%1|%2").arg(held).arg(kCredit);
            m << "IDS_11";
        } else {
            m << "IDS_11";
        }
        return e;
    }
    const int after = c == Load ? kCredit + kLoaded : 0;
    m << (c == Load ? "CONFIRM" : "IDS_16");
    if (portGone || (s.hit != Hit::None && isPrepare(s.step))) {
        m << prepareKey(c, s);
        return e;
    }
    m << QString("KONTOR_EXISTS|%1|%2").arg(kCredit).arg(after);
    if (failedWrite && s.hit == Hit::Lost) {
        m << "DEVICE_LOST_PENDING|COM1|*";
        e.pending = true;
    } else if (failedWrite) {
        m << "IDS_12"
          << "RESTORE";
        const int held = creditAfterFailedWrite(fault, s, after, kCredit);
        if (held > 0) m << QString("KONTOR_EXISTS|%1|%2").arg(held).arg(kCredit);
        m << "IDS_11";
    } else {
        // A check read that fails is followed by a second write and read; a
        // device lost there is said with the success.
        m << (s.step == CheckRead && s.hit == Hit::Lost ? "IDS_11 + DEVICE_LOST_AFTER_WRITE|COM1"
                                                        : "IDS_11");
        e.rows = 1;
    }
    return e;
}

// The card image the simulator starts with: credit 100, meter 123.
QByteArray startImage() {
    return QStringLiteral("%1").arg(kCredit, 4, 16, QChar('0')).toUpper().toLatin1() + "00000123" +
           "A1234" + '\0' + "0019001E0014000F0032010A00012403050907";
}

// Short time-outs, with room for a shared machine's stalls; the simulator
// times its late replies by them.
const TDeviceTimeouts kTimeouts{100, 100, 150, 300, 100};
const QString kSimTimeouts = "p=100,k=100,r=150,y=300,s=100";

// The real clock, whose pauses (the reset pulse, the pause after each
// exchange) last a fifth of their length.
class ShortPauses : public Clock {
  public:
    qint64 nowMs() override { return real_.nowMs(); }
    void sleepMs(int ms) override { real_.sleepMs(ms > 0 ? qMax(1, ms / 5) : 0); }

  private:
    SteadyClock real_;
};

// Answers Yes, as the clerk who wants the operation through; No to a third
// offer to try the restore again.
class ClerkPrompts : public Prompts {
  public:
    QMessageBox::StandardButton show(QWidget*, const Message& m) override {
        texts << m.text;
        if (onShow) onShow(m.text);
        if (m.buttons == QMessageBox::Ok) return QMessageBox::Ok;
        if (!retryText.isEmpty() && m.text == retryText && ++retries > 2) return QMessageBox::No;
        return QMessageBox::Yes;
    }
    QStringList texts;
    QString retryText;
    int retries = 0;
    std::function<void(const QString&)> onShow;
};

struct DeskView : TCardDeskView {
    QWidget* dialogParent() override { return nullptr; }
    void setHeading(const QString&) override {}
    void setReturnKontor(const QString&) override {}
    void setCommandRunning(bool r) override { running = r; }
    void setDeviceStep(DeviceStep s) override {
        if (onStep) onStep(s);
    }
    void showReadCard(const QString& seriNo, quint16 kontor) override {
        readSeriNo = seriNo;
        readKontor = kontor;
    }
    bool running = false;
    QString readSeriNo;
    int readKontor = -1;
    std::function<void(DeviceStep)> onStep;
};

struct ReadingView : TCardReadingView {
    QWidget* dialogParent() override { return nullptr; }
    void setCommandRunning(bool r) override { running = r; }
    void setDeviceStep(DeviceStep s) override {
        if (onStep) onStep(s);
    }
    void clearCardRows() override { rows = TCardRowTexts{}; }
    void showCardRows(const TCardRowTexts& r) override { rows = r; }
    bool running = false;
    TCardRowTexts rows;
    std::function<void(DeviceStep)> onStep;
};

}  // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT

    QString base_;  // the folder the cells' folders go in
    QString template_;
    QTemporaryDir* noDevices_ = nullptr;
    ShortPauses clock_;
    QtSerialPort* port_ = nullptr;
    ClerkPrompts* prompts_ = nullptr;
    // command and fault -> step -> passed
    QMap<QString, QMap<int, bool>> results_;
    QString cellKey_;
    int cellStep_ = -1;

    // One cell's world.
    QTemporaryDir* dir_ = nullptr;
    SimProcess* sim_ = nullptr;

    QString statePath() const { return dir_->filePath("card.state"); }
    QStringList simArgs() const {
        return {"--state", statePath(), "--port", "1", "--timeouts", kSimTimeouts};
    }

    // The credit on the card as the simulator keeps it.
    int cardCredit() {
        QFile f(statePath());
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("image="))
                return QByteArray::fromHex(line.mid(6)).left(4).toInt(nullptr, 16);
        return -1;
    }

    // What the operation rows say the card holds.
    int bookedCredit(TDM& dm) {
        QSqlQuery q(dm.adoCon.database());
        q.exec("SELECT COALESCE(SUM(KONTOR), 0) - COALESCE(SUM(RKONTOR), 0) FROM ISLEMLER");
        return q.next() ? kCredit + q.value(0).toInt() : -1;
    }
    int rowCount(TDM& dm) {
        QSqlQuery q(dm.adoCon.database());
        q.exec("SELECT COUNT(*) FROM ISLEMLER");
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The expected message of a token, as a pattern.
    static QRegularExpression pattern(const TTextTable& texts, const QString& token) {
        if (token == "CONFIRM")
            return QRegularExpression("(?s)^.*Kontör yüklenecektir\\.\r\n" +
                                      QRegularExpression::escape(texts.GetTextOrDefault("IDS_1")) +
                                      "$");
        if (token == "RESTORE")
            return QRegularExpression(
                "(?s)^" +
                QRegularExpression::escape("Yüklemeden Öncesi eski miktar tekrar yuklenecek : ") +
                ".*");
        // "A|x + B|y": one message of both texts, a blank line between.
        QStringList pieces;
        for (const QString& piece : token.split(" + ")) {
            QStringList parts = piece.split('|');
            const QString key = parts.takeFirst();
            const QString anyNumber = "ANYNUMBER";  // escaping leaves letters alone
            for (QString& a : parts)
                if (a == "*") a = anyNumber;
            QString text =
                QRegularExpression::escape(FormatMessage(texts.GetTextOrDefault(key), parts));
            text.replace(anyNumber, "\\d+");
            pieces << text;
        }
        return QRegularExpression("(?s)^" + pieces.join("\n\n") + "$");
    }

    // Empty when the messages shown match the tokens, else the first difference.
    static QString mismatch(const TTextTable& texts, const QStringList& tokens,
                            const QStringList& shown) {
        for (int i = 0; i < qMax(tokens.size(), shown.size()); ++i) {
            if (i < tokens.size() && i < shown.size() &&
                pattern(texts, tokens[i]).match(shown[i]).hasMatch())
                continue;
            return QString("message %1 of %2: expected %3, shown \"%4\"")
                .arg(i + 1)
                .arg(shown.size())
                .arg(tokens.value(i, "nothing"), QString(shown.value(i)).replace("\r\n", " / "));
        }
        return {};
    }

  private slots:
    void initTestCase() {
        // A folder in memory where there is one: the database's commits and
        // the simulator's saved card cost no disk flushes there.
        base_ = QFileInfo("/dev/shm").isWritable() ? "/dev/shm" : QDir::tempPath();
        noDevices_ = new QTemporaryDir;
        // A port whose link is gone stands for no device at all.
        SetDeviceFolder(noDevices_->path());
        template_ = noDevices_->filePath("template.mdb");
        CreateDatabase(template_, "Yönetici", "1234");
        {
            TDM dm(nullptr, template_);
            QVERIFY(dm.dbAboneEkle("Ayşe Çınar", "Çınar Sok. 4", "", "", kMeter, "B Blok", "3",
                                   "12", 0, 1));
        }
        SetDeviceTimeouts(kTimeouts);
        SetLinkClock(&clock_);
        port_ = new QtSerialPort;
        SetLinkPort(port_);
        SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });
        prompts_ = new ClerkPrompts;
        SetPrompts(prompts_);
        AppSettings = TAppSettings{};
        AppSettings.PortNum = 1;
        AppSettings.Dil = 2;
        AppSettings.SiteIsmi = "Gül Sitesi";
        OperatorName = "Yönetici";
    }

    void cleanupTestCase() {
        SetPrompts(nullptr);
        delete prompts_;
        SetIdleCallback({});
        SetLinkPort(nullptr);
        delete port_;
        SetLinkClock(nullptr);
        SetDeviceTimeouts({});
        SetDeviceFolder({});
        delete noDevices_;

        // The matrix.
        QString out = "\n" + QString("%1").arg("", -29);
        for (const QString& s : kStepNames) out += QString("%1").arg(s, -11);
        out += "\n";
        int passed = 0, total = 0;
        for (int c = Load; c <= ViewRead; ++c) {
            for (const QString& fault : kFaults) {
                const QString key = kCommandNames[c] + " / " + fault;
                if (!results_.contains(key)) continue;
                out += QString("%1").arg(key, -29);
                for (int s = Open; s <= CheckRead; ++s) {
                    QString cell = "-";
                    if (results_[key].contains(s)) {
                        ++total;
                        passed += results_[key][s];
                        cell = results_[key][s] ? "pass" : "FAIL";
                    }
                    out += QString("%1").arg(cell, -11);
                }
                out += "\n";
            }
        }
        out += QString("%1 cells passed / %2\n").arg(passed).arg(total);
        fputs(out.toUtf8().constData(), stdout);
        fflush(stdout);
    }

    void init() {
        dir_ = new QTemporaryDir(base_ + "/orvexa-faults-XXXXXX");
        QVERIFY(dir_->isValid());
        SetProgramFilePath(dir_->filePath("orvexa"));
        QVERIFY(QFile::copy(template_, dir_->filePath("orvexa.mdb")));
        QVERIFY(WriteSimState(statePath(), startImage(), "0A1B2C3D4E"));
        sim_ = new SimProcess;
        QVERIFY(sim_->start(dir_->path(), simArgs()));
        prompts_->texts.clear();
        prompts_->retries = 0;
        prompts_->onShow = {};
        cellKey_.clear();
        cellStep_ = -1;
    }

    void cleanup() {
        if (cellStep_ >= 0) results_[cellKey_][cellStep_] = !QTest::currentTestFailed();
        prompts_->onShow = {};
        if (port_->isConnected()) port_->disconnectPort();
        delete sim_;
        sim_ = nullptr;
        SetProgramFilePath({});
        delete dir_;
        dir_ = nullptr;
    }

    void cell_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("step");
        for (int c = Load; c <= ViewRead; ++c)
            for (const QString& fault : kFaults)
                for (Step s : stepsOf(Command(c)))
                    QTest::addRow("%s / %s / %s", qPrintable(kCommandNames[c]), qPrintable(fault),
                                  qPrintable(kStepNames[s]))
                        << c << fault << int(s);
    }

    void cell() {
        QFETCH(int, command);
        QFETCH(QString, fault);
        QFETCH(int, step);
        const Command c = Command(command);
        const Step at = Step(step);
        cellKey_ = kCommandNames[c] + " / " + fault;
        cellStep_ = step;
        const Expectation e = expect(c, fault, at);

        TDM dm(nullptr, DatabasePath());
        TTextTable texts(nullptr, c == ViewRead ? "TOkuForm" : "TYukleForm", nullptr);
        texts.SetActiveLanguage(2);
        prompts_->retryText = texts.GetTextOrDefault("IDS_15");

        // The fault is switched on as its step begins: the device's steps as
        // the command reports them, a restore's as the restore question shows.
        const QString name = fault == "killed" ? "die" : fault;
        const int targetSession = c == Restore ? 2 : 1;
        int session = 0;
        bool armed = false, sessionWide = false;
        QString simError;
        auto tell = [&](const QString& line) {
            const QStringList out = sim_->command(line);
            if (!out.value(out.size() - 1).startsWith("ok")) simError = line + ": " + out.join(' ');
        };
        auto onStep = [&](DeviceStep s) {
            if (s == DeviceStep::Opening) ++session;
            if (c == Restore && session == 1 && s == DeviceStep::Writing)
                tell("fault refusewrite at y");
            if (session != targetSession) return;
            if (s == DeviceStep::Idle && sessionWide) {
                tell("fault none");
                sessionWide = false;
            }
            if (armed) return;
            if (s == DeviceStep::Opening && at == Open) {
                armed = true;
                if (fault == "killed") {
                    sim_->kill();
                } else {
                    tell("fault " + name);
                    sessionWide = true;
                }
            } else if ((s == DeviceStep::Opening && at != Verify && at != CheckRead) ||
                       (s == DeviceStep::Writing && at == Verify) ||
                       (s == DeviceStep::Checking && at == CheckRead)) {
                armed = true;
                tell("fault " + name + " at " + letterOf(at));
            }
        };

        DeskView desk;
        desk.onStep = onStep;
        ReadingView reading;
        reading.onStep = onStep;
        dm.FindAboneBySeriNo(kMeter);
        const TAbone abone = TAbone::FromCurrentRow(dm.dsAboneBul);
        QVERIFY(abone.present);
        TCardValues v;
        v.Kontor = kLoaded;
        v.FaturaNo = "XXXXXX";
        v.T0 = "0.5";
        v.T1 = v.T2 = v.T3 = v.T4 = "0.25";
        v.TahsilatYeri = "YNTM";
        v.DusukAlarm = "10";
        v.TarifeYapisi = "1";
        TCardDesk cardDesk(dm, texts, desk);
        bool read = false;
        switch (c) {
            case Load:
            case Restore:
                cardDesk.Load(abone, v);
                break;
            case Refund:
                cardDesk.Refund(abone, v);
                break;
            case DeskRead:
                read = cardDesk.ReadCardIntoSearch();
                break;
            case ViewRead:
                read = ReadCardIntoView(dm, texts, reading);
                break;
        }
        QVERIFY2(simError.isEmpty(), qPrintable(simError));
        QVERIFY(armed);

        // What the clerk was told.
        const QString wrong = mismatch(texts, e.messages, prompts_->texts);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The port closed, the commands usable again, the pointer normal.
        QVERIFY(!port_->isConnected());
        QVERIFY(!desk.running);
        QVERIFY(!reading.running);
        QVERIFY(!QGuiApplication::overrideCursor());
        if (c == DeskRead || c == ViewRead) {
            QCOMPARE(read, e.messages.isEmpty());
            if (read && c == DeskRead) QCOMPARE(desk.readKontor, kCredit);
            if (read && c == ViewRead) QCOMPARE(reading.rows.Kontor, QString::number(kCredit));
            QCOMPARE(cardCredit(), kCredit);
            QCOMPARE(rowCount(dm), 0);
            return;
        }

        // The books: the card holds what the rows say, or, with an entry left
        // pending, what it held before or after that entry's write.
        QCOMPARE(rowCount(dm), e.rows);
        const QList<TPendingIslem> pending = dm.PendingIslemler();
        QCOMPARE(pending.size(), e.pending ? 1 : 0);
        const int booked = bookedCredit(dm);
        if (pending.isEmpty()) {
            QCOMPARE(cardCredit(), booked);
            return;
        }
        QCOMPARE(pending[0].creditBefore, booked);
        QVERIFY2(cardCredit() == pending[0].creditBefore || cardCredit() == pending[0].creditAfter,
                 qPrintable(QString::number(cardCredit())));

        // Settled by the card on a working device, the entry balances them.
        if (fault == "killed") {
            if (sim_->process().state() != QProcess::NotRunning)
                QVERIFY(sim_->process().waitForFinished(5000));
            QVERIFY(sim_->start(dir_->path(), simArgs()));
        } else {
            tell("fault none");
            QVERIFY2(simError.isEmpty(), qPrintable(simError));
        }
        TPendingSettler settler(dm);
        const auto r = settler.SettleWithCard(pending[0]);
        QVERIFY2(
            r.verdict == TPendingVerdict::Written || r.verdict == TPendingVerdict::NotWritten,
            qPrintable(QString("verdict %1, failure %2").arg(int(r.verdict)).arg(int(r.failure))));
        QVERIFY(dm.PendingIslemler().isEmpty());
        QCOMPARE(cardCredit(), bookedCredit(dm));
        QVERIFY(!port_->isConnected());
    }
};

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
