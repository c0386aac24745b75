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
#include "cardimage.h"
#include "database.h"
#include "databasetexts.h"
#include "deskfixture.h"
#include "localclock.h"
#include "pdfwords.h"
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
        // Mended: it stopped without a word.
        QTest::newRow("empty meter number")
            << 0.0 << QVariant(1) << QVariant("  ") << qint64(100) << 0 << 1 << B{}
            << QStringList{"NO_METER_NO"} << QStringList{};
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

    // Mended: the past balance was deducted again at every load. It is
    // deducted once: the row keeps it, the subscriber's goes to 0 in the same
    // transaction, the receipt shows it; a failed write and a refund leave it.
    void balanceIsDeductedOnce() {
        DeskFixture f;
        const TAbone first = f.addAbone("Ali", "00000001", 20, 1);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);

        // A write refused and restored: nothing recorded, the balance stays.
        f.link.port.device.arm(LoaderDevice::Fault::RefuseWrite, 'y');
        QVERIFY(!desk.Load(first, DefaultValues(120)).written);
        QCOMPARE(f.abone(first.ID).BAKIYE.toDouble(), 20.0);
        QCOMPARE(f.pendingCount(), 0);

        const TCardOutcome loaded = desk.Load(f.abone(first.ID), DefaultValues(120));
        QVERIFY(loaded.written);
        QCOMPARE(Makbuz().BAKIYE, QString("20.00"));
        // The receipt shows it beside the multiplier (10 mm margins).
        const QList<Word> words = readWords(loaded.receiptPath);
        QCOMPARE(joined(wordsIn(words, QRectF(114, 74, 31, 5))), QString("Geçmiş Bakiye:"));
        QCOMPARE(joined(wordsIn(words, QRectF(145, 74, 45, 5))), QString("20.00 TL"));
        QCOMPARE(joined(wordsIn(words, QRectF(70, 74, 44, 5))), QString("1"));
        QCOMPARE(f.abone(first.ID).BAKIYE.toDouble(), 0.0);
        QCOMPARE(view.refreshed, 1);
        // The same subscriber shown again: nothing left to deduct.
        QVERIFY(desk.Load(f.abone(first.ID), DefaultValues(120)).written);
        QVERIFY(Makbuz().BAKIYE.isEmpty());
        // A refund takes credit off; it does not bring the balance back.
        QVERIFY(desk.Refund(f.abone(first.ID), DefaultValues(0)).written);
        QCOMPARE(f.abone(first.ID).BAKIYE.toDouble(), 0.0);

        const auto rows = f.islemler();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]["KONTOR"].toInt(), 100);
        QCOMPARE(rows[0]["TKONTOR"].toInt(), 120);
        QCOMPARE(rows[0]["BAKIYE"].toDouble(), 20.0);
        QCOMPARE(rows[1]["KONTOR"].toInt(), 120);
        QCOMPARE(rows[1]["BAKIYE"].toDouble(), 0.0);
        QVERIFY(rows[2]["BAKIYE"].isNull());
        QCOMPARE(rows[2]["RKONTOR"].toInt(), 220);
        for (const auto& r : rows) QCOMPARE(r["CARPAN"].toDouble(), 1.0);
        QCOMPARE(f.card().Kontor, quint16(0));
    }

    // Balances are money: kuruş are kept exactly; a balance in favour of the
    // subscriber (below 0) is used once too; another desk's change of the
    // balance meanwhile is kept, not overwritten.
    void balanceArithmeticIsExact_data() {
        QTest::addColumn<QString>("bakiye");
        QTest::addColumn<qint64>("kontor");
        QTest::addColumn<int>("carpan");
        QTest::addColumn<QString>("changedMeanwhile");  // empty: no change
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("left");
        // A balance with kuruş leaves no whole number of units: refused, kept.
        QTest::newRow("debt with kuruş") << "10.50" << qint64(100) << 1 << "" << -1 << "10.5";
        QTest::newRow("debt of 0.30") << "0.3" << qint64(100) << 1 << "" << -1 << "0.3";
        QTest::newRow("credit of 10 in favour") << "-10" << qint64(100) << 10 << "" << 11 << "0";
        QTest::newRow("raised by another desk meanwhile")
            << "20" << qint64(120) << 10 << "35.10" << 10 << "15.1";
    }
    void balanceArithmeticIsExact() {
        QFETCH(QString, bakiye);
        QFETCH(qint64, kontor);
        QFETCH(int, carpan);
        QFETCH(QString, changedMeanwhile);
        QFETCH(int, units);
        QFETCH(QString, left);
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001", bakiye.toDouble(), carpan);
        FaultAfterWriteView view;
        if (!changedMeanwhile.isEmpty())
            view.afterWrite = [&] {
                f.exec("UPDATE ABONE SET BAKIYE = " + changedMeanwhile +
                       " WHERE ID = " + a.ID.toString());
            };
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(kontor));
        QCOMPARE(out.written, units >= 0);
        if (units >= 0) QCOMPARE(f.card().Kontor, quint16(units));
        QCOMPARE(f.abone(a.ID).BAKIYE.toString(), left);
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
        // One message: the success, and what the check read found.
        QCOMPARE(f.prompts->texts().mid(1),
                 QStringList({t(f, "IDS_11") + "\n\n" + t(f, "CHECK_READ_FAILED")}));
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
        // Mended: four boxes in a row (lost, the restore question, the port
        // that does not open, the entry kept). One says it all.
        const QStringList shown = f.prompts->texts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.value(1),
                 t(f, "DEVICE_LOST_PENDING", {"COM1", QString::number(out.pendingId)}));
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
        QCOMPARE(
            f.prompts->texts().mid(1),
            QStringList({t(f, "IDS_11") + "\n\n" + t(f, "DEVICE_LOST_AFTER_WRITE", {"COM1"})}));
        QVERIFY(out.written);
        QCOMPARE(f.islemler().size(), 1);
        QCOMPARE(f.pendingCount(), 0);
        QCOMPARE(f.card().Kontor, quint16(30));
        QVERIFY(!f.link.port.isConnected());
        QVERIFY(!view.running);
    }

    // Mended: a device lost while the restore writes is said as lost, once,
    // with the entry that waits to be settled; no offer to try again.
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
            QStringList({t(f, "KONTOR_EXISTS", {"100", "100"}),
                         t(f, "DEVICE_LOST_PENDING", {"COM1", QString::number(out.pendingId)})}));
        QCOMPARE(shown.value(2), t(f, "IDS_12"));
        QCOMPARE(f.card().Kontor, quint16(100));
        QCOMPARE(f.pendingCount(), 1);
        QVERIFY(f.islemler().isEmpty());
        QVERIFY(!f.link.port.isConnected());
        QVERIFY(!view.running);
    }

    // Mended: after a write that failed, the entry waited for the next start
    // while a second command wrote the card and was recorded; at the next
    // start the first entry was judged written by the credit alone and
    // recorded as well. Now nothing more is written to the card until its
    // entry is settled by the card on the loader, and the books (the rows)
    // equal the card's credit after every step.
    void failedWriteThenAnotherCommand_data() {
        QTest::addColumn<bool>("refund");
        QTest::addColumn<bool>("cardWritten");  // the failed write reached the card
        QTest::newRow("load, card not written") << false << false;
        QTest::newRow("load, card written") << false << true;
        QTest::newRow("refund, card not written") << true << false;
        QTest::newRow("refund, card written") << true << true;
    }
    void failedWriteThenAnotherCommand() {
        QFETCH(bool, refund);
        QFETCH(bool, cardWritten);
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001", 0, 1);
        f.putCard(0, 1);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        auto booksEqualCard = [&](const char* step) {
            qint64 books = 0;
            for (const auto& r : f.islemler()) books += r["KONTOR"].toInt() - r["RKONTOR"].toInt();
            QVERIFY2(
                books == f.card().Kontor,
                qPrintable(
                    QString("%1: books %2, card %3").arg(step).arg(books).arg(f.card().Kontor)));
        };
        auto command = [&] {
            return refund ? desk.Refund(a, DefaultValues(0)) : desk.Load(a, DefaultValues(100));
        };
        if (refund) QVERIFY(desk.Load(a, DefaultValues(120)).written);
        booksEqualCard("before");

        // The write fails: refused (the card keeps its credit), or written
        // with its answer lost. The clerk declines to restore.
        bool dropWriteReplies = cardWritten;
        if (cardWritten)
            f.link.port.responder = [&](const QByteArray& w) {
                auto replies = f.link.port.device.receive(w);
                if (dropWriteReplies && w.mid(1, 1) == "y") replies.clear();
                return replies;
            };
        else
            f.link.port.device.arm(LoaderDevice::Fault::RefuseWrite, 'y');
        f.prompts->onShow = [&](const ScriptedPrompts::Shown& shown) {
            if (shown.text.startsWith("Yüklemeden Öncesi"))
                f.prompts->answers.prepend(QMessageBox::No);
        };
        const TCardOutcome failed = command();
        dropWriteReplies = false;
        QVERIFY(!failed.written);
        QVERIFY(failed.pendingId > 0);
        QCOMPARE(f.prompts->texts().last(),
                 t(f, "PENDING_KEPT", {QString::number(failed.pendingId)}));
        QCOMPARE(f.card().Kontor, quint16(cardWritten ? (refund ? 0 : 100) : (refund ? 120 : 0)));

        // The same command again: stopped before any write, the entry
        // settled by the card just read, once.
        f.prompts->shown.clear();
        f.commands();
        const TCardOutcome second = command();
        QVERIFY(!second.written);
        QCOMPARE(f.commands(), kPrepareCommands);
        const QStringList said = f.prompts->texts();
        QCOMPARE(said.size(), 3);
        QVERIFY2(said[1].startsWith(t(f, "PENDING_BLOCKS").section("\n", 0, 0)),
                 qPrintable(said[1]));
        QVERIFY2(said[1].contains(QString("No %1,").arg(failed.pendingId)), qPrintable(said[1]));
        const int recorded = cardWritten ? (refund ? 2 : 1) : (refund ? 1 : 0);
        QCOMPARE(f.islemler().size(), recorded);
        const QString verdict =
            cardWritten
                ? t(f, "PENDING_RESULT_WRITTEN",
                    {QString::number(failed.pendingId), f.islemler().last()["ISLEM_ID"].toString()})
                : t(f, "PENDING_RESULT_NOT_WRITTEN", {QString::number(failed.pendingId)});
        QCOMPARE(said[2], verdict + "\n\n" + t(f, "PENDING_COMMAND_NOT_DONE"));
        QCOMPARE(f.pendingCount(), 0);
        booksEqualCard("settled");
        // The decision is kept: by the card.
        QSqlQuery q(f.dm->adoCon.database());
        QVERIFY(q.exec("SELECT KARAR, YOL FROM ISLEM_KARAR"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString(cardWritten ? "YAZILDI" : "YAZILMADI"));
        QCOMPARE(q.value(1).toString(), QString("KART"));
        q.finish();

        // Then the command goes through, and nothing is left for the next
        // start to record.
        QVERIFY(command().written);
        booksEqualCard("after");
        QVERIFY(f.dm->PendingIslemler().isEmpty());
    }

    // The clerk may decline to settle: nothing is written, the entry stays.
    void pendingEntryBlocksUntilSettled() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001", 0, 1);
        f.putCard(0, 1);
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        f.link.port.device.arm(LoaderDevice::Fault::RefuseWrite, 'y');
        f.prompts->answers = {QMessageBox::Yes, QMessageBox::No};  // confirm; no restore
        const qint64 id = desk.Load(a, DefaultValues(100)).pendingId;
        QVERIFY(id > 0);
        const QByteArray image = f.link.port.device.card().image;
        // A load for another subscriber onto this card, and a refund of the
        // meter: both meet the entry first.
        const TAbone other = f.addAbone("Veli", "00000002", 0, 1);
        for (int i = 0; i < 2; ++i) {
            f.prompts->shown.clear();
            f.prompts->answers = {QMessageBox::Yes, QMessageBox::No};
            const TCardOutcome out =
                i == 0 ? desk.Load(other, DefaultValues(50)) : desk.Refund(a, DefaultValues(0));
            QVERIFY(!out.written);
            QCOMPARE(f.prompts->texts().size(), 2);
            QVERIFY(f.prompts->texts()[1].contains(QString("No %1,").arg(id)));
            QCOMPARE(f.link.port.device.card().image, image);
            QCOMPARE(f.pendingCount(), 1);
            QVERIFY(f.islemler().isEmpty());
        }
        // Reading the card in the form offers the settlement too.
        f.prompts->shown.clear();
        f.prompts->answers = {QMessageBox::Yes};
        QVERIFY(desk.ReadCardIntoSearch());
        QCOMPARE(f.pendingCount(), 0);
        QCOMPARE(view.readKontor, 0);
        // The read goes on: it is no write that was stopped.
        QCOMPARE(f.prompts->texts().last(),
                 t(f, "PENDING_RESULT_NOT_WRITTEN", {QString::number(id)}));
    }

    // Mended: the restore wrote the former credit onto whatever card lay on
    // the loader. It writes only onto the card whose write failed.
    void restoreOnlyOntoTheSameCard() {
        DeskFixture f;
        const TAbone a = f.addAbone("Ali", "00000001", 0, 1);
        f.putCard(100, 1);
        f.link.port.device.arm(LoaderDevice::Fault::RefuseWrite, 'y');
        // At the restore question the clerk lays another card on the loader.
        f.prompts->onShow = [&](const ScriptedPrompts::Shown& shown) {
            if (shown.text.startsWith("Yüklemeden Öncesi")) f.putCard(7, 1, 0.5, "0A0B0C0D0E");
        };
        RecordingView view;
        TCardDesk desk(*f.dm, f.texts, view);
        const TCardOutcome out = desk.Load(a, DefaultValues(50));
        QVERIFY(!out.restored);
        QCOMPARE(f.card().Kontor, quint16(7));  // the other card keeps its credit
        const QStringList said = f.prompts->texts();
        QVERIFY(said.contains(t(f, "RESTORE_OTHER_CARD", {"0A0B0C0D0E", "04A1B2C3D4"})));
        QCOMPARE(said.last(), t(f, "PENDING_KEPT", {QString::number(out.pendingId)}));
        QCOMPARE(f.pendingCount(), 1);
        // The right card back on the loader: the entry is settled by it.
        f.putCard(100, 1);
        f.prompts->onShow = {};
        f.prompts->shown.clear();
        QVERIFY(!desk.Load(a, DefaultValues(50)).written);
        QCOMPARE(f.pendingCount(), 0);
        QVERIFY(f.islemler().isEmpty());
    }

    // What the card on the loader tells of a pending write.
    void judgePending_data() {
        QTest::addColumn<bool>("identified");  // the entry keeps what identifies its write
        QTest::addColumn<int>("kontor");
        QTest::addColumn<int>("meter");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("writtenSince");
        QTest::addColumn<int>("verdict");
        const QDateTime before(QDate(2024, 1, 2), QTime(3, 4));
        const QDateTime write(QDate(2024, 3, 5), QTime(9, 7));
        const QDateTime restore(QDate(2024, 3, 5), QTime(9, 8));
        const QDateTime later(QDate(2024, 3, 5), QTime(9, 30));
        const QString card = "04A1B2C3D4";
        using V = TPendingVerdict;
        QTest::newRow("written") << true << 140 << 1 << "XXXXX" << write << card << false
                                 << int(V::Written);
        QTest::newRow("untouched")
            << true << 40 << 7 << "A1234" << before << card << false << int(V::NotWritten);
        QTest::newRow("restored") << true << 40 << 1 << "XXXXX" << restore << card << false
                                  << int(V::NotWritten);
        // The case: another write gave the card the same credit later.
        QTest::newRow("credit of after, stamped later")
            << true << 140 << 1 << "XXXXX" << later << card << false << int(V::Unknown);
        QTest::newRow("credit of after, other invoice")
            << true << 140 << 1 << "ZZZZZ" << write << card << false << int(V::Unknown);
        QTest::newRow("credit of before, stamped later")
            << true << 40 << 7 << "A1234" << later << card << false << int(V::Unknown);
        QTest::newRow("neither credit")
            << true << 90 << 1 << "XXXXX" << write << card << false << int(V::Unknown);
        QTest::newRow("another card")
            << true << 140 << 1 << "XXXXX" << write << "0A0B0C0D0E" << false << int(V::OtherCard);
        QTest::newRow("written, but recorded on since")
            << true << 140 << 1 << "XXXXX" << write << card << true << int(V::Unknown);
        QTest::newRow("older entry: credit of after")
            << false << 140 << 1 << "XXXXX" << later << card << false << int(V::Written);
        QTest::newRow("older entry: credit of before")
            << false << 40 << 7 << "A1234" << before << card << false << int(V::NotWritten);
        QTest::newRow("older entry: recorded on since")
            << false << 140 << 1 << "XXXXX" << later << card << true << int(V::Unknown);
    }
    void judgePending() {
        QFETCH(bool, identified);
        QFETCH(int, kontor);
        QFETCH(int, meter);
        QFETCH(QString, invoice);
        QFETCH(QDateTime, stamp);
        QFETCH(QString, serial);
        QFETCH(bool, writtenSince);
        QFETCH(int, verdict);
        TPendingIslem p;
        p.created = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 12));
        p.creditBefore = 40;
        p.creditAfter = 140;
        p.row.SAYAC_NO = "1";
        p.row.FATURA_NO = "XXXXX";
        p.row.KART_SERINO = "04A1B2C3D4";
        if (identified) {
            p.writeStamp = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
            p.cardStampBefore = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
            p.cardMeterBefore = 7;
            p.cardInvoiceBefore = "A1234";
            p.restoreStamp = QDateTime(QDate(2024, 3, 5), QTime(9, 8));
        }
        TRFIDPARAM c;
        c.Kontor = quint16(kontor);
        c.SeriNo = quint32(meter);
        c.FaturaNo = invoice + QChar(0);
        c.TarihSaat = stamp;
        TCardSerial s;
        QVERIFY(DecodeCardSerial(serial, s));
        QCOMPARE(int(JudgePending(p, c, s, writtenSince)), verdict);
    }

    // A refund of a card without credit writes the same credit it found:
    // only the stamp tells; within the same minute the card is the same
    // either way, and nothing is recorded.
    void judgeRefundAtZero() {
        TPendingIslem p;
        p.kind = TPendingIslem::Kind::Refund;
        p.creditBefore = p.creditAfter = 0;
        p.row.SAYAC_NO = "1";
        p.row.FATURA_NO = p.cardInvoiceBefore = "A1234";
        p.row.KART_SERINO = "04A1B2C3D4";
        p.cardMeterBefore = 1;
        p.cardStampBefore = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
        TRFIDPARAM c;
        c.SeriNo = 1;
        c.FaturaNo = "A1234";
        TCardSerial s;
        QVERIFY(DecodeCardSerial("04A1B2C3D4", s));
        p.writeStamp = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
        c.TarihSaat = p.writeStamp;
        QCOMPARE(JudgePending(p, c, s), TPendingVerdict::Written);
        c.TarihSaat = p.cardStampBefore;
        QCOMPARE(JudgePending(p, c, s), TPendingVerdict::NotWritten);
        p.writeStamp = p.cardStampBefore;  // written in the minute of the last write
        QCOMPARE(JudgePending(p, c, s), TPendingVerdict::NotWritten);
        // A load of credit in that minute still tells by its credit.
        p.kind = TPendingIslem::Kind::Load;
        p.creditAfter = 40;
        c.Kontor = 40;
        QCOMPARE(JudgePending(p, c, s), TPendingVerdict::Written);
        c.Kontor = 0;
        QCOMPARE(JudgePending(p, c, s), TPendingVerdict::NotWritten);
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
        QVERIFY_THROWS_EXCEPTION(DatabaseError, settler.Record(pending[0], "checked twice"));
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
