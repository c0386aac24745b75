// The card image both ways and the five device commands.
#include <QRandomGenerator>
#include <QtTest>

#include "cardimage.h"
#include "device.h"
#include "fakeport.h"
#include "fuzz.h"
#include "link.h"
#include "localclock.h"

// Registers the card type so QTest data columns can carry it.
Q_DECLARE_METATYPE(TRFIDPARAM)

namespace {
// At kWhen, these values encode to kExampleImage. Kontor 250 is 00FA, and the prices are in
// hundredths (0.25 is 0019). Tariff 1, single, is 01, and the alarm 10 is 0A.
TRFIDPARAM exampleCard() {
    TRFIDPARAM c;
    c.Kontor = 250;
    c.SeriNo = 12345678;
    c.FaturaNo = "A1234";
    c.T1 = 0.25;
    c.T2 = 0.30;
    c.T3 = 0.20;
    c.T4 = 0.15;
    c.T0 = 0.22;
    c.CokluTarifeAktif = false;
    c.TekTarife = 1;
    c.DusukAlarm = 10;
    c.TahsilatYeri = "0001";
    return c;
}
// The 41 seconds are not stored: the image ends in 0907, and decoding gives 09:07.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(9, 7, 41));
// The NUL at position 18, after the five invoice characters, is appended as a QChar. Inside the
// literal, it would end the C string.
const QString kExampleImage =
    QString("00FA12345678A1234") + QChar(0) + "0019001E0014000F0016010A00012403050907";

// Replaces `width` characters of the example image at 1-based `pos`.
QString patched(int pos, const QString& with) {
    // Replaces with.size() characters starting at 1-based `pos`.
    QString s = kExampleImage;
    s.replace(pos - 1, with.size(), with);
    return s;
}
}  // namespace

class DeviceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLink> link;
    FakePort* port = nullptr;

    void script(QHash<QByteArray, QByteArray> replies) {
        // The framing byte on each side of the frame is cut off. A write command, "y(" followed by
        // the image, is keyed as just "y". Commands without a scripted reply get no reply at all.
        // Replies are framed the same way the commands are.
        port->responder = [replies](const QByteArray& frame) -> QList<LoaderDevice::Reply> {
            const QByteArray cmd = frame.mid(1, frame.size() - 2);
            const QByteArray key = cmd.startsWith("y(") ? QByteArray("y") : cmd;
            if (!replies.contains(key)) return {};
            return {{3, "\x01" + replies.value(key) + "\x02"}};
        };
    }
    QList<QByteArray> commandsSent() const {
        QList<QByteArray> out;
        // The byte after the opening framing byte, which is the command letter.
        for (const auto& f : port->written) out << f.mid(1, 1);
        return out;
    }

  private slots:
    void init() {
        link = std::make_unique<FakeLink>();
        port = &link->port;
        // A fixed clock makes the date that is written into images predictable.
        SetLocalClock([] { return kWhen; });
    }
    void cleanup() {
        // The clock is reset before the link is destroyed.
        SetLocalClock({});
        link.reset();
    }

    void encode_data() {
        QTest::addColumn<TRFIDPARAM>("card");
        QTest::addColumn<QString>("image");
        TRFIDPARAM c = exampleCard();
        QTest::newRow("example") << c << kExampleImage;
        // The comma operator first resets the card, then changes one field.
        c = exampleCard(), c.Kontor = 65535;
        QTest::newRow("kontor max") << c << patched(1, "FFFF");
        c = exampleCard(), c.SeriNo = 123456789;
        // Only the last eight digits of the serial are kept.
        QTest::newRow("serial mod 1e8") << c << patched(5, "23456789");
        c = exampleCard(), c.SeriNo = 1234;
        QTest::newRow("serial padded") << c << patched(5, "00001234");
        c = exampleCard(), c.FaturaNo = "ABCDEF";
        QTest::newRow("invoice cut to 5") << c << patched(13, "ABCDE");
        c = exampleCard(), c.FaturaNo = "ABC";
        QTest::newRow("invoice padded") << c << patched(13, "ABC  ");
        c = exampleCard(), c.FaturaNo = "";
        QTest::newRow("invoice empty") << c << patched(13, "     ");
        const struct {
            double price;
            const char* hex;
        } prices[] = {{655.35, "FFFF"}, {655.36, "0000"}, {0.125, "000C"},
                      {0.375, "0026"},  {0.29, "001D"},   {0.0, "0000"}};
        for (const auto& p : prices) {
            c = exampleCard(), c.T1 = p.price;
            QTest::newRow(qPrintable(QString("T1 %1").arg(p.price))) << c << patched(19, p.hex);
        }
        c = exampleCard(), c.T0 = 1.0;
        QTest::newRow("T0 last of the prices") << c << patched(35, "0064");
        c = exampleCard(), c.CokluTarifeAktif = true, c.TekTarife = 3;
        // The multi-tariff flag adds 0x80 to the tariff, so tariff 3 becomes 83. A tariff of 200
        // without the flag is masked to 200 & 0x7F = 72, which is 48.
        QTest::newRow("multi tariff 3") << c << patched(39, "83");
        c = exampleCard(), c.TekTarife = 200;
        QTest::newRow("tariff 200 masked") << c << patched(39, "48");
        c = exampleCard(), c.TahsilatYeri = "ABCDEFG";
        QTest::newRow("place cut to 4") << c << patched(43, "ABCD");
        c = exampleCard(), c.TarihSaat = QDateTime(QDate(2030, 1, 1), QTime(1, 1));
        // The card's own TarihSaat is ignored. The date comes from the time that is passed in.
        QTest::newRow("own date ignored") << c << kExampleImage;
    }
    void encode() {
        QFETCH(TRFIDPARAM, card);
        QFETCH(QString, image);
        const QString got = EncodeCardImage(card, kWhen);
        QCOMPARE(got.size(), 56);
        QCOMPARE(got, image);
    }

    // A clock outside 2000-2099 still gives a 56-character image.
    void yearKeepsTwoDigits_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("digits");
        QTest::newRow("2000") << 2000 << "00";
        QTest::newRow("2099") << 2099 << "99";
        QTest::newRow("2100") << 2100 << "00";
        QTest::newRow("1999") << 1999 << "99";
    }
    void yearKeepsTwoDigits() {
        QFETCH(int, year);
        QFETCH(QString, digits);
        const QString image =
            EncodeCardImage(exampleCard(), QDateTime(QDate(year, 3, 5), QTime(9, 7)));
        QCOMPARE(image.size(), 56);
        // 0-based 46 is positions 47–48, the year. It is the year mod 100: 2100 gives 00 and 1999
        // gives 99.
        QCOMPARE(image.mid(46, 2), digits);
    }

    void decode_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<TRFIDPARAM>("card");
        TRFIDPARAM c = exampleCard();
        // Decoding keeps the NUL, so the invoice has six characters.
        c.FaturaNo = QString("A1234") + QChar(0);
        c.T1 = 0.25, c.T2 = 0.30, c.T3 = 0.20, c.T4 = 0.15, c.T0 = 0.22;
        c.TarihSaat = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
        QTest::newRow("example") << kExampleImage << c;
        TRFIDPARAM t = c;
        t.CokluTarifeAktif = true, t.TekTarife = 127;
        QTest::newRow("tariff FF") << patched(39, "FF") << t;
        t = c, t.Kontor = 0xABCD;
        QTest::newRow("lower-case hex") << patched(1, "abcd") << t;
        t = c, t.Kontor = 0;
        // A field that is not hex decodes as 0. The rest still decodes, and DecodeCardImage still
        // returns true.
        QTest::newRow("kontor not a number") << patched(1, "00G1") << t;
        t = c, t.SeriNo = 0;
        QTest::newRow("serial not a number") << patched(5, "1234567x") << t;
        t = c, t.TarihSaat = QDateTime();
        // An impossible date gives a null QDateTime. An impossible hour keeps the date at
        // midnight. A year that is not a number is expected to come out as 2001.
        QTest::newRow("30 February") << patched(47, "240230") << t;
        t = c, t.TarihSaat = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("hour 25") << patched(53, "25") << t;
        t = c, t.TarihSaat = QDateTime(QDate(2001, 3, 5), QTime(9, 7));
        QTest::newRow("year not a number") << patched(47, "xx") << t;
        t = c, t.TahsilatYeri = QString::fromUtf8("İŞ  ");
        QTest::newRow("Turkish place code") << patched(43, QString::fromUtf8("İŞ  ")) << t;
    }
    void decode() {
        QFETCH(QString, image);
        QFETCH(TRFIDPARAM, card);
        TRFIDPARAM got;
        QVERIFY(DecodeCardImage(image, got));
        // Field by field first, so a failure names the field. operator== then covers the rest.
        QCOMPARE(got.Kontor, card.Kontor);
        QCOMPARE(got.SeriNo, card.SeriNo);
        QCOMPARE(got.FaturaNo, card.FaturaNo);
        QCOMPARE(got.T1, card.T1);
        QCOMPARE(got.T0, card.T0);
        QCOMPARE(got.CokluTarifeAktif, card.CokluTarifeAktif);
        QCOMPARE(got.TekTarife, card.TekTarife);
        QCOMPARE(got.DusukAlarm, card.DusukAlarm);
        QCOMPARE(got.TahsilatYeri, card.TahsilatYeri);
        QCOMPARE(got.TarihSaat, card.TarihSaat);
        QVERIFY(got == card);
    }

    void simpleCommands_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");  // empty: no reply at all
        QTest::addColumn<int>("result");
        // Ping returns 1 only for "P". Check returns 1 for "1" and 2 for "0". Anything else, or
        // silence, gives 0.
        QTest::newRow("ping P") << QByteArray("p") << QByteArray("P") << 1;
        QTest::newRow("ping p") << QByteArray("p") << QByteArray("p") << 0;
        QTest::newRow("ping silent") << QByteArray("p") << QByteArray() << 0;
        QTest::newRow("check 1") << QByteArray("k") << QByteArray("1") << 1;
        QTest::newRow("check 0") << QByteArray("k") << QByteArray("0") << 2;
        QTest::newRow("check 2") << QByteArray("k") << QByteArray("2") << 0;
        QTest::newRow("check silent") << QByteArray("k") << QByteArray() << 0;
    }
    void simpleCommands() {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        if (!reply.isEmpty())
            script({{command, reply}});
        else
            script({});
        const int got = command == "p" ? int(PingDevice()) : CheckCard();
        QCOMPARE(got, result);
        QCOMPARE(port->written.first(), "\x01" + command + "\x02");
    }

    void readCardSerial_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint64>("value");
        // Ten hex characters give five bytes, read big-endian into Value: "0A1B2C3D4E" gives
        // 0x0A1B2C3D4E. A pair that is not hex gives byte 00 and a Value of 0, yet ok is still
        // true. A wrong length returns false and leaves the preset bytes 1–5 and the value 77
        // untouched.
        QTest::newRow("valid") << QByteArray("0A1B2C3D4E") << true
                               << QByteArray::fromHex("0A1B2C3D4E") << Q_UINT64_C(0x0A1B2C3D4E);
        QTest::newRow("max") << QByteArray("ffffffffff") << true
                             << QByteArray::fromHex("FFFFFFFFFF") << Q_UINT64_C(0xFFFFFFFFFF);
        QTest::newRow("bad pair") << QByteArray("ZZ1B2C3D4E") << true
                                  << QByteArray::fromHex("001B2C3D4E") << quint64(0);
        QTest::newRow("9 chars") << QByteArray("0A1B2C3D4") << false
                                 << QByteArray::fromHex("0102030405") << quint64(77);
        QTest::newRow("11 chars") << QByteArray("0A1B2C3D4E5") << false
                                  << QByteArray::fromHex("0102030405") << quint64(77);
    }
    void readCardSerial() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        QFETCH(quint64, value);
        script({{"s", reply}});
        TCardSerial serial;
        serial.Bytes = {1, 2, 3, 4, 5};
        serial.Value = 77;
        QCOMPARE(ReadCardSerial(serial), ok);
        for (int i = 0; i < 5; ++i) QCOMPARE(serial.Bytes[i], quint8(bytes[i]));
        QCOMPARE(serial.Value, value);
        QCOMPARE(port->written.size(), 1);  // a wrong length is not retried
        // Skipped for value 0, where the bytes no longer match the reply.
        if (ok && value) QCOMPARE(serial.toHex(), QString(reply).toUpper());
    }

    void readCardWrongLength_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("55") << 55;
        QTest::newRow("57") << 57;
    }
    void readCardWrongLength() {
        QFETCH(int, length);
        script({{"r", QByteArray(length, '1')}});
        TRFIDPARAM card = exampleCard();
        QVERIFY(!ReadCard(card));
        // A reply that is not 56 characters long resets the card to its default, rather than
        // leaving the earlier contents.
        QVERIFY(card == TRFIDPARAM{});
        QCOMPARE(port->written.size(), 1);
    }

    void writeCardVerified() {
        port->device.card().image = LoaderDevice::blankImage();
        TRFIDPARAM card = exampleCard();
        QVERIFY(WriteCard(card));
        QCOMPARE(commandsSent(), (QList<QByteArray>{"y", "r"}));
        // 1 + 2 + 56 + 1 + 1 = 61.
        QCOMPARE(port->written.first().size(), 61);  // SOH, y(, 56, ), STX
        // After writing, the card holds what the read-back decoded: the date to the minute, and
        // the invoice with its NUL.
        QCOMPARE(card.Kontor, quint16(250));
        QCOMPARE(card.TarihSaat, QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
        QCOMPARE(card.FaturaNo, QString("A1234") + QChar(0));
        QCOMPARE(QString::fromLatin1(port->device.card().image), kExampleImage);
    }

    void writeCardFailures_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QList<QByteArray>>("sent");
        // A refusal stops after "y". A read-back mismatch stops after "y" then "r". A silent
        // device gets "y" three times. In every case, the card is left unchanged.
        QTest::newRow("refused") << int(LoaderDevice::Fault::RefuseWrite) << QList<QByteArray>{"y"};
        QTest::newRow("read-back differs")
            << int(LoaderDevice::Fault::ReadBackDiffers) << QList<QByteArray>{"y", "r"};
        QTest::newRow("silent") << int(LoaderDevice::Fault::Silent)
                                << QList<QByteArray>{"y", "y", "y"};
    }
    void writeCardFailures() {
        QFETCH(int, fault);
        QFETCH(QList<QByteArray>, sent);
        port->device.fault = LoaderDevice::Fault(fault);
        TRFIDPARAM card = exampleCard();
        QVERIFY(!WriteCard(card));
        QVERIFY(card == exampleCard());
        QCOMPARE(commandsSent(), sent);
    }

    // Position 18 is not compared; everything else is, the minute included.
    void readBackComparison_data() {
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<bool>("ok");
        QTest::newRow("identical") << kExampleImage << true;
        // Position 18 is the NUL after the invoice.
        QTest::newRow("position 18") << patched(18, "X") << true;
        QTest::newRow("position 17") << patched(17, "X") << false;
        QTest::newRow("minute") << patched(56, "8") << false;
        QTest::newRow("credit") << patched(4, "B") << false;
    }
    void readBackComparison() {
        QFETCH(QString, readBack);
        QFETCH(bool, ok);
        // These scripted replies replace the fake device's own replies.
        script({{"y", "ok"}, {"r", readBack.toLatin1()}});
        TRFIDPARAM card = exampleCard();
        QCOMPARE(WriteCard(card), ok);
        // Kontor is taken from the read-back only when the comparison passes.
        QCOMPARE(card.Kontor, ok ? quint16(250) : exampleCard().Kontor);
        TRFIDPARAM direct;
        QCOMPARE(ReadCard(direct, kExampleImage), ok);
        // Against a given expected image, ReadCard reports the mismatch but keeps the decoded
        // fields.
        QVERIFY(direct.Kontor != 0);  // decoded fields stay in either case
    }

    void lateRepliesStillCount() {
        port->device.fault = LoaderDevice::Fault::Late;
        QVERIFY(PingDevice());
        QCOMPARE(CheckCard(), 1);
        TCardSerial serial;
        QVERIFY(ReadCardSerial(serial));
        QCOMPARE(serial.toHex(), QString("04A1B2C3D4"));
    }

    void garbledAndNoCard() {
        port->device.fault = LoaderDevice::Fault::Garbled;
        QVERIFY(!PingDevice());
        // A garbled ping is sent three times before it gives up.
        QCOMPARE(port->written.size(), 3);
        port->device.fault = LoaderDevice::Fault::NoCard;
        // Without a card, the check returns 2, the same as a "0" reply.
        QCOMPARE(CheckCard(), 2);
        TRFIDPARAM card;
        QVERIFY(!ReadCard(card));
    }

    // Any 56 characters decode without a crash; fields stay in their ranges.
    void fuzzDecoder() {
        // A fixed seed makes failures reproducible. fuzzRounds() scales the number of images.
        QRandomGenerator rng = fuzzGenerator(99);
        for (int i = 0; i < 100000 * fuzzRounds(); ++i) {
            QString image(56, Qt::Uninitialized);
            // One character in three is a hex digit, so the numeric fields sometimes parse. The
            // rest are any code points from 0 to 255.
            for (auto& ch : image)
                ch = rng.bounded(3) == 0 ? QChar(u"0123456789ABCDEFabcdef"[rng.bounded(22)])
                                         : QChar(char16_t(rng.bounded(0, 256)));
            TRFIDPARAM card;
            QVERIFY(DecodeCardImage(image, card));
            // These ranges follow from the image: serials below 10⁸, a 7-bit tariff, prices up to
            // 65,535 hundredths, two-digit years from 2000 on, and an invoice of five characters
            // plus the one at position 18.
            QVERIFY(card.SeriNo < 100000000u);
            QVERIFY(card.TekTarife < 128);
            QVERIFY(card.T1 >= 0 && card.T1 <= 655.35);
            QVERIFY(!card.TarihSaat.isValid() || card.TarihSaat.date().year() >= 2000);
            QCOMPARE(card.FaturaNo.size(), 6);
        }
    }
};

QTEST_GUILESS_MAIN(DeviceTest)
#include "tst_device.moc"
