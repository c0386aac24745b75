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
}  // namespace

TPendingVerdict JudgePending(const TPendingIslem& p, const TRFIDPARAM& card,
                             const TCardSerial& serial) {
    if (serial.toHex() != p.row.KART_SERINO) return TPendingVerdict::OtherCard;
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

TPendingSettler::Result TPendingSettler::record(const TPendingIslem& p, const IslemRow& row) {
    Result r;
    r.verdict = TPendingVerdict::Written;
    r.islemId = dm_.CompletePending(p.id, row);
    const bool refund = p.kind == TPendingIslem::Kind::Refund;
    MakbuzData& m = Makbuz();
    FillReceiptFromRow(m, row, refund, qint64(p.carpan), r.islemId, ActiveReceiptTexts());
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
    r.cardKontor = card.Kontor;
    r.cardSerial = serial.toHex();
    r.verdict = JudgePending(p, card, serial);
    if (r.verdict == TPendingVerdict::NotWritten) {
        dm_.DiscardPending(p.id);
    } else if (r.verdict == TPendingVerdict::Written) {
        // The row takes the card's values as it reads now, its date included.
        IslemRow row = p.row;
        PutCardValues(row, card, serial);
        const Result recorded = record(p, row);
        r.islemId = recorded.islemId;
        r.receiptPath = recorded.receiptPath;
        r.receiptError = recorded.receiptError;
    }
    return r;
}

TPendingSettler::Result TPendingSettler::Record(const TPendingIslem& p) {
    IslemRow row = p.row;
    // The card's own stamp is not known: the time the operation began.
    if (!row.YUKLENME_TS.isValid()) row.YUKLENME_TS = p.created;
    return record(p, row);
}

void TPendingSettler::Discard(const TPendingIslem& p) {
    dm_.DiscardPending(p.id);
}
