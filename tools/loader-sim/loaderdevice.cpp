/*
 * Simulates a card loader on a byte link. receive() gathers incoming bytes into frames that run
 * from 0x01 to 0x02, and faultOf() picks the fault for each frame: the standing `fault` member, or
 * a one-shot fault that arm() sets to strike on the nth new exchange. answer() builds each reply's
 * text from the card state, and receive() wraps it in 0x01 and 0x02. The card state is read from
 * and written to a key=value text file by loadCard and saveCard. The per-command timeouts matter
 * only to the Late fault, which delays its reply by part of the command's timeout.
 */
#include "loaderdevice.h"

#include <QFile>
#include <QSaveFile>
#include <cctype>

namespace {
// SOH opens a frame and STX closes it, in both directions; a card image is always 56 bytes.
constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr int kImageLength = 56;

struct FaultName {
    LoaderDevice::Fault fault;
    const char* name;
};
// faultName and parseFault both use this table; parseFault matches names without regard to case.
constexpr FaultName kFaultNames[] = {
    {LoaderDevice::Fault::None, "none"},
    {LoaderDevice::Fault::NoCard, "nocard"},
    {LoaderDevice::Fault::Silent, "silent"},
    {LoaderDevice::Fault::Garbled, "garbled"},
    {LoaderDevice::Fault::WrongLength, "wronglength"},
    {LoaderDevice::Fault::RefuseWrite, "refusewrite"},
    {LoaderDevice::Fault::ReadBackDiffers, "readbackdiffers"},
    {LoaderDevice::Fault::Late, "late"},
    {LoaderDevice::Fault::Die, "die"},
};

struct CommandName {
    char command;
    const char* letter;
    const char* name;
};
// parseCommand accepts each command by its letter or by its name, e.g. "R" or "read" both give
// 'r'.
constexpr CommandName kCommandNames[] = {
    {'p', "p", "ping"}, {'k', "k", "check"}, {'s', "s", "serial"},
    {'r', "r", "read"}, {'y', "y", "write"},
};
// A frame that repeats an unanswered command counts as a retry only while fewer than 3 attempts
// have been seen: attempts_ goes 1, 2, 3, and a fourth identical frame starts a new exchange.
constexpr int kHostAttempts = 3;

// The bound 5 is the number of entries in kCommandNames; the index found here also selects the
// slot in timeouts_, and -1 means the letter is unknown.
int commandIndex(char command) {
    for (int i = 0; i < 5; ++i)
        if (kCommandNames[i].command == command) return i;
    return -1;
}
}  // namespace

LoaderDevice::LoaderDevice() {
    card_.image = blankImage();
    card_.serial = "04A1B2C3D4";
}

// The pieces are 4+8+5+1+20+2+2+4+10 = 56 bytes. The single NUL is appended as a QByteArray
// because a string literal would end at it. The assert checks the length in debug builds only.
QByteArray LoaderDevice::blankImage() {
    // Zero credit, meter 0, blank invoice, zero prices, 1 January 2001 00:00.
    QByteArray image =
        "0000"
        "00000000"
        "     " +
        QByteArray(1, '\0') +
        "00000000000000000000"
        "00"
        "00"
        "    "
        "0101010000";
    Q_ASSERT(image.size() == kImageLength);
    return image;
}

QString LoaderDevice::faultName(Fault f) {
    for (const auto& n : kFaultNames)
        if (n.fault == f) return QString::fromLatin1(n.name);
    // A Fault that is not in the table gets an empty name.
    return {};
}

bool LoaderDevice::parseCommand(const QString& name, char* command) {
    for (const auto& n : kCommandNames) {
        if (name.compare(QLatin1String(n.letter), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *command = n.command;
            return true;
        }
    }
    return false;
}

void LoaderDevice::arm(Fault f, char command, int nth) {
    // nth below 1 is raised to 1. armed_.left counts down on each new exchange, and nth_ is kept
    // only for armedText. A command of 0 means that any command counts.
    armed_ = Armed{f, command, qMax(nth, 1)};
    nth_ = qMax(nth, 1);
}

void LoaderDevice::disarm() {
    armed_ = Armed{};
    // Also ends a fault that is striking now, so a retry of the current exchange gets the standing
    // `fault` instead.
    strikingNow_ = false;
}

QString LoaderDevice::armedText() const {
    // left is 0 when nothing is armed, and also once the fault has struck, because faultOf then
    // clears armed_.
    if (armed_.left == 0) return {};
    // With any command the text counts the exchanges that pass first, so arm(Garbled, 0, 3) reads
    // "garbled after 2". With a command it reads, for example, "garbled at r 3".
    if (armed_.command == 0)
        return QStringLiteral("%1 after %2").arg(faultName(armed_.fault)).arg(nth_ - 1);
    return QStringLiteral("%1 at %2 %3")
        .arg(faultName(armed_.fault), QString(QLatin1Char(armed_.command)))
        .arg(nth_);
}

void LoaderDevice::setTimeout(char command, int ms) {
    const int i = commandIndex(command);
    if (i >= 0) timeouts_[i] = ms;
}

int LoaderDevice::timeout(char command) const {
    const int i = commandIndex(command);
    return i >= 0 ? timeouts_[i] : 0;
}

LoaderDevice::Fault LoaderDevice::faultOf(char command) {
    // A frame that repeats a command left without a valid reply is the host's
    // next attempt at the same exchange.
    const bool repeat = command == lastCommand_ && !lastAnswered_ && attempts_ < kHostAttempts;
    lastCommand_ = command;
    if (repeat) {
        ++attempts_;
    } else {
        attempts_ = 1;
        // A new exchange ends the previous strike, so an armed fault lasts through the host's
        // retries of one exchange only.
        strikingNow_ = false;
        // Only new exchanges of the matching command count down. For example, arm(Garbled, 'r', 2)
        // takes left from 2 to 1 on the first new read and from 1 to 0 on the second, which is the
        // read that strikes.
        if (armed_.left > 0 && (armed_.command == 0 || armed_.command == command) &&
            --armed_.left == 0) {
            strikingNow_ = true;
            striking_ = armed_.fault;
            armed_ = Armed{};
        }
    }
    // Outside a strike the standing `fault` member applies to every frame.
    return strikingNow_ ? striking_ : fault;
}

bool LoaderDevice::parseFault(const QString& name, Fault* f) {
    for (const auto& n : kFaultNames) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *f = n.fault;
            return true;
        }
    }
    return false;
}

QList<LoaderDevice::Reply> LoaderDevice::receive(const QByteArray& bytes) {
    QList<Reply> replies;
    // After Die the device takes no bytes and sends nothing until something resets died_.
    if (died_) return replies;
    pending_ += bytes;
    for (;;) {
        // Bytes before the first SOH are dropped. With no SOH at all the whole buffer is dropped.
        const qsizetype start = pending_.indexOf(SOH);
        if (start < 0) {
            pending_.clear();
            break;
        }
        pending_.remove(0, start);
        // The write command carries a fixed-length image that may hold any
        // byte, so its end is found by length; the others end at the first 0x02.
        qsizetype end;
        // A write frame is SOH, "y(", 56 image bytes, ")" and then STX at index 59. If more bytes
        // are still due, parsing waits. If index 59 is not STX, the frame ends at the first STX as
        // usual.
        if (pending_.size() >= 2 && pending_.at(1) == 'y') {
            end = 1 + 2 + kImageLength + 1;  // "y(" image ")"
            if (pending_.size() <= end) break;
            if (pending_.at(end) != STX) end = pending_.indexOf(STX, 1);
        } else {
            end = pending_.indexOf(STX, 1);
        }
        // No closing STX yet: the partial frame stays in pending_ for the next call.
        if (end < 0) break;
        // The command text leaves out both SOH and STX, while onFrame gets the raw frame with both
        // markers.
        const QByteArray command = pending_.mid(1, end - 1);
        if (onFrame) onFrame(pending_.left(end + 1));
        pending_.remove(0, end + 1);

        // An empty frame is treated as the command '\0', which answer() does not reply to.
        const Fault f = faultOf(command.isEmpty() ? '\0' : command.at(0));
        // Only a well-formed reply sets this back to true. Silence, no reply and a garbled reply
        // leave it false, so the next identical frame counts as a retry.
        lastAnswered_ = false;
        if (f == Fault::Die) {
            died_ = true;
            pending_.clear();
            break;
        }
        // A silent device does nothing at all, a write included.
        if (f == Fault::Silent) continue;
        int timeoutMs = 0;
        QByteArray text = answer(command, f, &timeoutMs);
        // A null text means no reply at all, for example an unknown command, or a read, serial or
        // write with no card.
        if (text.isNull()) continue;
        Reply reply;
        if (f == Fault::Garbled) {
            // The extra STX right after SOH gives the host an empty frame, with the real text
            // trailing behind it.
            reply.bytes = QByteArray(1, SOH) + QByteArray(1, STX) + text + QByteArray(1, STX);
        } else {
            reply.bytes = QByteArray(1, SOH) + text + QByteArray(1, STX);
            lastAnswered_ = true;
        }
        // The delay is 60% of the command's timeout, so a 1000 ms timeout gives a 600 ms delay.
        if (f == Fault::Late) reply.delayMs = timeoutMs * 6 / 10;
        replies.append(reply);
    }
    return replies;
}

// The reply text to one command, or a null array for no reply.
QByteArray LoaderDevice::answer(const QByteArray& command, Fault f, int* timeoutMs) {
    // NoCard hides a card that is there, so check answers "0" and the card commands get no reply.
    const bool present = card_.present && f != Fault::NoCard;
    // WrongLength makes the read one byte short (55 bytes) and the serial 9 characters long.
    const bool shorten = f == Fault::WrongLength;
    if (command == "p") {
        *timeoutMs = timeout('p');
        return "P";
    }
    if (command == "k") {
        *timeoutMs = timeout('k');
        return present ? "1" : "0";
    }
    if (command == "r") {
        *timeoutMs = timeout('r');
        if (!present) return {};
        if (shorten) return card_.image.left(kImageLength - 1);
        if (f == Fault::ReadBackDiffers) {
            QByteArray image = card_.image;
            // Only the returned copy changes: its last byte becomes '2' if it was '1', and '1' for
            // any other value. card_ itself stays as it is.
            image[kImageLength - 1] = image[kImageLength - 1] == '1' ? '2' : '1';
            return image;
        }
        return card_.image;
    }
    if (command == "s") {
        *timeoutMs = timeout('s');
        if (!present) return {};
        return shorten ? card_.serial.left(9) : card_.serial;
    }
    // A write must be exactly 59 bytes, "y(" + 56 image bytes + ")". Anything else gets no reply.
    if (command.startsWith("y(") && command.endsWith(')') && command.size() == kImageLength + 3) {
        *timeoutMs = timeout('y');
        if (!present) return {};
        if (f == Fault::RefuseWrite) return "er";
        QByteArray image = command.mid(2, kImageLength);
        // The stored image differs in its first byte from the one sent, and the reply is still
        // "ok", so only a later read shows the difference.
        if (f == Fault::ReadBackDiffers) image[0] = image[0] == 'F' ? 'E' : 'F';
        card_.image = image;
        return "ok";
    }
    return {};
}

bool LoaderDevice::isSerial(const QByteArray& text) {
    // A serial is exactly 10 hex digits, either case; loadCard stores it in upper case.
    if (text.size() != 10) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool LoaderDevice::loadCard(const QString& path, QString* error) {
    QFile file(path);
    // A missing file is not an error, and the card keeps its current state.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // The lines are applied to a copy, so a bad line anywhere leaves card_ untouched.
    Card card = card_;
    int lineNo = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        const QByteArray key = eq < 0 ? line : line.left(eq).trimmed();
        const QByteArray value = eq < 0 ? QByteArray() : line.mid(eq + 1).trimmed();
        // A line without '=' or one that starts with '=' is bad. A known key with a bad value is
        // bad too.
        bool ok = eq > 0;
        if (ok && key == "present") {
            ok = value == "1" || value == "0";
            card.present = value == "1";
        } else if (ok && key == "serial") {
            ok = isSerial(value);
            card.serial = value.toUpper();
        } else if (ok && key == "image") {
            const QByteArray image = QByteArray::fromHex(value);
            // fromHex skips characters that are not hex, so the value's own length must be 112 as
            // well as the decoded image being 56 bytes.
            ok = image.size() == kImageLength && value.size() == 2 * kImageLength;
            card.image = image;
        }  // other keys: ignored
        if (!ok) {
            *error = QStringLiteral("%1:%2: bad line").arg(path).arg(lineNo);
            return false;
        }
    }
    card_ = card;
    return true;
}

bool LoaderDevice::saveCard(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failure leaves
    // the old card file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QByteArray text = "# orvexa-loader-sim card\n";
    text += "present=" + QByteArray(card_.present ? "1" : "0") + "\n";
    text += "serial=" + card_.serial + "\n";
    // The image is written as hex because it may hold any byte, including NUL; loadCard decodes it
    // with fromHex.
    text += "image=" + card_.image.toHex().toUpper() + "\n";
    file.write(text);
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
