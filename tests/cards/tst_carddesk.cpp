// The loading form's card commands without a screen: the in-memory loader on
// the virtual clock, a real database file, scripted answers.
#include <QCursor>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

#include "busypointer.h"
#include "cardformat.h"
#include "database.h"
#include "databasetexts.h"
#include "deskfixture.h"
#include "localclock.h"
#include "pendingsettle.h"
#include "receiptdata.h"
#include "sayi2str.h"

namespace {
const QString kBalanceTooLarge = "Geçmiş bakiyeniz dolaysıyla kontör yüklenemiyor!";

QString t(const DeskFixture& f, const char* key, const QStringList& args = {}) {
    return FormatMessage(f.texts.GetTextOrDefault(key), args);
}

// The load's confirmation: heading, the fixed Turkish line, IDS_1.
QString confirmation(const DeskFixture& f, const QString& heading, const QString& money,
                     qint64 units) {
    return heading + "\r\n" + money + " TL karşılığında " + QString::number(units) +
           " Kontör yüklenecektir.\r\n" + t(f, "IDS_1");
}

// A view that brings a fault on the database once the card is written and
// before the operation is recorded.
struct FaultAfterWriteView : RecordingView {
    std::function<void()> afterWrite;
    void setReturnKontor(const QString& text) override {
        RecordingView::setReturnKontor(text);
        if (afterWrite) std::exchange(afterWrite, {})();
    }
};

void execOn(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

const QStringList kLoadCommands = {"p", "k", "s", "r", "y", "r", "r"};
const QStringList kPrepareCommands = {"p", "k", "s", "r"};
}  // namespace

class TestCardDesk : public QObject {
    Q_OBJECT

  private slots:
    void init() { TCardDesk::LastRefundCredit = 0, TCardDesk::LastRefundKwhText.clear(); }

    // --- the load

    void loadRecordsRowAndReceipt() {
        // B = 20, C = 10, K = 120: the balance warning first, then the
        // confirmation naming 100.00 TL and 10 units; the card had 100 units.
        DeskFixture f;
        const TAbone a = f.addAbone("Ayşe Çınar", "00012345", 20, 10);
        f.putCard(100, 12345);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(120, "0.35"));

        const QString heading = t(f, "IDS_29") + KwhText(100 / 0.35 / 10);
        QCOMPARE(f.prompts->texts(),
                 QStringList({"Geçmiş bakiyeniz dolaysıyla 100.00 TL karşılığı kontör yüklenecek",
                              confirmation(f, heading, "100.00", 10),
                              t(f, "KONTOR_EXISTS", {"100", "110"}), t(f, "IDS_11")}));
        QCOMPARE(f.prompts->shown[0].kind, Prompts::Kind::Warning);
        QCOMPARE(f.commands(), kLoadCommands);
        QCOMPARE(f.card().Kontor, quint16(110));
        QCOMPARE(view.returnKontor, QString("10"));
        QVERIFY(out.written);
        QCOMPARE(f.pendingCount(), 0);

        // The row: subscriber, card as read back, the money.
        const auto rows = f.islemler();
        QCOMPARE(rows.size(), 1);
        const QVariantMap r = rows[0];
        QCOMPARE(out.islemId, r["ISLEM_ID"].toInt());
        const QVariantMap expected{
            {"ISIM", "Ayşe Çınar"},
            {"ADRES", "Çınar Sok. 4\nİzmir"},
            {"TEL1", "(0232) 555 12 34"},
            {"TEL2", "(0532) 111 22 33"},
            {"SAYAC_NO", "12345"},
            {"APARTMAN", "B Blok"},
            {"KAT", "3"},
            {"DAIRE_NO", "12"},
            {"KONTOR", 10},
            {"RKONTOR", 0},
            {"TKONTOR", 120},
            {"FATURA_NO", "XXXXX"},
            {"T0", 0.35},
            {"T1", 25.0},
            {"T2", 25.0},
            {"T3", 25.0},
            {"T4", 25.0},
            {"TAHSILAT_YERI", "YNTM"},
            {"COKLU_TARIFE", 1},
            {"DUSUK_ALARM", 10},
            {"TARIFE_YAPISI", 1},
            {"KART_SERINO", "04A1B2C3D4"},
            {"CIHAZ_ID", 0},
            {"YUKLENME_TS", "2024-03-05T09:07:00.000"},
            {"SITE_ADI", "Gül Sitesi"},
            {"PESIN_ODEME", 1},
            {"OPERATOR", "Yönetici"},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(r[it.key()].toString() == it.value().toString(),
                     qPrintable(it.key() + ": " + r[it.key()].toString()));
        QVERIFY(qAbs(r["KWH"].toDouble() - 100 / 0.35 / 10) < 1e-9);

        // The receipt: the whole sum's kWh, the operation's number.
        const MakbuzData& m = Makbuz();
        QCOMPARE(m.KONTOR, QString("10"));
        QCOMPARE(m.FATURA_NO, QString::number(out.islemId));
        QCOMPARE(m.KWH, KwhText(120 / 0.35 / 10));
        QCOMPARE(m.UnitePrice, QString("0.35"));
        QCOMPARE(m.SAYAC_SERINO, QString("12345"));
        QCOMPARE(m.YUKLENME_TARIHI, DateTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7)), true));
        QCOMPARE(m.TAHSIL_EDILEN_PARA,
                 t(f, "IDS_6", {m.YUKLENME_TARIHI, m.KWH, "120", Sayi2Str(120)}));
        QCOMPARE(m.Odeme, t(f, "IDS_7"));
        QCOMPARE(m.Carpan, 10);
        QCOMPARE(out.receiptPath, f.folder() + "/Makbuzlar/" + m.FATURA_NO + ".pdf");
        QVERIFY(QFile::exists(out.receiptPath));
        QVERIFY(!desk.bIade);
        // The commands were off during the command and on again after it.
        QCOMPARE(view.runningChanges, QList<bool>({true, false}));
        QCOMPARE(view.steps.last(), DeviceStep::Idle);
        QVERIFY(!f.link.port.isConnected());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Every way the load stops before the card is written: its messages, no
    // device traffic or only the preparation, nothing stored.
    void loadStopsBeforeWriting_data() {
        QTest::addColumn<double>("bakiye");
        QTest::addColumn<QVariant>("carpan");
        QTest::addColumn<QVariant>("sayacNo");
        QTest::addColumn<qint64>("kontor");
        QTest::addColumn<int>("cardCredit");
        QTest::addColumn<int>("cardMeter");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<QStringList>("messages");  // "KEY|arg|arg" or a literal
        QTest::addColumn<QStringList>("commands");
        using B = QList<QMessageBox::StandardButton>;
        QTest::newRow("balance too large")
            << 50.0 << QVariant(1) << QVariant("00000001") << qint64(40) << 0 << 1 << B{}
            << QStringList{kBalanceTooLarge} << QStringList{};
        QTest::newRow("not a multiple after the balance")
            << 20.0 << QVariant(10) << QVariant("00000001") << qint64(125) << 0 << 1 << B{}
            << QStringList{"Geçmiş bakiyeniz dolaysıyla kalan 105.00 TL 10 nin katı olmadığı "
                           "için yükleme yapılamaz!"}
            << QStringList{};
        QTest::newRow("not a multiple")
            << 0.0 << QVariant(10) << QVariant("00000001") << qint64(125) << 0 << 1 << B{}
            << QStringList{" 125.00 TL 10 nin katı olmadığı için yükleme yapılamaz!"}
            << QStringList{};
        // Mended: the quotient 10.5 would have written 250 units.
        QTest::newRow("quotient with a fraction")
            << -5.0 << QVariant(10) << QVariant("00000001") << qint64(100) << 0 << 1 << B{}
            << QStringList{" 105.00 TL 10 nin katı olmadığı için yükleme yapılamaz!"}
            << QStringList{};
        // Mended: 300000 units would have wrapped to 37856.
        QTest::newRow("credit above the card's limit")
            << 0.0 << QVariant(1) << QVariant("00000001") << qint64(300000) << 0 << 1 << B{}
            << QStringList{"CREDIT_TOO_LARGE|" + Money(300000) + "|1|300000"} << QStringList{};
        // Mended: 65500 + 100 would have left 64 on the card.
        QTest::newRow("card credit above the limit")
            << 0.0 << QVariant(1) << QVariant("00000001") << qint64(100) << 65500 << 1 << B{}
            << QStringList{"CONFIRM", "CARD_CREDIT_TOO_LARGE|65500|100|65600"} << kPrepareCommands;
        QTest::newRow("empty meter number: silent")
            << 0.0 << QVariant(1) << QVariant("  ") << qint64(100) << 0 << 1 << B{} << QStringList{}
            << QStringList{};
        // Mended: it would have written 12345678.
        QTest::newRow("meter number not a number")
            << 0.0 << QVariant(1) << QVariant("12AB") << qint64(100) << 0 << 1 << B{}
            << QStringList{"BAD_METER_NO|12AB"} << QStringList{};
        // Mended: a division by zero.
        QTest::newRow("multiplier 0")
            << 0.0 << QVariant(0) << QVariant("00000001") << qint64(100) << 0 << 1 << B{}
            << QStringList{"BAD_MULTIPLIER|0"} << QStringList{};
        QTest::newRow("confirmation declined")
            << 0.0 << QVariant(1) << QVariant("00000001") << qint64(100) << 0 << 1
            << B{QMessageBox::No} << QStringList{"CONFIRM"} << QStringList{};
        QTest::newRow("credit on the card declined")
            << 0.0 << QVariant(1) << QVariant("00000001") << qint64(50) << 100 << 1
            << B{QMessageBox::Yes, QMessageBox::No}
            << QStringList{"CONFIRM", "KONTOR_EXISTS|100|150"} << kPrepareCommands;
        // Mended: another meter's card is not taken over unasked.
        QTest::newRow("card of another meter declined")
            << 0.0 << QVariant(1) << QVariant("00000001") << qint64(50) << 0 << 777
            << B{QMessageBox::Yes, QMessageBox::No}
            << QStringList{"CONFIRM", "OTHER_CARD_LOAD|777|1"} << kPrepareCommands;
    }
    void loadStopsBeforeWriting() {
        QFETCH(double, bakiye);
        QFETCH(QVariant, carpan);
        QFETCH(QVariant, sayacNo);
        QFETCH(qint64, kontor);
        QFETCH(int, cardCredit);
        QFETCH(int, cardMeter);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, commands);
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", sayacNo, bakiye, carpan);
        f.putCard(quint16(cardCredit), quint32(cardMeter));
        const QByteArray image = f.link.port.device.card().image;
        f.prompts->answers = answers;
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(kontor));

        QStringList shown = f.prompts->texts();
        QCOMPARE(shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            if (messages[i] == "CONFIRM") {
                QVERIFY2(shown[i].endsWith(t(f, "IDS_1")), qPrintable(shown[i]));
                continue;
            }
            QStringList parts = messages[i].split('|');
            const QString key = parts.takeFirst();
            const QString expected =
                f.texts.GetTextOrDefault(key).isEmpty() ? key : t(f, qPrintable(key), parts);
            QCOMPARE(shown[i], expected);
        }
        QCOMPARE(f.commands(), commands);
        QCOMPARE(f.link.port.device.card().image, image);
        QVERIFY(f.islemler().isEmpty());
        QCOMPARE(f.pendingCount(), 0);
        QVERIFY(!out.written);
        QVERIFY(!view.running);
        QVERIFY(!f.link.port.isConnected());
    }

    // Another desk records an operation right after this one's row: the
    // receipt carries this operation's own number, not the newest one.
    void receiptNumberIsTheRowsOwn_data() {
        QTest::addColumn<bool>("refund");
        QTest::newRow("load") << false;
        QTest::newRow("refund") << true;
    }
    void receiptNumberIsTheRowsOwn() {
        QFETCH(bool, refund);
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000009", 0, 1);
        f.putCard(120, 9);
        QSqlQuery q(f.dm->adoCon.database());
        QVERIFY(
            q.exec("CREATE TEMP TRIGGER other_desk AFTER INSERT ON ISLEMLER "
                   "WHEN NEW.ISIM <> 'Başka masa' BEGIN "
                   "INSERT INTO ISLEMLER (ISIM) VALUES ('Başka masa'); END"));
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out =
            refund ? desk.Refund(a, DefaultValues(100)) : desk.Load(a, DefaultValues(50));
        QVERIFY(out.written);
        QCOMPARE(f.dm->FindIslemlerMaxId(), out.islemId + 1);
        QCOMPARE(Makbuz().FATURA_NO, QString::number(out.islemId));
        QCOMPARE(out.receiptPath,
                 f.folder() + QStringLiteral("/Makbuzlar/%1.pdf").arg(out.islemId));
    }

    void loadWithoutSubscriberSaysSo() {
        DeskFixture f;
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        desk.Load(TAbone{}, DefaultValues(100));
        desk.Refund(TAbone{}, DefaultValues(100));
        QCOMPARE(f.prompts->texts(), QStringList({t(f, "NO_SUBSCRIBER"), t(f, "NO_SUBSCRIBER")}));
        QVERIFY(f.commands().isEmpty());
    }

    void loadOntoAnotherMetersCardWhenConfirmed() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        f.putCard(0, 777);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        QVERIFY(desk.Load(a, DefaultValues(50)).written);
        QCOMPARE(f.card().SeriNo, quint32(1));
        QCOMPARE(f.card().Kontor, quint16(50));
    }

    void balanceIsDeductedAtEveryLoad() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001", 20, 1);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        desk.Load(a, DefaultValues(120));
        desk.Load(a, DefaultValues(120));
        const auto rows = f.islemler();
        QCOMPARE(rows.size(), 2);
        for (const auto& r : rows) QCOMPARE(r["KONTOR"].toInt(), 100);
        QCOMPARE(f.card().Kontor, quint16(200));
    }

    // An empty price row writes the card's "tariff unused" 655.35, hidden or not.
    void emptyPriceRowWrites65535() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        TCardValues v = DefaultValues(10);
        v.T1.clear();
        v.CokluTarife = false;
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        QVERIFY(desk.Load(a, v).written);
        QCOMPARE(f.card().T1, 655.35);
    }

    // A failed write: IDS_12, then the restore question with the former
    // credit's kWh; every failed restore asks IDS_15 again.
    void failedWriteOffersRestore_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("deviceMendsBeforeRestore");
        QTest::newRow("restored, English") << 1 << true;
        QTest::newRow("restore fails twice, Turkish") << 2 << false;
    }
    void failedWriteOffersRestore() {
        QFETCH(int, language);
        QFETCH(bool, deviceMendsBeforeRestore);
        DeskFixture f(language);
        const TAbone a = f.addAbone("Ali", "00000001");
        f.putCard(100, 1, 0.5);
        f.link.port.device.fault = LoaderDevice::Fault::RefuseWrite;
        const QString restore =
            (language == 2 ? "Yüklemeden Öncesi eski miktar tekrar yuklenecek : "
                           : "Before re-install the old amount : ") +
            QString("200.0 kWh\r\n100") + t(f, "IDS_0") + "\r\n" + t(f, "IDS_1");
        f.prompts->onShow = [&](const ScriptedPrompts::Shown& s) {
            if (s.text == restore && deviceMendsBeforeRestore)
                f.link.port.device.fault = LoaderDevice::Fault::None;
        };
        // Yes to the confirmation, the card's credit, the restore and its
        // question on the card's credit, to IDS_15 and the second restore;
        // No to the second IDS_15.
        f.prompts->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes,
                              QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes,
                              QMessageBox::Yes, QMessageBox::No};
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(50));

        QStringList expected = {"CONFIRM", t(f, "KONTOR_EXISTS", {"100", "150"}), t(f, "IDS_12"),
                                restore};
        if (deviceMendsBeforeRestore) {
            expected << t(f, "KONTOR_EXISTS", {"100", "100"}) << t(f, "IDS_11");
        } else {
            expected << t(f, "KONTOR_EXISTS", {"100", "100"}) << t(f, "IDS_15") << restore
                     << t(f, "KONTOR_EXISTS", {"100", "100"}) << t(f, "IDS_15")
                     << t(f, "PENDING_KEPT", {QString::number(out.pendingId)});
        }
        QStringList shown = f.prompts->texts();
        shown[0] = shown[0].endsWith(t(f, "IDS_1")) ? "CONFIRM" : shown[0];
        QCOMPARE(shown, expected);
        QCOMPARE(f.prompts->shown[3].buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QCOMPARE(out.restored, deviceMendsBeforeRestore);
        QCOMPARE(f.card().Kontor, quint16(100));
        QVERIFY(f.islemler().isEmpty());
        // What the card holds after a write that was not restored is not
        // known: the entry waits to be settled.
        QCOMPARE(f.pendingCount(), deviceMendsBeforeRestore ? 0 : 1);
        QVERIFY(!view.running);
    }

    // Mended: a verified write whose check read then fails is recorded, with
    // a warning after the success message.
    void failedCheckReadStillRecords() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        int reads = 0;
        f.link.port.responder = [&](const QByteArray& w) {
            // The 3rd and 5th reads (the check reads) come one byte short.
            auto replies = f.link.port.device.receive(w);
            if (w.mid(1, 1) == "r" && (++reads == 3 || reads == 5))
                for (auto& r : replies) r.bytes.remove(1, 1);
            return replies;
        };
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(30));
        QCOMPARE(f.commands(), QStringList({"p", "k", "s", "r", "y", "r", "r", "y", "r", "r"}));
        QVERIFY(out.written);
        QCOMPARE(f.islemler().size(), 1);
        QCOMPARE(f.prompts->texts().mid(1),
                 QStringList({t(f, "IDS_11"), t(f, "CHECK_READ_FAILED")}));
        QCOMPARE(f.card().Kontor, quint16(30));
    }

    void deviceLostDuringWriteKeepsThePendingEntry() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        f.link.port.failAfterWrites = 4;  // p k s r go, the write finds the port gone
        f.prompts->answers = {QMessageBox::Yes, QMessageBox::Yes};
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(30));
        const QStringList shown = f.prompts->texts();
        QCOMPARE(shown.value(1), t(f, "DEVICE_LOST", {"COM1"}));
        QVERIFY(!out.written);
        QCOMPARE(f.pendingCount(), 1);
        QVERIFY(f.islemler().isEmpty());
        QVERIFY(!f.link.port.isConnected());
        QVERIFY(!view.running);
    }

    // Mended: a device lost on the check read after its verified write is
    // said as lost, after the operation was recorded, and not written again.
    void deviceLostOnTheCheckRead() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        f.link.port.device.arm(LoaderDevice::Fault::Die, 'r', 3);  // read, read-back, check
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(30));
        QCOMPARE(f.commands(), kLoadCommands);
        QCOMPARE(f.prompts->texts().mid(1),
                 QStringList({t(f, "IDS_11"), t(f, "DEVICE_LOST", {"COM1"})}));
        QVERIFY(out.written);
        QCOMPARE(f.islemler().size(), 1);
        QCOMPARE(f.pendingCount(), 0);
        QCOMPARE(f.card().Kontor, quint16(30));
        QVERIFY(!f.link.port.isConnected());
        QVERIFY(!view.running);
    }

    // Mended: a device lost while the restore writes is said as lost before
    // the offer to try again; declined, the entry waits to be settled.
    void deviceLostWhileRestoring() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        f.putCard(100, 1, 0.5);
        f.link.port.device.arm(LoaderDevice::Fault::RefuseWrite, 'y');
        f.prompts->onShow = [&](const ScriptedPrompts::Shown& s) {
            if (s.text.startsWith("Yüklemeden Öncesi"))
                f.link.port.device.arm(LoaderDevice::Fault::Die, 'y');
        };
        // Yes to the confirmation, the card's credit, the restore and its
        // question on the card's credit; No to trying again.
        f.prompts->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes,
                              QMessageBox::Yes, QMessageBox::No};
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(50));
        const QStringList shown = f.prompts->texts();
        QCOMPARE(
            shown.mid(4),
            QStringList({t(f, "KONTOR_EXISTS", {"100", "100"}), t(f, "DEVICE_LOST", {"COM1"}),
                         t(f, "IDS_15"), t(f, "PENDING_KEPT", {QString::number(out.pendingId)})}));
        QCOMPARE(shown.value(2), t(f, "IDS_12"));
        QCOMPARE(f.card().Kontor, quint16(100));
        QCOMPARE(f.pendingCount(), 1);
        QVERIFY(f.islemler().isEmpty());
        QVERIFY(!f.link.port.isConnected());
        QVERIFY(!view.running);
    }

    // The database refuses before the write: nothing is written. It refuses
    // the row after the write: the entry is kept, to be settled.
    void databaseRefusals() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        f.exec(
            "CREATE TRIGGER no_pending BEFORE INSERT ON ISLEM_BEKLEYEN "
            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
        desk.Load(a, DefaultValues(30));
        QVERIFY(f.prompts->texts().last().startsWith(t(f, "DB_NOT_STARTED").section('\n', 0, 0)));
        QCOMPARE(f.card().Kontor, quint16(0));
        QCOMPARE(f.pendingCount(), 0);

        f.exec("DROP TRIGGER no_pending");
        f.exec(
            "CREATE TRIGGER no_row BEFORE INSERT ON ISLEMLER "
            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
        f.prompts->shown.clear();
        // Yes to the confirmation, Yes to one retry, No to the next.
        f.prompts->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
        const TCardOutcome out = desk.Load(a, DefaultValues(30));
        QCOMPARE(f.card().Kontor, quint16(30));
        QCOMPARE(f.prompts->shown.size(), 3);
        QVERIFY(f.prompts->texts()[1].contains(QString::number(out.pendingId)));
        QVERIFY(f.prompts->texts()[1].contains("disk says no"));
        QCOMPARE(f.pendingCount(), 1);
        QVERIFY(f.islemler().isEmpty());
        QCOMPARE(out.islemId, 0);
    }

    // Another program holds the file, or the disk is full, when the written
    // card's operation is recorded: the clerk reads why, the entry stays, no
    // row is half-written, and settling later records it once.
    void recordingFaultKeepsThePendingEntry_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("headline");
        QTest::newRow("locked by another program") << "locked"
                                                   << "DB_BUSY";
        QTest::newRow("disk full") << "full"
                                   << "DB_FULL";
    }
    void recordingFaultKeepsThePendingEntry() {
        QFETCH(QString, fault);
        QFETCH(QString, headline);
        DeskFixture f;
        // A long name: its row, folded copy and index entry need new pages.
        TAbone a = f.addAbone(QString(6000, QChar(0x15F)), "00000001");
        f.dm->adoCon.setBusyTimeoutMs(200);
        QSqlDatabase dmDb = f.dm->adoCon.database();
        FaultAfterWriteView view;
        view.afterWrite = [&] {
            if (fault == "locked") f.exec("BEGIN IMMEDIATE");
            if (fault == "full") {
                QSqlQuery q(dmDb);
                QVERIFY(q.exec("PRAGMA page_count") && q.next());
                execOn(dmDb, QString("PRAGMA max_page_count = %1").arg(q.value(0).toInt()));
            }
        };
        TCardDesk desk(*f.dm, f.texts, view);
        f.prompts->answers = {QMessageBox::Yes, QMessageBox::No};  // confirm; no retry
        const TCardOutcome out = desk.Load(a, DefaultValues(30));

        QCOMPARE(f.card().Kontor, quint16(30));
        QVERIFY(out.written);
        QCOMPARE(out.islemId, 0);
        QVERIFY(out.pendingId > 0);
        QCOMPARE(f.prompts->shown.size(), 2);
        const QString said = f.prompts->texts()[1];
        const QString head = f.texts.GetTextOrDefault("DB_NOT_RECORDED").section('\n', 0, 0);
        QVERIFY2(said.startsWith(head), qPrintable(said));
        QVERIFY2(said.contains(ActiveText("TDatabase", TextSection::stStrings, headline)),
                 qPrintable(said));
        QVERIFY2(said.contains(QString::number(out.pendingId)), qPrintable(said));
        QVERIFY(f.islemler().isEmpty());
        QCOMPARE(f.pendingCount(), 1);

        if (fault == "locked") f.exec("ROLLBACK");
        if (fault == "full") execOn(dmDb, "PRAGMA max_page_count = 1073741823");
        const QList<TPendingIslem> pending = f.dm->PendingIslemler();
        QCOMPARE(pending.size(), 1);
        TPendingSettler settler(*f.dm);
        const TPendingSettler::Result r = settler.SettleWithCard(pending[0]);
        QCOMPARE(r.verdict, TPendingVerdict::Written);
        QVERIFY(r.islemId > 0);
        // Settled once: a second recording of the same entry is refused.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, settler.Record(pending[0]));
        const auto rows = f.islemler();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["KONTOR"].toInt(), 30);
        QCOMPARE(rows[0]["ISIM"].toString(), FieldText(a.ISIM));
        QCOMPARE(f.pendingCount(), 0);
    }

    // While a write waits for another program's lock the busy pointer is up;
    // after the wait the pointer is back and the error says Busy.
    void busyPointerWhileWaitingForALock() {
        DeskFixture f;
        QVERIFY(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
        f.dm->adoCon.setBusyTimeoutMs(150);
        QSqlDatabase db = f.dm->adoCon.database();
        ShowBusyPointerWhileDatabaseWaits();
        DatabaseWaitHook pointer = SetDatabaseWaitHook({});
        const auto unhook = qScopeGuard([] { SetDatabaseWaitHook({}); });
        QList<int> seen;  // the pointer's shape when the wait starts and ends
        SetDatabaseWaitHook([&](bool waiting) {
            if (waiting) pointer(true);
            const QCursor* c = QGuiApplication::overrideCursor();
            seen << (c ? int(c->shape()) : -1);
            if (!waiting) pointer(false);
        });
        QVERIFY(!QGuiApplication::overrideCursor());
        f.exec("BEGIN IMMEDIATE");
        DatabaseError::Kind kind = DatabaseError::Kind::Other;
        try {
            TDbTransaction t(db, "Test");
        } catch (const DatabaseError& e) {
            kind = e.kind();
        }
        QCOMPARE(kind, DatabaseError::Kind::Busy);
        QCOMPARE(seen, QList<int>({int(Qt::WaitCursor), int(Qt::WaitCursor)}));
        QVERIFY(!QGuiApplication::overrideCursor());
        f.exec("ROLLBACK");
        // No wait, no pointer.
        seen.clear();
        {
            TDbTransaction t(db, "Test");
            t.commit();
        }
        QVERIFY(seen.isEmpty());
    }

    void receiptThatCannotBeSavedLeavesTheRow() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001");
        QFile blocker(f.folder() + "/Makbuzlar");  // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(30));
        QCOMPARE(f.islemler().size(), 1);
        QVERIFY(out.receiptPath.isEmpty());
        const QString last = f.prompts->texts().last();
        QVERIFY2(last.startsWith(
                     t(f, "RECEIPT_NOT_SAVED", {QString::number(out.islemId)}).section(':', 0, 0)),
                 qPrintable(last));
        QCOMPARE(f.prompts->shown.last().kind, Prompts::Kind::Error);
    }

    // --- the refund

    void refund_data() {
        QTest::addColumn<int>("credit");
        QTest::addColumn<int>("carpan");
        QTest::addColumn<double>("t0");
        QTest::addColumn<QString>("kwhText");
        QTest::addColumn<int>("tkontor");
        QTest::addColumn<double>("kwh");
        QTest::newRow("120 units at C 1") << 120 << 1 << 0.5 << "240.0 kWh" << -120 << 240.0;
        QTest::newRow("120 units at C 2") << 120 << 2 << 0.5 << "240.0 kWh" << -240 << 240.0;
        QTest::newRow("no credit") << 0 << 1 << 0.5 << "0 kWh" << 0 << 0.0;
        QTest::newRow("T0 of 0") << 50 << 1 << 0.0 << "0 kWh" << -50 << 0.0;
    }
    void refund() {
        QFETCH(int, credit);
        QFETCH(int, carpan);
        QFETCH(double, t0);
        QFETCH(QString, kwhText);
        QFETCH(int, tkontor);
        QFETCH(double, kwh);
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000009", 0, carpan);
        f.putCard(quint16(credit), 9, t0);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Refund(a, DefaultValues(100));

        QStringList expected = {t(f, "IDS_16")};
        if (credit > 0) expected << t(f, "KONTOR_EXISTS", {QString::number(credit), "0"});
        expected << t(f, "IDS_11");
        QCOMPARE(f.prompts->texts(), expected);
        QCOMPARE(f.commands(), QStringList({"p", "k", "s", "r", "y", "r"}));
        QCOMPARE(f.card().Kontor, quint16(0));
        QCOMPARE(f.card().T0, t0);  // the card keeps everything but its credit
        QCOMPARE(TCardDesk::LastRefundCredit, quint16(credit));
        QCOMPARE(TCardDesk::LastRefundKwhText, kwhText);
        const auto rows = f.islemler();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["KONTOR"].toInt(), 0);
        QCOMPARE(rows[0]["RKONTOR"].toInt(), credit);
        QCOMPARE(rows[0]["TKONTOR"].toInt(), tkontor);
        QCOMPARE(rows[0]["SAYAC_NO"].toString(), QString("9"));
        QCOMPARE(rows[0]["FATURA_NO"].toString(), QString("A1234"));
        QVERIFY(qAbs(rows[0]["KWH"].toDouble() - kwh) < 1e-9);
        const MakbuzData& m = Makbuz();
        QCOMPARE(m.KONTOR, QString::number(credit));
        QCOMPARE(m.KWH, kwhText);
        QCOMPARE(m.TAHSIL_EDILEN_PARA, t(f, "IDS_17",
                                         {DateTimeText(DeskFixture::now(), false), kwhText,
                                          QString::number(-tkontor), Sayi2Str(-tkontor)}));
        QCOMPARE(m.Carpan, carpan);
        QVERIFY(desk.bIade);
        QCOMPARE(view.returnKontor, QString("0"));
        QVERIFY(QFile::exists(out.receiptPath));
    }

    void refundStops_data() {
        QTest::addColumn<QVariant>("carpan");
        QTest::addColumn<int>("cardMeter");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("commands");
        // Mended: the credit of someone else's card is not refunded.
        QTest::newRow("another meter's card")
            << QVariant(1) << 777 << QStringList{"IDS_16", "OTHER_CARD_REFUND|777|9"}
            << kPrepareCommands;
        // Mended: a multiplier of 0 would return 0 TL for the card's credit.
        QTest::newRow("multiplier 0")
            << QVariant(0) << 9 << QStringList{"IDS_16", "BAD_MULTIPLIER|0"} << QStringList{};
    }
    void refundStops() {
        QFETCH(QVariant, carpan);
        QFETCH(int, cardMeter);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, commands);
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000009", 0, carpan);
        f.putCard(120, quint32(cardMeter));
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        desk.Refund(a, DefaultValues(100));
        QStringList expected;
        for (const QString& m : messages) {
            QStringList parts = m.split('|');
            const QString key = parts.takeFirst();
            expected << t(f, qPrintable(key), parts);
        }
        QCOMPARE(f.prompts->texts(), expected);
        QCOMPARE(f.commands(), commands);
        QCOMPARE(f.card().Kontor, quint16(120));
        QVERIFY(f.islemler().isEmpty());
        QCOMPARE(f.pendingCount(), 0);
    }

    void failedRefundRestoresTheCreditTakenOff() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000009");
        f.putCard(120, 9, 0.5);
        f.link.port.device.fault = LoaderDevice::Fault::ReadBackDiffers;
        const QString restore =
            "Yüklemeden Öncesi eski miktar tekrar yuklenecek : 240.0 kWh\r\n120" + t(f, "IDS_0") +
            "\r\n" + t(f, "IDS_1");
        f.prompts->onShow = [&](const ScriptedPrompts::Shown& s) {
            if (s.text == restore) f.link.port.device.fault = LoaderDevice::Fault::None;
        };
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Refund(a, DefaultValues(100));
        QVERIFY(f.prompts->texts().contains(restore));
        QVERIFY(out.restored);
        QCOMPARE(f.card().Kontor, quint16(120));
        QVERIFY(f.islemler().isEmpty());
        QCOMPARE(f.pendingCount(), 0);
    }

    // --- read card, print, preview

    void readCardFillsTheSearch() {
        DeskFixture f;
        f.putCard(77, 123);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        QVERIFY(desk.ReadCardIntoSearch());
        QCOMPARE(view.readSeriNo, QString("00000123"));
        QCOMPARE(view.readKontor, 77);
        QCOMPARE(f.commands(), QStringList({"p", "k", "r"}));

        f.link.port.device.fault = LoaderDevice::Fault::WrongLength;
        QVERIFY(!desk.ReadCardIntoSearch());
        QCOMPARE(f.prompts->texts(), QStringList({t(f, "IDS_12")}));
        f.link.port.device.fault = LoaderDevice::Fault::Silent;
        QVERIFY(!desk.ReadCardIntoSearch());
        QCOMPARE(f.prompts->texts().last(), t(f, "IDS_3"));
        QVERIFY(!view.running);
    }

    void printFollowsTheLastOperation() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000009");
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        // Mended: nothing prepared yet, nothing printed, and the clerk is told.
        desk.Print();
        QVERIFY(f.printer->jobs.isEmpty());
        QCOMPARE(f.prompts->texts(), QStringList({t(f, "NOTHING_TO_PRINT")}));

        f.putCard(0, 9);
        desk.Load(a, DefaultValues(30));
        desk.Print();
        desk.Refund(a, DefaultValues(30));
        desk.Print();
        QCOMPARE(f.printer->jobs.size(), 2);
        auto title = [](const TPreparedPage& p) {
            for (const TReceiptItem& i : p.items)
                if (i.text.startsWith("ÖN ÖDEMELİ")) return i.text;
            return QString();
        };
        QVERIFY(title(f.printer->jobs[0].page).contains("KONTÖR TAHSİLAT MAKBUZU"));
        QVERIFY(title(f.printer->jobs[1].page).contains("KONTÖR İADE MAKBUZU"));
        QCOMPARE(f.printer->jobs[0].copies, 2);
    }

    void kwhPreview_data() {
        QTest::addColumn<qint64>("kontor");
        QTest::addColumn<double>("bakiye");
        QTest::addColumn<QString>("t0");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("kwh");
        QTest::newRow("120 - 20 at 0.35") << qint64(120) << 20.0 << "0.35"
                                          << "285.7 kWh" << 100 / 0.35;
        QTest::newRow("comma typed") << qint64(120) << 20.0 << "0,35"
                                     << "285.7 kWh" << 100 / 0.35;
        QTest::newRow("T0 0") << qint64(120) << 20.0 << "0"
                              << "" << 0.0;
        QTest::newRow("K equals B") << qint64(20) << 20.0 << "0.35"
                                    << "" << 0.0;
        QTest::newRow("padded to five") << qint64(1) << 0.0 << "1"
                                        << "  1.0 kWh" << 1.0;
    }
    void kwhPreview() {
        QFETCH(qint64, kontor);
        QFETCH(double, bakiye);
        QFETCH(QString, t0);
        QFETCH(QString, suffix);
        QFETCH(double, kwh);
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000009", bakiye, 1);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        QCOMPARE(desk.KwhPreview(a, DefaultValues(kontor, t0)), "Yüklenecek Değer: " + suffix);
        QCOMPARE(view.heading, "Yüklenecek Değer: " + suffix);
        QVERIFY(qAbs(desk.SonYuklenenKWH - kwh) < 1e-9);
    }
};

QTEST_MAIN(TestCardDesk)
#include "tst_carddesk.moc"
