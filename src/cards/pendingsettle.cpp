#include "pendingsettle.h"

#include "appsettings.h"
#include "carddesk.h"
#include "cardformat.h"
#include "receipt.h"
#include "receiptdata.h"
#include "receipttexts.h"
#include "sayi2str.h"
#include "texttable.h"

namespace {
QDateTime toMinute(const QDateTime& t) {
    QDateTime m = t;
    m.setTime(QTime(t.time().hour(), t.time().minute()));
    return m;
}

// The invoice as the card keeps it: its first five characters.
QString cardInvoice(const QString& faturaNo) {
    QString t = faturaNo.left(5);
    while (!t.isEmpty() && t.back().unicode() < 0x20) t.chop(1);
    return t;
}
}  // namespace

TPendingVerdict JudgePending(const TPendingIslem& p, const TRFIDPARAM& card,
                             const TCardSerial& serial, bool writtenSince) {
    if (serial.toHex() != p.row.KART_SERINO) return TPendingVerdict::OtherCard;
    if (writtenSince) return TPendingVerdict::Unknown;
    if (p.identified()) {
        const QString invoice = cardInvoice(card.FaturaNo);
        const bool written =
            card.Kontor == p.creditAfter && QString::number(card.SeriNo) == p.row.SAYAC_NO &&
            invoice == cardInvoice(p.row.FATURA_NO) && card.TarihSaat == p.writeStamp;
        const bool untouched = card.Kontor == p.creditBefore && card.SeriNo == p.cardMeterBefore &&
                               invoice == cardInvoice(p.cardInvoiceBefore) &&
                               card.TarihSaat == p.cardStampBefore;
        const bool restored = p.restoreStamp.isValid() && card.Kontor == p.creditBefore &&
                              card.TarihSaat == p.restoreStamp;
        const bool notWritten = untouched || restored;
        if (written && !notWritten) return TPendingVerdict::Written;
        if (notWritten && !written) return TPendingVerdict::NotWritten;
        // A write that moved no credit and left the card as it was (a card
        // without credit refunded in the minute of its last write): the card
        // is the same either way, so nothing is recorded.
        if (written && notWritten && p.creditBefore == p.creditAfter)
            return TPendingVerdict::NotWritten;
        return TPendingVerdict::Unknown;
    }
    // An entry of an older program: the credit, and the date where the
    // credit cannot tell.
    const bool meterWritten = QString::number(card.SeriNo) == p.row.SAYAC_NO;
    // A write stamps the card with its minute; the entry was made just before.
    const bool stampedSince = card.TarihSaat.isValid() && card.TarihSaat >= toMinute(p.created);
    const bool after = card.Kontor == p.creditAfter && meterWritten;
    const bool before = card.Kontor == p.creditBefore;
    if (p.creditAfter != p.creditBefore) {
        if (after) return TPendingVerdict::Written;
        if (before) return TPendingVerdict::NotWritten;
        return TPendingVerdict::Unknown;
    }
    // The same credit before and after (a card refunded at 0): the date tells.
    if (after && stampedSince) return TPendingVerdict::Written;
    if (before && !stampedSince) return TPendingVerdict::NotWritten;
    return TPendingVerdict::Unknown;
}

TPendingSettler::Result TPendingSettler::record(const TPendingIslem& p, const IslemRow& row,
                                                const TPendingDecision& how) {
    Result r;
    r.verdict = TPendingVerdict::Written;
    r.islemId = dm_.CompletePending(p.id, row, how);
    const bool refund = p.kind == TPendingIslem::Kind::Refund;
    MakbuzData& m = Makbuz();
    FillReceiptFromRow(m, row, refund, qint64(p.carpan), r.islemId, ActiveReceiptTexts(),
                       p.identified() && !refund ? std::optional(p.bakiye) : std::nullopt);
    TReceiptDocument& doc = refund ? dm_.fr_Iade : dm_.fr_Makbuz;
    doc.Prepare();
    const QString path = MakbuzPdfPath(m.FATURA_NO);
    const TReceiptResult saved =
        doc.ExportPdf(path, m.ABONE_ISMI + ActiveReceiptTitleSuffix(), m.TAHSIL_EDILEN_PARA);
    if (saved)
        r.receiptPath = path;
    else
        r.receiptError = saved.error;
    return r;
}

TPendingSettler::Result TPendingSettler::SettleWithCard(const TPendingIslem& p,
                                                        TCardSession::StepListener onStep) {
    Result r;
    TRFIDPARAM card;
    TCardSerial serial;
    {
        TCardSession session(AppSettings.PortNum, std::move(onStep));
        r.failure = session.Open();
        if (r.failure == DeviceFailure::None) r.failure = session.ReadSerial(serial);
        if (r.failure == DeviceFailure::None) r.failure = session.Read(card);
        r.portName = session.portName();
    }
    if (r.failure != DeviceFailure::None) return r;
    return SettleWithCardRead(p, card, serial);
}

TPendingSettler::Result TPendingSettler::SettleWithCardRead(const TPendingIslem& p,
                                                            const TRFIDPARAM& card,
                                                            const TCardSerial& serial) {
    Result r;
    r.cardKontor = card.Kontor;
    r.cardSerial = serial.toHex();
    const bool sameCard = serial.toHex() == p.row.KART_SERINO;
    r.verdict = JudgePending(p, card, serial, sameCard && dm_.CardWrittenSince(p));
    TPendingDecision how;
    how.cardKontor = card.Kontor;
    if (r.verdict == TPendingVerdict::NotWritten) {
        dm_.DiscardPending(p.id, how);
    } else if (r.verdict == TPendingVerdict::Written) {
        // The row takes the card's values as it reads now, its date included.
        IslemRow row = p.row;
        PutCardValues(row, card, serial);
        const Result recorded = record(p, row, how);
        r.islemId = recorded.islemId;
        r.receiptPath = recorded.receiptPath;
        r.receiptError = recorded.receiptError;
    } else if (r.verdict == TPendingVerdict::Unknown) {
        if (p.state != TPendingIslem::State::Unknown) dm_.MarkPendingUnknown(p.id, card.Kontor);
    }
    return r;
}

TPendingSettler::Result TPendingSettler::Record(const TPendingIslem& p, const QString& reason) {
    IslemRow row = p.row;
    // The card's own stamp is not known: the write's, or the time the
    // operation began.
    if (!row.YUKLENME_TS.isValid())
        row.YUKLENME_TS = p.writeStamp.isValid() ? p.writeStamp : p.created;
    TPendingDecision how;
    how.byHand = true;
    how.reason = reason;
    return record(p, row, how);
}

void TPendingSettler::Discard(const TPendingIslem& p, const QString& reason) {
    TPendingDecision how;
    how.byHand = true;
    how.reason = reason;
    dm_.DiscardPending(p.id, how);
}
