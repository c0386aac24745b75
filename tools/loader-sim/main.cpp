// orvexa-loader-sim: behaves as the card loader device on a pseudo-terminal
// linked as <program folder>/ports/comN. Control commands on standard input.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTime>
#include <QTimer>
#include <cerrno>
#include <cstdio>

#include "loaderdevice.h"
#include "pty.h"

namespace {

// Self-pipe for signals: the handler only writes one byte here, and the read end, watched by a
// notifier in main, turns SIGINT, SIGTERM or SIGHUP into an ordinary event-loop quit.
int signalPipe[2] = {-1, -1};

// Only write(2) is called because it is async-signal-safe; the pipe is non-blocking, so if it is
// already full the byte is dropped rather than stalling the handler, and the byte already waiting
// is enough to quit.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Each line is flushed at once, so a program driving the simulator through a pipe sees answers
// such as "ok fault ..." as soon as they are written, not when a buffer fills.
void say(const QString& line) {
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    fwrite(bytes.constData(), 1, bytes.size(), stdout);
    fflush(stdout);
}

// Printable ASCII passes through, a backslash is doubled so it cannot be mistaken for an escape,
// and any other byte becomes \xHH in lower-case hex; for example the bytes 0x01 'k' 0x02 come out
// as \x01k\x02.
QString escaped(const QByteArray& bytes) {
    QString out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c >= 0x20 && c < 0x7F)
            out += QChar(c);
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Number from the image, or `fallback` when the digits are not one.
int field(const QByteArray& image, int pos, int width, int base, int fallback) {
    bool ok = false;
    // `pos` counts from 1, hence pos - 1: field(image, 39, 2, 16, 0) parses the bytes at indexes
    // 38 and 39 as hex, and a blank or non-digit pair yields the fallback.
    const int v = image.mid(pos - 1, width).toInt(&ok, base);
    return ok ? v : fallback;
}

// The card's fields as the device lays them out in its 56-byte image.
QStringList describe(const QByteArray& image) {
    QStringList lines;
    // An image of the wrong size is reported by its length alone, so no field is read at offsets
    // that may not exist.
    if (image.size() != 56) return {QStringLiteral("image length %1").arg(image.size())};
    const QLocale c = QLocale::c();
    // Each price is four hex digits in hundredths: "04D2" is 1234 and prints as 12.34, always with
    // a dot because the C locale is used.
    auto price = [&](int pos) { return c.toString(field(image, pos, 4, 16, 0) / 100.0, 'f', 2); };
    // The high bit of this hex pair is a flag and the low seven bits a number: "8A" is 138,
    // printed as 1 and 10.
    const int tariff = field(image, 39, 2, 16, 0);
    // field takes 1-based positions but mid takes 0-based offsets, so image.mid(12, 6) starts at
    // the 13th byte and image.mid(42, 4) at the 43rd.
    lines << QStringLiteral("Kontor=%1").arg(field(image, 1, 4, 16, 0))
          << QStringLiteral("SeriNo=%1").arg(field(image, 5, 8, 10, 0))
          << QStringLiteral("FaturaNo=%1").arg(escaped(image.mid(12, 6)))
          << QStringLiteral("T1=%1").arg(price(19)) << QStringLiteral("T2=%1").arg(price(23))
          << QStringLiteral("T3=%1").arg(price(27)) << QStringLiteral("T4=%1").arg(price(31))
          << QStringLiteral("T0=%1").arg(price(35))
          << QStringLiteral("CokluTarifeAktif=%1").arg(tariff >= 128 ? 1 : 0)
          << QStringLiteral("TekTarife=%1").arg(tariff & 127)
          << QStringLiteral("DusukAlarm=%1").arg(field(image, 41, 2, 16, 0))
          << QStringLiteral("TahsilatYeri=%1").arg(escaped(image.mid(42, 4)));
    // Year, month and day are decimal pairs, the year counted from 2000; a pair that does not
    // parse falls back to 1, so a blank year reads as 2001, while an impossible date such as month
    // 13 leaves TarihSaat empty.
    const QDate date(2000 + field(image, 47, 2, 10, 1), field(image, 49, 2, 10, 1),
                     field(image, 51, 2, 10, 1));
    // An invalid time such as hour 25 is printed as 00:00, but only when the date itself is valid.
    const QTime time(field(image, 53, 2, 10, 0), field(image, 55, 2, 10, 0));
    QString when;
    if (date.isValid())
        when = date.toString(QStringLiteral("yyyy-MM-dd")) + ' ' +
               (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm"));
    lines << QStringLiteral("TarihSaat=%1").arg(when);
    return lines;
}

// "NAME": the fault of every exchange ("none" also drops an armed one);
// "NAME at STEP [N]": armed for the Nth exchange of that command from now;
// "NAME after N": armed for the exchange after the next N. Returns what was
// set, in the same words, or empty with `error` set.
QString ApplyFault(LoaderDevice& device, const QStringList& words, QString* error) {
    LoaderDevice::Fault f;
    if (!LoaderDevice::parseFault(words.value(0), &f)) {
        *error = QStringLiteral("unknown fault ") + words.value(0);
        return {};
    }
    // Counts below `min` are refused with the error set: "at" needs N of at least 1, while "after"
    // also accepts 0.
    auto count = [&](const QString& text, int min, int* n) {
        bool ok = false;
        *n = text.toInt(&ok);
        if (ok && *n >= min) return true;
        *error = QStringLiteral("bad count ") + text;
        return false;
    };
    // A bare name sets the standing fault of every exchange; only "none" also disarms, so any
    // other bare name leaves an armed one-shot fault in place.
    if (words.size() == 1) {
        device.fault = f;
        if (f == LoaderDevice::Fault::None) device.disarm();
        return LoaderDevice::faultName(f);
    }
    // The keyword is matched case-insensitively, so "AT" and "After" work as well.
    const QString how = words.value(1).toLower();
    if (how == QLatin1String("at") && (words.size() == 3 || words.size() == 4)) {
        char command = 0;
        if (!LoaderDevice::parseCommand(words[2], &command)) {
            *error = QStringLiteral("unknown step ") + words[2] +
                     QStringLiteral(" (p|ping, k|check, s|serial, r|read, y|write)");
            return {};
        }
        int nth = 1;
        if (words.size() == 4 && !count(words[3], 1, &nth)) return {};
        device.arm(f, command, nth);
        return device.armedText();
    }
    if (how == QLatin1String("after") && words.size() == 3) {
        int n = 0;
        if (!count(words[2], 0, &n)) return {};
        // The exchange after the next N is number N + 1 from now with any command: "after 0"
        // strikes the very next exchange, "after 2" the third.
        device.arm(f, 0, n + 1);
        return device.armedText();
    }
    *error = QStringLiteral("use: fault NAME [at STEP [N] | after N]");
    return {};
}

// "p=75,k=200,..." into the device's time-outs.
bool ApplyTimeouts(LoaderDevice& device, const QString& list, QString* error) {
    // Empty items from stray commas are skipped; items are applied one at a time, so those before
    // a bad one stay set when false is returned.
    for (const QString& item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = item.section(QLatin1Char('='), 0, 0).trimmed();
        bool ok = false;
        // section(..., 1) takes everything after the first '=', so "p=7=5" fails toInt and the
        // item is refused, as are zero and negative values.
        const int ms = item.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        char command = 0;
        if (!LoaderDevice::parseCommand(name, &command) || !ok || ms <= 0) {
            *error = QStringLiteral("bad time-out ") + item;
            return false;
        }
        device.setTimeout(command, ms);
    }
    return true;
}

// Joins the device model to the pseudo-terminal and to the control commands on standard input;
// every change to the card, from the line or from a command, is written to the state file at once.
class Simulator {
  public:
    Simulator(QString statePath, bool trace) : statePath_(std::move(statePath)), trace_(trace) {
        // With tracing on, each complete frame the device receives is printed as "recv" before it
        // is answered.
        device_.onFrame = [this](const QByteArray& frame) { traceLine("recv", frame); };
    }

    LoaderDevice& device() { return device_; }

    // A failure is reported on standard output like every other answer; callers decide whether it
    // is fatal, as main does on start-up.
    bool save() {
        QString error;
        if (device_.saveCard(statePath_, &error)) return true;
        say(QStringLiteral("orvexa-loader-sim: cannot save %1: %2").arg(statePath_, error));
        return false;
    }

    // The order matters: the pseudo-terminal must be open before its slave path can be linked, and
    // the old link is removed first because symlink fails on an existing path.
    bool start(const QString& dir, int port, QString* error) {
        if (!pty_.open(error)) return false;
        if (!QDir().mkpath(dir + QStringLiteral("/ports"))) {
            *error = QStringLiteral("cannot create %1/ports").arg(dir);
            return false;
        }
        link_ = dir + QStringLiteral("/ports/com%1").arg(port);
        // A link left by an earlier run that did not end cleanly is replaced.
        ::unlink(QFile::encodeName(link_).constData());
        if (::symlink(QFile::encodeName(pty_.slavePath()).constData(),
                      QFile::encodeName(link_).constData()) != 0) {
            *error = QStringLiteral("cannot link %1: %2")
                         .arg(link_, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        // The master is non-blocking, so each activation lets readLine drain everything waiting
        // without blocking the event loop.
        lineNotifier_ = new QSocketNotifier(pty_.master(), QSocketNotifier::Read);
        QObject::connect(lineNotifier_, &QSocketNotifier::activated, [this] { readLine(); });
        say(QStringLiteral("orvexa-loader-sim: COM%1 -> %2").arg(port).arg(pty_.slavePath()));
        return true;
    }

    // Removes the port link, unless another simulator has taken it over.
    void stop() {
        // The notifier is deleted before the pseudo-terminal closes, so it never watches a closed
        // descriptor; stop is also called after a failed start, when link_ may be empty and the
        // descriptors already -1.
        delete lineNotifier_;
        lineNotifier_ = nullptr;
        // The link is removed only while it still points at this run's slave, so a second
        // simulator that took over the same comN keeps its link.
        if (!link_.isEmpty() && QFileInfo(link_).symLinkTarget() == pty_.slavePath())
            ::unlink(QFile::encodeName(link_).constData());
        pty_.close();
    }

    void watchInput() {
        const int flags = fcntl(STDIN_FILENO, F_GETFL);
        if (flags < 0) return;  // no standard input at all
        // Non-blocking input lets readInput read until EAGAIN instead of hanging in read when no
        // more text is waiting.
        fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
        inputNotifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(inputNotifier_, &QSocketNotifier::activated, [this] { readInput(); });
    }

  private:
    // Timestamps carry milliseconds, so the delay of a late reply can be checked against the
    // command's time-out.
    void traceLine(const char* dir, const QByteArray& bytes) {
        if (!trace_) return;
        say(QStringLiteral("%1 %2 %3")
                .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                     QLatin1String(dir), escaped(bytes)));
    }

    void readLine() {
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // A zero-byte read is not a hang-up here, since the slave stays open; either way the
            // loop stops and waits for the next activation.
            if (n <= 0) break;  // EAGAIN: all read
            // A copy of the card is taken before the bytes are handled, so any change made by
            // receive, such as an accepted write, is saved before the replies go out.
            const LoaderDevice::Card before = device_.card();
            const auto replies = device_.receive(QByteArray(buf, n));
            // Death is checked before any reply is sent: the process ends here, so no reply from
            // this chunk leaves, even one for a frame completed before the fatal frame.
            if (device_.died()) die();
            const LoaderDevice::Card& after = device_.card();
            if (before.image != after.image || before.present != after.present ||
                before.serial != after.serial)
                save();
            for (const auto& reply : replies) {
                if (reply.delayMs <= 0)
                    send(reply.bytes);
                else
                    QTimer::singleShot(reply.delayMs, [this, bytes = reply.bytes] { send(bytes); });
            }
        }
    }

    // The device dies in the middle of the exchange: the process ends at once,
    // as if killed, leaving its port link behind and its pseudo-terminal closed.
    [[noreturn]] void die() {
        // Traced first because say flushes before the process ends; SIGKILL skips stop and every
        // destructor, so the link is left behind, and _exit is reached only if the kill fails.
        traceLine("died", QByteArray());
        ::kill(::getpid(), SIGKILL);
        ::_exit(137);
    }

    void send(const QByteArray& bytes) {
        // After stop the master is -1, so a delayed reply whose timer fires then is dropped
        // without a trace.
        if (pty_.master() < 0) return;
        traceLine("send", bytes);
        // A reply the line would not take is traced as "lost" and not retried.
        if (!pty_.write(bytes)) traceLine("lost", bytes);
    }

    void readInput() {
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            if (n <= 0) {
                // End of input (or /dev/null): keep serving the line.
                inputNotifier_->setEnabled(false);
                // deleteLater is needed because this runs inside the notifier's own activated
                // signal; deleting it at once would destroy the sender mid-emission.
                inputNotifier_->deleteLater();
                inputNotifier_ = nullptr;
                break;
            }
            input_.append(buf, n);
        }
        qsizetype nl;
        // Only complete lines are handled; a trailing partial line waits in input_ until its
        // newline arrives, and lines that trim to nothing are ignored.
        while ((nl = input_.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(input_.left(nl)).trimmed();
            input_.remove(0, nl + 1);
            if (!line.isEmpty()) command(line);
        }
    }

    void command(const QString& line) {
        // Splitting with empty parts skipped makes extra spaces harmless; the verb is matched in
        // any case, but arguments such as "present" must be lower-case.
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString verb = words.value(0).toLower();
        const QString arg = words.value(1);
        LoaderDevice::Card& card = device_.card();
        if (verb == QLatin1String("fault") && words.size() >= 2) {
            QString error;
            const QString done = ApplyFault(device_, words.mid(1), &error);
            say(done.isEmpty() ? QStringLiteral("error: ") + error
                               : QStringLiteral("ok fault ") + done);
        } else if (verb == QLatin1String("card") && words.size() == 2 &&
                   (arg == QLatin1String("present") || arg == QLatin1String("absent"))) {
            // Saved at once, so the state file matches what the next run and the host will see.
            card.present = arg == QLatin1String("present");
            save();
            say(QStringLiteral("ok card ") + arg);
        } else if (verb == QLatin1String("serial") && words.size() == 2) {
            if (!LoaderDevice::isSerial(arg.toLatin1()))
                return say(QStringLiteral("error: serial needs 10 hexadecimal digits"));
            // Stored upper-case: "0a1b2c3d4e" becomes "0A1B2C3D4E", and the answer echoes the
            // stored form.
            card.serial = arg.toLatin1().toUpper();
            save();
            say(QStringLiteral("ok serial ") + QString::fromLatin1(card.serial));
        } else if (verb == QLatin1String("show") && words.size() == 1) {
            say(QStringLiteral("present=%1").arg(card.present ? 1 : 0));
            say(QStringLiteral("serial=") + QString::fromLatin1(card.serial));
            say(QStringLiteral("fault=") + LoaderDevice::faultName(device_.fault));
            say(QStringLiteral("armed=") + device_.armedText());
            say(QStringLiteral("image=") + escaped(card.image));
            for (const QString& l : describe(card.image)) say(l);
            say(QStringLiteral("ok show"));
        } else if (verb == QLatin1String("quit") && words.size() == 1) {
            say(QStringLiteral("ok quit"));
            // Quitting ends app.exec in main, which then calls stop, so the port link is removed.
            QCoreApplication::quit();
        } else {
            say(QStringLiteral("error: unknown command: ") + line +
                QStringLiteral(" (fault NAME [at STEP [N] | after N], card present|absent, "
                               "serial HEX10, show, quit)"));
        }
    }

    LoaderDevice device_;
    PseudoTerminal pty_;
    QString statePath_;
    QString link_;
    bool trace_;
    QSocketNotifier* lineNotifier_ = nullptr;
    QSocketNotifier* inputNotifier_ = nullptr;
    QByteArray input_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvexa-loader-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Card loader device simulator on a pseudo-terminal linked as DIR/ports/comN.\n"
        "Commands on standard input:\n"
        "  fault NAME               the fault of every exchange (none: no fault at all)\n"
        "  fault NAME at STEP [N]   the fault for one exchange: the Nth (default 1) of that\n"
        "                           step from now; STEP is p|ping, k|check, s|serial, r|read,\n"
        "                           y|write. The exchange is its frame and the host's repeats\n"
        "                           of a frame left without a valid reply (3 frames at most)\n"
        "  fault NAME after N       the fault for the exchange after the next N, any step\n"
        "  card present|absent, serial HEX10, show, quit\n"
        "Faults: none, nocard, silent, garbled, wronglength, refusewrite, readbackdiffers\n"
        "(a write kept otherwise, a read answered otherwise in its last character), late\n"
        "(replies after 60% of the time-out), die (the simulator ends at once on the frame)."));
    parser.addHelpOption();
    const QCommandLineOption dirOpt(QStringLiteral("dir"),
                                    QStringLiteral("Program folder (default: this program's)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("Port number (default 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption stateOpt(
        QStringLiteral("state"), QStringLiteral("Card state file (default DIR/loader-sim.card)."),
        QStringLiteral("FILE"));
    const QCommandLineOption faultOpt(
        QStringLiteral("fault"),
        QStringLiteral("Fault at start, in the words of the fault command: NAME, "
                       "\"NAME at STEP [N]\" or \"NAME after N\"."),
        QStringLiteral("FAULT"));
    const QCommandLineOption timeoutsOpt(
        QStringLiteral("timeouts"),
        QStringLiteral("The host's time-outs in ms, by which late replies are timed "
                       "(default p=75,k=200,s=100,r=2000,y=6000)."),
        QStringLiteral("LIST"));
    const QCommandLineOption traceOpt(QStringLiteral("trace"),
                                      QStringLiteral("Print every frame received and sent."));
    const QCommandLineOption presentOpt(QStringLiteral("card-present"),
                                        QStringLiteral("Card on the device: yes or no."),
                                        QStringLiteral("yes|no"));
    const QCommandLineOption serialOpt(QStringLiteral("serial"),
                                       QStringLiteral("Card serial number, 10 hexadecimal digits."),
                                       QStringLiteral("HEX10"));
    parser.addOptions(
        {dirOpt, portOpt, stateOpt, faultOpt, timeoutsOpt, traceOpt, presentOpt, serialOpt});
    parser.process(app);

    // Every usage error goes to standard error and ends the program with status 2.
    auto usage = [](const QString& text) {
        fprintf(stderr, "orvexa-loader-sim: %s\n", qPrintable(text));
        return 2;
    };
    const QString dir =
        QDir(parser.isSet(dirOpt) ? parser.value(dirOpt) : QCoreApplication::applicationDirPath())
            .absolutePath();
    bool ok = false;
    const int port = parser.value(portOpt).toInt(&ok);
    // A port outside 1 to 255, or one that is not a number such as "abc", stops start-up before
    // anything is opened.
    if (!ok || port < 1 || port > 255) return usage(QStringLiteral("--port needs 1 to 255"));
    const QString statePath =
        parser.isSet(stateOpt) ? parser.value(stateOpt) : dir + QStringLiteral("/loader-sim.card");

    Simulator sim(statePath, parser.isSet(traceOpt));
    LoaderDevice& device = sim.device();
    QString error;
    // The saved card is loaded before the options are applied, so --card-present and --serial
    // override it.
    if (!device.loadCard(statePath, &error)) return usage(error);
    // The fault option takes the same words as the fault command, split on spaces, so "--fault
    // 'late at r 2'" arms a late reply for the second read.
    if (parser.isSet(faultOpt) &&
        ApplyFault(device, parser.value(faultOpt).split(QLatin1Char(' '), Qt::SkipEmptyParts),
                   &error)
            .isEmpty())
        return usage(error);
    if (parser.isSet(timeoutsOpt) && !ApplyTimeouts(device, parser.value(timeoutsOpt), &error))
        return usage(error);
    if (parser.isSet(presentOpt)) {
        const QString v = parser.value(presentOpt).toLower();
        if (v != QLatin1String("yes") && v != QLatin1String("no"))
            return usage(QStringLiteral("--card-present needs yes or no"));
        device.card().present = v == QLatin1String("yes");
    }
    if (parser.isSet(serialOpt)) {
        const QByteArray serial = parser.value(serialOpt).toLatin1();
        if (!LoaderDevice::isSerial(serial))
            return usage(QStringLiteral("--serial needs 10 hexadecimal digits"));
        device.card().serial = serial.toUpper();
    }
    // Saving now records the overrides, so the state file always reflects the card the device
    // starts with.
    if (!sim.save()) return 1;

    // The signal pipe and handlers are set up before the port appears, so a signal at any moment
    // after it ends through the event loop and stop, removing the link.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return usage(QStringLiteral("pipe failed"));
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // With SIGPIPE ignored, writing to a closed standard output returns an error instead of
    // killing the process.
    signal(SIGPIPE, SIG_IGN);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated,
                     [] { QCoreApplication::quit(); });

    if (!sim.start(dir, port, &error)) {
        // A start that failed part-way may have left the pseudo-terminal open; stop closes it.
        sim.stop();
        return usage(error);
    }
    sim.watchInput();
    const int rc = app.exec();
    sim.stop();
    return rc;
}
