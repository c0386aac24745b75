#include "device.h"

#include "cardimage.h"
#include "link.h"
#include "localclock.h"

namespace {
QString exchange(const QString& command, int timeoutMs) {
    QString reply;
    Transact(command, reply, timeoutMs, InstalledIdleCallback());
    return reply;
}
}  // namespace

bool PingDevice() {
    return exchange(QStringLiteral("p"), kPingTimeoutMs) == u"P";
}

int CheckCard() {
    const QString reply = exchange(QStringLiteral("k"), kCheckTimeoutMs);
    if (reply == u"1") return 1;
    if (reply == u"0") return 2;
    return 0;
}

bool ReadCard(TRFIDPARAM& card, const QString& expectedImage) {
    card = TRFIDPARAM{};
    const QString reply = exchange(QStringLiteral("r"), kReadTimeoutMs);
    if (!DecodeCardImage(reply, card)) return false;
    if (expectedImage.isEmpty()) return true;
    return CardImagesMatch(reply, expectedImage);
}

bool WriteCard(TRFIDPARAM& card) {
    const QString image = EncodeCardImage(card, LocalNow());
    if (exchange(QStringLiteral("y(") + image + u')', kWriteTimeoutMs) != u"ok") return false;
    TRFIDPARAM readBack;
    if (!ReadCard(readBack, image)) return false;
    card = readBack;
    return true;
}

bool ReadCardSerial(TCardSerial& serial) {
    return DecodeCardSerial(exchange(QStringLiteral("s"), kSerialTimeoutMs), serial);
}
