/*
 * Runs the card reading view's read command. It turns the read button off, shows a busy pointer,
 * closes the previous serial search and empties the rows. It then opens the port, finds the device
 * and card, and reads the card through a TCardSession. On success it opens the subscriber search
 * with the card serial padded to 8 digits and fills the rows. Two cleanup lambdas undo the setup
 * in different orders; both can run safely more than once.
 */
#include "cardreader.h"

#include <QCoreApplication>
#include <optional>

#include "appsettings.h"
#include "busypointer.h"
#include "link.h"
#include "prompts.h"
#include "tdm.h"
#include "texttable.h"

bool ReadCardIntoView(TDM& dm, const TTextTable& texts, TCardReadingView& view) {
    // Optional, so the busy pointer can be dropped before a message appears.
    std::optional<BusyPointer> pointer;
    bool running = false;
    // Built inside the try, so restore in the catch can close whatever was opened.
    std::optional<TCardSession> session;
    // Normal pointer, the button back, the port closed: in this order before
    // the messages of the device preparation...
    auto restore = [&] {
        pointer.reset();
        // Clearing `running` here makes a second cleanup skip the view call.
        if (running) view.setCommandRunning(running = false);
        if (session) session->Close();
    };
    // ...and the port first after the card was read.
    auto restoreAfterRead = [&] {
        if (session) session->Close();
        if (running) view.setCommandRunning(running = false);
        pointer.reset();
    };
    auto say = [&](const QString& text) {
        ShowMessage(view.dialogParent(), Prompts::Kind::Plain, text);
    };
    auto sayFailure = [&](DeviceFailure f) {
        const char* key = kReadingViewDeviceKeys.key(f);
        const QString text = texts.GetTextOrDefault(QLatin1String(key));
        // Only the lost-device text takes the port name. A session exists whenever a failure is
        // reported.
        say(f == DeviceFailure::DeviceLost ? FormatMessage(text, {session->portName()}) : text);
    };
    try {
        view.setCommandRunning(running = true);
        pointer.emplace();
        dm.spAboneListeleSeriNoIle.close();
        view.clearCardRows();
        // Lets the empty rows and the disabled button paint before the blocking device exchange.
        QCoreApplication::processEvents();

        session.emplace(AppSettings.PortNum, [&view](DeviceStep s) { view.setDeviceStep(s); });
        const DeviceFailure f = session->Open();
        if (f != DeviceFailure::None) {
            restore();
            sayFailure(f);
            return false;
        }
        TRFIDPARAM card;
        const DeviceFailure r = session->Read(card);
        pointer.reset();
        if (r != DeviceFailure::None) {
            // Any read failure other than a lost device is reported as an unreadable card.
            sayFailure(r == DeviceFailure::DeviceLost ? r : DeviceFailure::CardUnreadable);
            restoreAfterRead();
            return false;
        }
        dm.spAboneListeleSeriNoIleSorgulaAc(ZeroPadNumber(card.SeriNo, 8));
        view.showCardRows(CardRowTexts(card));
        restoreAfterRead();
        return true;
    } catch (const std::exception&) {
        restore();
        ShowMessage(view.dialogParent(), Prompts::Kind::Warning,
                    QString::fromUtf16(kDefineSubscriberFirst), QString());
        return false;
    }
}
