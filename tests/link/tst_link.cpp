// The framed exchange on an in-memory port and a virtual clock.
#include <QRandomGenerator>
#include <QtTest>

#include "fakeport.h"
#include "fuzz.h"
#include "guards.h"
#include "link.h"

// Each test function gets a fresh link and virtual clock from init. The checks pin down four
// things: how ExtractFrame cuts a frame out of raw bytes, how long Transact waits and how often it
// retries, how the idle callback can end a wait, and the order of port events OpenPort makes.
class LinkTest : public QObject {
    Q_OBJECT

  private:
    // Made anew by init and destroyed by cleanup. withoutPort expects the clock to read 0 at its
    // start, which holds only because each test function gets its own FakeLink.
    std::unique_ptr<FakeLink> link;
    // Points into link and owns nothing; it is valid only while link lives.
    FakePort* port = nullptr;

    // A responder that answers every frame with the given raw bytes, in pieces.
    static FakePort::Responder answer(QList<QByteArray> pieces, int firstDelay = 5, int gap = 3) {
        // The lambda ignores the frame written and keeps its own copies of the arguments. Piece k
        // arrives at firstDelay + k * gap. With the defaults, three pieces come at 5, 8 and 11,
        // the times abortEndsWaitAndAttempts relies on.
        return [pieces, firstDelay, gap](const QByteArray&) {
            QList<LoaderDevice::Reply> out;
            int t = firstDelay;
            for (const auto& p : pieces) {
                out.append({t, p});
                t += gap;
            }
            return out;
        };
    }

  private slots:
    void init() {
        link = std::make_unique<FakeLink>();
        port = &link->port;
    }
    void cleanup() { link.reset(); }

    // The rows pin down the rule that fuzzFrameTest checks on random input. A frame needs at least
    // 3 bytes, an SOH, and its first STX later than one byte after the first SOH. The text then
    // runs from just after the first SOH to the end of the buffer, less its final byte.
    void frameTest_data() {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("isFrame");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("\x01P\x02") << true << QByteArray("P");
        QTest::newRow("noise before") << QByteArray("xy\x01P\x02") << true << QByteArray("P");
        // Only the first SOH opens the frame, so a second SOH stays in the text.
        QTest::newRow("SOH inside") << QByteArray(
                                           "\x01"
                                           "A\x01"
                                           "B\x02")
                                    << true
                                    << QByteArray(
                                           "A\x01"
                                           "B");
        QTest::newRow("STX inside") << QByteArray(
                                           "\x01"
                                           "A\x02"
                                           "B\x02")
                                    << true
                                    << QByteArray(
                                           "A\x02"
                                           "B");
        // The first STX directly follows the SOH, so this is no frame even though a later STX
        // exists.
        QTest::newRow("empty first frame") << QByteArray("\x01\x02P\x02") << false << QByteArray();
        // The last byte is dropped whatever it is. Here SOH is at 0 and the size is 5, so the text
        // is 5 - 0 - 2 = 3 bytes: "P\x02\r".
        QTest::newRow("trailing bytes")
            << QByteArray("\x01P\x02\r\n") << true << QByteArray("P\x02\r");
        QTest::newRow("too short") << QByteArray("\x01P") << false << QByteArray();
        QTest::newRow("STX before SOH") << QByteArray("\x02\x01P\x02") << false << QByteArray();
        QTest::newRow("no SOH") << QByteArray("abc\x02") << false << QByteArray();
        QTest::newRow("no STX") << QByteArray(
                                       "\x01"
                                       "abc")
                                << false << QByteArray();
        // The length is given because a literal read as a C string would stop at its NUL.
        QTest::newRow("NUL inside") << QByteArray(
                                           "\x01"
                                           "A\0B\x02",
                                           5)
                                    << true << QByteArray("A\0B", 3);
        QByteArray big(10000, 'Z');
        big[0] = 0x01;
        big[9999] = 0x02;
        // SOH at 0 and STX at 9999 leave 9998 bytes of text, from index 1.
        QTest::newRow("10000 bytes") << big << true << big.mid(1, 9998);
    }
    void frameTest() {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, isFrame);
        QFETCH(QByteArray, text);
        // Preset so that a call which reports a frame but never writes its output shows up as
        // "untouched" rather than as an empty match.
        QByteArray got = "untouched";
        QCOMPARE(ExtractFrame(buffer, &got), isFrame);
        if (isFrame) QCOMPARE(got, text);
    }

    // The reply travels through the port in pieces and is joined before the test.
    void replyInPiecesIsJoined() {
        // The literal is split because "\x0112" would be read as one hex escape running over the
        // digits.
        port->responder =
            answer({"\x01"
                    "12",
                    "34", "5\x02"});
        QString reply;
        QVERIFY(Transact("s", reply, 100, {}));
        QCOMPARE(reply, QString("12345"));
        QCOMPARE(port->written.size(), 1);
        // The command goes out once, wrapped in SOH and STX.
        QCOMPARE(port->written.first(), QByteArray("\x01s\x02"));
    }

    void repliesAreDecodedAsWindows1254() {
        // The three bytes above 0x7F must come back as the three Turkish letters of the expected
        // string, not as UTF-8 or Latin-1.
        port->responder = answer({QByteArray("\x01\xDD\xFE\xF0\x02")});
        QString reply;
        QVERIFY(Transact("r", reply, 50, {}));
        QCOMPARE(reply, QString::fromUtf8("İşğ"));
    }

    // Every exchange lasts its whole time-out, up to three attempts, then 50 ms.
    void timing_data() {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("attempts");
        QTest::newRow("answered ping") << true << 75 << 1;
        QTest::newRow("silent ping") << false << 75 << 3;
        QTest::newRow("answered write") << true << 6000 << 1;
        QTest::newRow("silent read") << false << 2000 << 3;
    }
    void timing() {
        QFETCH(bool, answers);
        QFETCH(int, timeout);
        QFETCH(int, attempts);
        // A silent device answers nothing, so each of the three attempts runs to its time-out.
        if (!answers) port->device.fault = LoaderDevice::Fault::Silent;
        QString reply;
        const qint64 start = link->clock.nowMs();
        QCOMPARE(Transact("p", reply, timeout, {}), answers);
        const qint64 elapsed = link->clock.nowMs() - start;
        QCOMPARE(port->written.size(), attempts);
        // Silent ping: three attempts of 75 ms plus the closing 50 ms give at least 275 ms and at
        // most 3 * 76 + 50 = 278 ms. An answered exchange also waits its whole time-out: the
        // answered write needs 6050 to 6051 ms, though the reply arrives at 5 ms.
        QVERIFY2(elapsed >= attempts * timeout + 50, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed <= attempts * (timeout + 1) + 50, qPrintable(QString::number(elapsed)));
        QCOMPARE(reply, answers ? QString("P") : QString());
    }

    // The port is waited on for the whole time left, once per arrival of bytes
    // and once more up to the deadline; the idle callback follows every wake.
    void oneWaitPerWake_data() {
        QTest::addColumn<QByteArrayList>("pieces");  // none: a silent device
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("waits");
        QTest::newRow("silent, three attempts") << QByteArrayList{} << 2000 << 3;
        // One arrival plus one wait up to the deadline gives 2 waits. Three pieces give 3 + 1 = 4.
        // A silent device gives one wait per attempt, so 3.
        QTest::newRow("frame in one piece") << QByteArrayList{"\x01" "123\x02"} << 75 << 2;
        QTest::newRow("frame in three pieces")
            << QByteArrayList{"\x01" "1", "2", "3\x02"} << 6000 << 4;
    }
    void oneWaitPerWake() {
        QFETCH(QByteArrayList, pieces);
        QFETCH(int, timeout);
        QFETCH(int, waits);
        port->responder = answer(pieces);
        int calls = 0;
        QString reply;
        // Transact succeeds exactly when some piece was answered. The callback counts must match
        // the port's waits one for one.
        QCOMPARE(Transact("s", reply, timeout, [&](bool&) { ++calls; }), !pieces.isEmpty());
        QCOMPARE(port->waits, waits);
        QCOMPARE(calls, waits);
    }

    // Bytes that make no frame wake the wait: the callback's abort ends it there.
    void abortEndsWaitAndAttempts() {
        // No piece makes a frame. They wake the wait at 5, 8 and 11 ms, the third callback sets
        // abort, and the clock shows 11 plus the closing 50 ms. Only one frame is written, so the
        // abort also stops further attempts.
        port->responder = answer({"x", "y", "z"}, 5, 3);
        int calls = 0;
        QString reply;
        const qint64 start = link->clock.nowMs();
        QVERIFY(!Transact("p", reply, 2000, [&](bool& abort) { abort = ++calls == 3; }));
        QCOMPARE(calls, 3);
        QCOMPARE(port->written.size(), 1);
        QCOMPARE(link->clock.nowMs() - start, qint64(11 + 50));
    }

    void abortKeepsWhatArrived() {
        // The whole frame arrives at 1 ms. Aborting on that wake keeps the reply and still reports
        // success, after 1 + 50 ms rather than 6050.
        port->responder = answer({"\x01"
                                  "ok\x02"},
                                 1);
        QString reply;
        const qint64 start = link->clock.nowMs();
        QVERIFY(Transact("y", reply, 6000, [&](bool& abort) { abort = true; }));
        QCOMPARE(reply, QString("ok"));
        QCOMPARE(link->clock.nowMs() - start, qint64(1 + 50));
    }

    void withoutPort() {
        // With no port, Transact empties the reply and fails at once without moving the clock, not
        // even by the closing 50 ms. ReadReply and OpenPort fail too.
        SetLinkPort(nullptr);
        QString reply = "old";
        QVERIFY(!Transact("p", reply, 75, {}));
        QVERIFY(reply.isEmpty());
        QCOMPARE(link->clock.nowMs(), qint64(0));
        QVERIFY(!ReadReply(reply, 75, {}));
        QVERIFY(!OpenPort(1));
        SendFrame("p");  // nothing to send to; must not crash
    }

    void portErrorReachesCaller() {
        // The first write fails. The failure must come out as a LinkError, unlike the plain false
        // of a missing port.
        port->failAfterWrites = 0;
        QString reply;
        QVERIFY_THROWS_EXCEPTION(LinkError, Transact("p", reply, 75, {}));
        // A port that is set but disconnected throws on sending, unlike the no-port case in
        // withoutPort.
        port->disconnectPort();
        QVERIFY_THROWS_EXCEPTION(LinkError, SendFrame("p"));
    }

    void openPort_data() {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("events");
        // The full sequence: close the open port, open the new one, then raise and drop RTS and
        // DTR.
        const QStringList pulse = {"close", "open COM3", "RTS 1", "DTR 1", "RTS 0", "DTR 0"};
        QTest::newRow("device reset") << true << int(SerialPort::LineResult::Ok) << true << pulse;
        // A port without modem lines still counts as opened and makes the same events.
        QTest::newRow("no modem lines")
            << true << int(SerialPort::LineResult::NoModemLines) << true << pulse;
        // When RTS cannot be set, the port is closed again and nothing more happens.
        QTest::newRow("line fails") << true << int(SerialPort::LineResult::Failed) << false
                                    << QStringList{"close", "open COM3", "RTS 1", "close"};
        // When the port will not open, no line is touched.
        QTest::newRow("port missing") << false << int(SerialPort::LineResult::Ok) << false
                                      << QStringList{"close", "open COM3"};
    }
    void openPort() {
        QFETCH(bool, opens);
        QFETCH(int, lines);
        QFETCH(bool, result);
        QFETCH(QStringList, events);
        // The port is open from init (as COM5 would be): OpenPort closes it first.
        struct Recorder : FakePort {
            using FakePort::FakePort;
            void disconnectPort() override {
                events << "close";
                FakePort::disconnectPort();
            }
        } rec(link->clock);
        rec.setPortName("COM5");
        rec.connectPort();
        // Drops the events of the setup above, so only those of OpenPort are compared.
        rec.events.clear();
        rec.opens = opens;
        rec.lines = SerialPort::LineResult(lines);
        SetLinkPort(&rec);
        // rec is destroyed when the function returns. The test's own port is set back even when a
        // QCOMPARE returns early.
        const ScopeExit restore([this] { SetLinkPort(port); });
        int idle = 0;
        SetIdleCallback([&](bool&) { ++idle; });
        const qint64 start = link->clock.nowMs();
        // The number 3 becomes the name COM3.
        QCOMPARE(OpenPort(3), result);
        QCOMPARE(rec.events, events);
        QCOMPARE(rec.isConnected(), result);
        if (result) {
            QCOMPARE(rec.portName(), QString("COM3"));
            // A successful open takes 110 ms on the virtual clock and calls the idle callback
            // twice.
            QCOMPARE(link->clock.nowMs() - start, qint64(110));
            QCOMPARE(idle, 2);
        }
    }

    void zeroPadNumber_data() {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("5/2") << quint64(5) << 2 << "05";
        // The width is a minimum: 123 needs three digits and is never cut to two.
        QTest::newRow("123/2 not cut") << quint64(123) << 2 << "123";
        QTest::newRow("1234/8") << quint64(1234) << 8 << "00001234";
        QTest::newRow("0/8") << quint64(0) << 8 << "00000000";
    }
    void zeroPadNumber() {
        QFETCH(quint64, value);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(ZeroPadNumber(value, width), text);
    }

    void fixedWidthText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // Text is padded with blanks or cut so that it is exactly 6 characters long.
        QTest::newRow("padded") << "ABC"
                                << "ABC   ";
        QTest::newRow("cut") << "ABCDEFGH"
                             << "ABCDEF";
        QTest::newRow("empty") << ""
                               << "      ";
    }
    void fixedWidthText() {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(FixedWidthText(text, 6), result);
    }

    // Random bytes, NULs and frame bytes included: the frame test keeps its rule.
    void fuzzFrameTest() {
        // A fixed seed makes every failing buffer reproducible; fuzzRounds scales the count.
        QRandomGenerator rng = fuzzGenerator(1234);
        for (int i = 0; i < 200000 * fuzzRounds(); ++i) {
            // One buffer in 100 may reach 12000 bytes; the others stay below 24 so that short edge
            // cases dominate.
            QByteArray buf(rng.bounded(0, i % 100 == 0 ? 12000 : 24), Qt::Uninitialized);
            for (auto& b : buf)
                b = char(rng.bounded(0, 6) == 0 ? rng.bounded(0, 3) : rng.bounded(256));
            QByteArray text;
            const bool frame = ExtractFrame(buf, &text);
            const qsizetype p = buf.indexOf('\x01'), q = buf.indexOf('\x02');
            // The rule serves as the oracle. For example, "a\x01bc\x02" has p = 1 and q = 4, so it
            // is a frame with 5 - 1 - 2 = 2 bytes of text ("bc"), while "\x01\x02" is too short.
            QCOMPARE(frame, buf.size() >= 3 && p >= 0 && q > p + 1);
            if (frame) QCOMPARE(text.size(), buf.size() - p - 2);
        }
    }
};

QTEST_GUILESS_MAIN(LinkTest)
#include "tst_link.moc"
