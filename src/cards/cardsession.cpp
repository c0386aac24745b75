/*
 * Wraps the card loader's link calls for one card command. Each step reports a DeviceStep to the
 * listener, runs the link call and turns a false result into a DeviceFailure. A LinkError thrown
 * by any step is caught in run: its text is kept for lostReason, the port is closed and DeviceLost
 * is returned, so callers see only failure codes. OpenDevice sets open_ and Close clears it, so
 * Idle is reported once per opening; the destructor closes too.
 */
#include "cardsession.h"

#include "device.h"
#include "link.h"

TCardSession::TCardSession(quint8 portNumber, StepListener onStep)
    : port_(portNumber), onStep_(std::move(onStep)) {}

TCardSession::~TCardSession() {
    Close();
}

void TCardSession::report(DeviceStep step) {
    if (onStep_) onStep_(step);
}

void TCardSession::Close() {
    // Disconnects the link's port whenever it is connected, whether or not open_ is set.
    if (SerialPort* port = LinkPort(); port && port->isConnected()) port->disconnectPort();
    // Repeated Close calls (a cleanup, then the destructor) report Idle only once.
    if (open_) {
        open_ = false;
        report(DeviceStep::Idle);
    }
}

DeviceFailure TCardSession::run(DeviceStep step, const std::function<DeviceFailure()>& work) {
    report(step);
    try {
        return work();
    } catch (const LinkError& e) {
        lostReason_ = QString::fromStdString(e.what());
        Close();
        return DeviceFailure::DeviceLost;
    }
}

DeviceFailure TCardSession::Open() {
    const DeviceFailure f = OpenDevice();
    return f != DeviceFailure::None ? f : FindCard();
}

DeviceFailure TCardSession::OpenDevice() {
    // Set before OpenPort, so that a failed open still reports Idle on Close.
    open_ = true;
    const DeviceFailure f = run(DeviceStep::Opening, [this] {
        return OpenPort(port_) ? DeviceFailure::None : DeviceFailure::PortNotOpened;
    });
    if (f != DeviceFailure::None) return f;
    return run(DeviceStep::LookingForDevice,
               [] { return PingDevice() ? DeviceFailure::None : DeviceFailure::NoDevice; });
}

DeviceFailure TCardSession::FindCard() {
    return run(DeviceStep::LookingForCard,
               [] { return CheckCard() == 1 ? DeviceFailure::None : DeviceFailure::NoCard; });
}

DeviceFailure TCardSession::ReadSerial(TCardSerial& serial) {
    return run(DeviceStep::LookingForCard, [&serial] {
        return ReadCardSerial(serial) ? DeviceFailure::None : DeviceFailure::SerialUnreadable;
    });
}

DeviceFailure TCardSession::Read(TRFIDPARAM& card, bool checking) {
    // Cleared first, so a failed read leaves an all-zero record.
    card = TRFIDPARAM{};
    return run(checking ? DeviceStep::Checking : DeviceStep::Reading, [&card] {
        return ReadCard(card) ? DeviceFailure::None : DeviceFailure::CardUnreadable;
    });
}

DeviceFailure TCardSession::Write(TRFIDPARAM& card, const QDateTime& stamp) {
    return run(DeviceStep::Writing, [&card, &stamp] {
        // Without a valid stamp the unstamped WriteCard is used.
        const bool ok = stamp.isValid() ? WriteCard(card, stamp) : WriteCard(card);
        return ok ? DeviceFailure::None : DeviceFailure::WriteFailed;
    });
}

const char* TDeviceMessageKeys::key(DeviceFailure f) const {
    switch (f) {
        case DeviceFailure::None:
            // None has no message. A table's null entries also come back as nullptr.
            return nullptr;
        case DeviceFailure::PortNotOpened:
            return portNotOpened;
        case DeviceFailure::NoDevice:
            return noDevice;
        case DeviceFailure::NoCard:
            return noCard;
        case DeviceFailure::SerialUnreadable:
            return serialUnreadable;
        case DeviceFailure::CardUnreadable:
            return cardUnreadable;
        case DeviceFailure::WriteFailed:
            return writeFailed;
        case DeviceFailure::DeviceLost:
            return deviceLost;
    }
    return nullptr;
}

// Initializers follow the struct's field order: port, device, card, serial, read, write, lost.
const TDeviceMessageKeys kLoadingFormDeviceKeys{"IDS_2",      "IDS_3",  "IDS_4",      "IDS_5",
                                                "READ_ERROR", "IDS_12", "DEVICE_LOST"};
// The view neither reads the card serial nor writes.
const TDeviceMessageKeys kReadingViewDeviceKeys{"IDS_0", "IDS_1", "IDS_2",      nullptr,
                                                "IDS_3", nullptr, "DEVICE_LOST"};

QString DeviceStepKey(DeviceStep step) {
    switch (step) {
        case DeviceStep::Idle:
            // The empty key clears the status line.
            return {};
        case DeviceStep::Opening:
            return QStringLiteral("STEP_OPEN");
        case DeviceStep::LookingForDevice:
            return QStringLiteral("STEP_DEVICE");
        case DeviceStep::LookingForCard:
            return QStringLiteral("STEP_CARD");
        case DeviceStep::Reading:
            return QStringLiteral("STEP_READ");
        case DeviceStep::Writing:
            return QStringLiteral("STEP_WRITE");
        case DeviceStep::Checking:
            return QStringLiteral("STEP_CHECK");
    }
    return {};
}
