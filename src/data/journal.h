#pragma once

#include <QDateTime>
#include <QList>

#include "database.h"

// A card write announced in ISLEM_BEKLEYEN and not yet settled: stored
// before the card is written, removed together with the recording of its
// operation row. An entry left over after a crash is an operation whose card
// may or may not have been written.
struct TPendingIslem {
    qint64 id = 0;                                       // BEKLEYEN_ID
    enum class Kind { Load, Refund } kind = Kind::Load;  // TUR 'YUKLEME' / 'IADE'
    QDateTime created;                                   // OLUSTURMA_TS
    int creditBefore = 0, creditAfter = 0;  // ONCEKI_KONTOR, SONRAKI_KONTOR: card credit
    double carpan = 1, bakiye = 0;          // the subscriber's, for the receipt
    IslemRow row;                           // the operation row as it will be recorded
};
