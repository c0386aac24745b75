#pragma once

#include <QString>

#include "cardformat.h"
#include "cardsession.h"

class QWidget;
class TDM;
class TTextTable;

// What the card reading view shows while it reads a card.
class TCardReadingView {
  public:
    virtual ~TCardReadingView() = default;
    virtual QWidget* dialogParent() = 0;
    // The read button off while a read runs.
    virtual void setCommandRunning(bool running) = 0;
    virtual void setDeviceStep(DeviceStep step) = 0;
    // Every card row empty (the check box unticked).
    virtual void clearCardRows() = 0;
    virtual void showCardRows(const TCardRowTexts& rows) = 0;
};

// The reading view's read command without a screen: empties the view, reads
// the card, opens the subscribers with the card's meter number and fills the
// card rows. Writes nothing. True when the card was read.
bool ReadCardIntoView(TDM& dm, const TTextTable& texts, TCardReadingView& view);

// Shown for an error the read does not expect, in every language.
inline constexpr char16_t kDefineSubscriberFirst[] = u"Önce abone tanımlama yapılmalıdır";
