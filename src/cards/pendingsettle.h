#pragma once

#include <QString>

#include "cardsession.h"
#include "cardtypes.h"
#include "receiptdata.h"
#include "tdm.h"

// What the card on the device tells of a pending operation.
enum class TPendingVerdict {
    Written,     // the card holds what the write gave it: record the row
    NotWritten,  // the card is as it was before, or as a restoring write left it: discard
    Unknown,     // the card cannot tell for certain: someone with the right decides
    OtherCard,   // another card lies on the device
};

// Judges an entry by the card on the device (`card`, `serial`).
// `writtenSince`: an operation was recorded on that card after the entry was
// made, so the card no longer shows what the entry's write did. An entry that
// keeps what identifies its write is judged by credit, meter, invoice and the
// write's stamp together (a write that would have left the card as it was,
// credit included, counts as not written); one of an older program by the
// credit and the date.
TPendingVerdict JudgePending(const TPendingIslem& p, const TRFIDPARAM& card,
                             const TCardSerial& serial, bool writtenSince = false);

// Settles the pending entries that a crash, a power cut or a failed write left
// behind: by the card on the device, or by the decision of an operator with
// the right to decide, with a reason. An entry is recorded at most once:
// recording removes it in the same transaction.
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

    // Reads the card on the device and settles by it (SettleWithCardRead).
    Result SettleWithCard(const TPendingIslem& p, TCardSession::StepListener onStep = {});
    // Settles by a card just read: records the entry (with its receipt) or
    // discards it when the card tells which, marks it unknown when it cannot
    // tell, leaves it for another card. Throws DatabaseError.
    Result SettleWithCardRead(const TPendingIslem& p, const TRFIDPARAM& card,
                              const TCardSerial& serial);
    // Decisions by hand: the card was written / was not. Need the right to
    // decide and a reason, both checked by the data module (DatabaseError
    // kind Forbidden or Refused).
    Result Record(const TPendingIslem& p, const QString& reason);
    void Discard(const TPendingIslem& p, const QString& reason);

  private:
    Result record(const TPendingIslem& p, const IslemRow& row, const TPendingDecision& how);
    TDM& dm_;
};
