#include "pendingsettle.h"

#include "appsettings.h"
#include "carddesk.h"
#include "cardformat.h"
#include "receipt.h"
#include "receiptdata.h"
#include "sayi2str.h"
#include "texttable.h"

namespace {
QString loadingFormText(const char* key) {
    return ActiveText(QStringLiteral("TYukleForm"), TextSection::stStrings, QLatin1String(key));
}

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

void FillReceiptFromRow(MakbuzData& m, const IslemRow& row, bool refund, qint64 carpan,
                        int islemId) {
    m = MakbuzData{};
    m.SITE_ISMI = row.SITE_ADI;
    m.UnitePrice = ShortPrice(row.T0);
    m.ABONE_ISMI = row.ISIM;
    m.APARTMAN = row.APARTMAN;
    m.KAT = row.KAT;
    m.DAIRE = row.DAIRE_NO;
    m.ADRES = row.ADRES;
    m.TEL1 = row.TEL1;
    m.TEL2 = row.TEL2;
    m.SAYAC_SERINO = row.SAYAC_NO;
    m.FATURA_NO = QString::number(islemId);
    m.Odeme = loadingFormText(row.PESIN_ODEME ? "IDS_7" : "IDS_8");
    m.Carpan = qint32(carpan);
    if (refund) {
        const qint64 returned = qint64(row.RKONTOR) * carpan;
        m.KONTOR = QString::number(row.RKONTOR);
        const QString kwh = KwhText(KwhFor(returned, carpan, row.T0));
        m.KWH = kwh.isEmpty() ? QStringLiteral("0 kWh") : kwh;
        m.YUKLENME_TARIHI = DateTimeText(row.YUKLENME_TS, false);
        m.TAHSIL_EDILEN_PARA = FormatMessage(
            loadingFormText("IDS_17"),
            {m.YUKLENME_TARIHI, m.KWH, QString::number(returned), Sayi2Str(returned)});
    } else {
        const qint64 paid = row.TKONTOR;
        m.KONTOR = QString::number(row.KONTOR);
        m.KWH = KwhText(KwhFor(paid, carpan, row.T0));
        m.YUKLENME_TARIHI = DateTimeText(row.YUKLENME_TS, true);
        m.TAHSIL_EDILEN_PARA =
            FormatMessage(loadingFormText("IDS_6"),
                          {m.YUKLENME_TARIHI, m.KWH, QString::number(paid), Sayi2Str(paid)});
    }
}

TPendingSettler::Result TPendingSettler::record(const TPendingIslem& p, const IslemRow& row) {
    Result r;
    r.verdict = TPendingVerdict::Written;
    r.islemId = dm_.CompletePending(p.id, row);
    const bool refund = p.kind == TPendingIslem::Kind::Refund;
    MakbuzData& m = Makbuz();
    FillReceiptFromRow(m, row, refund, qint64(p.carpan), r.islemId);
    TReceiptDocument& doc = refund ? dm_.fr_Iade : dm_.fr_Makbuz;
    doc.Prepare();
    const QString path = MakbuzPdfPath(m.FATURA_NO);
    const TReceiptResult saved =
        doc.ExportPdf(path, m.ABONE_ISMI + loadingFormText("IDS_9"), m.TAHSIL_EDILEN_PARA);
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
