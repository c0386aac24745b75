#pragma once

#include <QString>

#include "cardsession.h"
#include "cardtypes.h"
#include "receiptdata.h"
#include "tdm.h"

// What the card on the device tells of a pending operation.
enum class TPendingVerdict {
    Written,     // the card holds the credit the write gave it: record the row
    NotWritten,  // the card holds its former credit: discard the entry
    Unknown,     // neither: the clerk decides
    OtherCard,   // another card lies on the device
};

TPendingVerdict JudgePending(const TPendingIslem& p, const TRFIDPARAM& card,
                             const TCardSerial& serial);

// The receipt record of an operation row: a load's or a refund's receipt made
// from what was stored, in the active language.
void FillReceiptFromRow(MakbuzData& m, const IslemRow& row, bool refund, qint64 carpan,
                        int islemId);

// Settles the pending entries that a crash, a power cut or a failed write left
// behind: by the card on the device, or by the clerk's decision. An entry is
// recorded at most once: recording removes it in the same transaction.
class TPendingSettler {
  public:
    struct Result {
        TPendingVerdict verdict = TPendingVerdict::Unknown;
        DeviceFailure failure = DeviceFailure::None;  // the card could not be read
        QString portName;                             // of a device lost
        quint16 cardKontor = 0;                       // what the card read
        QString cardSerial;
        int islemId = 0;
        QString receiptPath;
        QString receiptError;  // recorded, but the receipt could not be saved
    };
    explicit TPendingSettler(TDM& dm) : dm_(dm) {}

    // Reads the card on the device and records or discards the entry when the
    // card tells which; leaves it otherwise.
    Result SettleWithCard(const TPendingIslem& p, TCardSession::StepListener onStep = {});
    // The clerk's decision: the card was written.
    Result Record(const TPendingIslem& p);
    // The clerk's decision: the card was not written.
    void Discard(const TPendingIslem& p);

  private:
    Result record(const TPendingIslem& p, const IslemRow& row);
    TDM& dm_;
};
