#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

#include "database.h"
#include "money.h"

// A card write announced in ISLEM_BEKLEYEN and not yet settled: stored
// before the card is written, removed together with the recording of its
// operation row. An entry left over after a crash or a failed write is an
// operation whose card may or may not have been written; no other write to
// that card or meter is made until it is settled.
struct TPendingIslem {
    qint64 id = 0;                                       // BEKLEYEN_ID
    enum class Kind { Load, Refund } kind = Kind::Load;  // TUR 'YUKLEME' / 'IADE'
    // DURUM: not looked at by a card yet ('BEKLIYOR'), or a card was read and
    // could not tell whether it was written ('BILINMIYOR').
    enum class State { Pending, Unknown } state = State::Pending;
    QDateTime created;                      // OLUSTURMA_TS
    int creditBefore = 0, creditAfter = 0;  // ONCEKI_KONTOR, SONRAKI_KONTOR: card credit
    double carpan = 1;                      // CARPAN: the subscriber's, for the receipt
    // BAKIYE: the past balance a load deducts (0 on a refund); ABONE_ID the
    // subscriber whose balance is cleared when the load is recorded (0: none,
    // as in entries of older programs, which deducted nothing).
    TMoney bakiye;
    qint64 aboneId = 0;
    // What identifies the write on the card (all empty in entries made by
    // older programs): the stamp the write puts on the card (YAZMA_TS), the
    // card's stamp, meter and invoice before it (KART_ONCEKI_*), the stamp of a
    // write that restored the former credit (GERI_YAZMA_TS), and the highest
    // operation number when the entry was made (SON_ISLEM_ID).
    QDateTime writeStamp;
    QDateTime cardStampBefore;
    quint32 cardMeterBefore = 0;
    QString cardInvoiceBefore;
    QDateTime restoreStamp;
    qint64 lastIslemId = 0;
    IslemRow row;  // the operation row as it will be recorded

    bool identified() const { return writeStamp.isValid(); }
};

// ISLEM_BEKLEYEN's columns after BEKLEYEN_ID, in the order TPendingIslem is
// stored and read.
const QStringList& PendingColumns();

// How an entry was settled (ISLEM_KARAR).
struct TPendingDecision {
    enum class Verdict { Written, NotWritten, Unknown } verdict = Verdict::Unknown;
    bool byHand = false;  // YOL 'ELLE'; else 'KART', by the card on the loader
    QString reason;       // NEDEN: why, for a decision by hand
    int cardKontor = -1;  // KART_KONTOR: what the card read (-1: no card)
};
