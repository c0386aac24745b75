/*
 * Wraps each device command in one Transact, with its configured time-out and the installed idle
 * callback, and interprets the reply text. A write is verified by reading the card back and
 * comparing the images.
 */
#include "device.h"

#include "cardimage.h"
#include "link.h"
#include "localclock.h"

namespace {
// Shared by every command; SetDeviceTimeouts replaces all five values at once.
TDeviceTimeouts timeouts;

QString exchange(const QString& command, int timeoutMs) {
    QString reply;
    Transact(command, reply, timeoutMs, InstalledIdleCallback());
    return reply;
}
}  // namespace

void SetDeviceTimeouts(const TDeviceTimeouts& t) {
    timeouts = t;
}

const TDeviceTimeouts& DeviceTimeouts() {
    return timeouts;
}

bool PingDevice() {
    return exchange(QStringLiteral("p"), timeouts.ping) == u"P";
}

int CheckCard() {
    const QString reply = exchange(QStringLiteral("k"), timeouts.check);
    if (reply == u"1") return 1;
    // The device's "0" means no card; it is mapped to 2 so that 0 can stand for no usable reply.
    if (reply == u"0") return 2;
    return 0;
}

bool ReadCard(TRFIDPARAM& card, const QString& expectedImage) {
    card = TRFIDPARAM{};
    const QString reply = exchange(QStringLiteral("r"), timeouts.read);
    if (!DecodeCardImage(reply, card)) return false;
    if (expectedImage.isEmpty()) return true;
    return CardImagesMatch(reply, expectedImage);
}

bool WriteCard(TRFIDPARAM& card) {
    return WriteCard(card, LocalNow());
}

bool WriteCard(TRFIDPARAM& card, const QDateTime& stamp) {
    const QString image = EncodeCardImage(card, stamp);
    // The command is "y(", the image and ")". Any reply but "ok" counts as failure, including an
    // empty reply after the retries.
    if (exchange(QStringLiteral("y(") + image + u')', timeouts.write) != u"ok") return false;
    TRFIDPARAM readBack;
    if (!ReadCard(readBack, image)) return false;
    // The card is replaced with what was read back, so the caller sees the stored values: prices
    // in hundredths, the serial modulo 100,000,000 and the time to the minute.
    card = readBack;
    return true;
}

bool ReadCardSerial(TCardSerial& serial) {
    return DecodeCardSerial(exchange(QStringLiteral("s"), timeouts.serial), serial);
}
