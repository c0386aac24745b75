#include "carddesk.h"

#include <QCoreApplication>
#include <cmath>

#include "appsettings.h"
#include "busypointer.h"
#include "cardformat.h"
#include "cardimage.h"
#include "databasetexts.h"
#include "link.h"
#include "localclock.h"
#include "receipt.h"
#include "receiptdata.h"
#include "receiptprinter.h"
#include "sayi2str.h"
#include "tdm.h"
#include "texttable.h"

quint16 TCardDesk::LastRefundCredit = 0;
QString TCardDesk::LastRefundKwhText;

namespace {
// Fixed Turkish texts, the same in every language.
const QString kBalanceTooLarge = QStringLiteral("Geçmiş bakiyeniz dolaysıyla kontör yüklenemiyor!");
const QString kNotMultipleAfterBalance = QStringLiteral(
    "Geçmiş bakiyeniz dolaysıyla kalan %0:s TL %1:d nin katı olmadığı için yükleme yapılamaz!");
const QString kNotMultiple =
    QStringLiteral(" %0:s TL %1:d nin katı olmadığı için yükleme yapılamaz!");
const QString kBalanceDeducted =
    QStringLiteral("Geçmiş bakiyeniz dolaysıyla %0:s TL karşılığı kontör yüklenecek");
const QString kConfirmLine = QStringLiteral("%0:s TL karşılığında %1:d Kontör yüklenecektir.");
const QString kRestorePrefixTr =
    QStringLiteral("Yüklemeden Öncesi eski miktar tekrar yuklenecek : ");
const QString kRestorePrefixEn = QStringLiteral("Before re-install the old amount : ");
const QString kCrLf = QStringLiteral("\r\n");

constexpr qint64 kCardCreditLimit = 65535;

// The invoice as the card gives it back, without the terminator byte the
// device keeps after it.
QString storedInvoice(const QString& faturaNo) {
    qsizetype n = faturaNo.size();
    while (n > 0 && faturaNo.at(n - 1).unicode() < 0x20) --n;
    return faturaNo.left(n);
}

double kontorValue(const TCardValues& v) {
    if (v.Kontor.isNull()) return 0;
    bool ok = false;
    const double k = v.Kontor.toDouble(&ok);
    return ok ? k : 0;
}

QString number(qint64 n) {
    return QString::number(n);
}

// The operation row with the subscriber's copy of its details.
IslemRow subscriberRow(const TAbone& a) {
    IslemRow r;
    r.ISIM = FieldText(a.ISIM);
    r.ADRES = FieldText(a.ADRES);
    r.TEL1 = FieldText(a.TEL1);
    r.TEL2 = FieldText(a.TEL2);
    r.APARTMAN = FieldText(a.APARTMAN);
    r.KAT = FieldText(a.KAT);
    r.DAIRE_NO = FieldText(a.DAIRE_NO);
    r.SITE_ADI = AppSettings.SiteIsmi;
    r.OPERATOR = OperatorName;
    return r;
}

}  // namespace

void PutCardValues(IslemRow& r, const TRFIDPARAM& card, const TCardSerial& serial) {
    r.FATURA_NO = storedInvoice(card.FaturaNo);
    r.T0 = card.T0;
    r.T1 = card.T1;
    r.T2 = card.T2;
    r.T3 = card.T3;
    r.T4 = card.T4;
    r.TAHSILAT_YERI = card.TahsilatYeri;
    r.COKLU_TARIFE = card.CokluTarifeAktif;
    r.DUSUK_ALARM = card.DusukAlarm;
    r.TARIFE_YAPISI = card.TekTarife;
    r.KART_SERINO = serial.toHex();
    r.CIHAZ_ID = 0;
    r.YUKLENME_TS = card.TarihSaat;
}

TRFIDPARAM ExpectedReadBack(const TRFIDPARAM& card) {
    TRFIDPARAM expected;
    DecodeCardImage(EncodeCardImage(card, LocalNow()), expected);
    expected.TarihSaat = QDateTime();
    return expected;
}

namespace {
void fillSubscriberReceipt(MakbuzData& m, const TAbone& a) {
    m.ABONE_ISMI = FieldText(a.ISIM);
    m.APARTMAN = FieldText(a.APARTMAN);
    m.KAT = FieldText(a.KAT);
    m.DAIRE = FieldText(a.DAIRE_NO);
    m.ADRES = FieldText(a.ADRES);
    m.TEL1 = FieldText(a.TEL1);
    m.TEL2 = FieldText(a.TEL2);
}
}  // namespace

TAbone TAbone::FromCurrentRow(const TQueryDataSet& ds) {
    TAbone a;
    if (!ds.isOpen() || ds.recNo() < 0) return a;
    const QStringList fields = ds.fieldNames();
    auto field = [&](const char* name) {
        const QString f = QLatin1String(name);
        return fields.contains(f) ? ds.fieldByName(f) : QVariant();
    };
    a.present = true;
    a.ID = field("ID");
    a.ISIM = field("ISIM");
    a.ADRES = field("ADRES");
    a.APARTMAN = field("APARTMAN");
    a.KAT = field("KAT");
    a.DAIRE_NO = field("DAIRE_NO");
    a.TEL1 = field("TEL1");
    a.TEL2 = field("TEL2");
    a.SAYAC_NO = field("SAYAC_NO");
    a.BAKIYE = field("BAKIYE");
    a.CARPAN = field("CARPAN");
    return a;
}

qint64 MultiplierOf(const TAbone& a) {
    const auto c = ReadNumber(FieldText(a.CARPAN));
    return c ? AsWholeNumber(*c) : 1;
}

double BalanceOf(const TAbone& a) {
    return ReadNumber(FieldText(a.BAKIYE)).value_or(0);
}

std::optional<quint32> MeterOf(const TAbone& a) {
    const QString s = FieldText(a.SAYAC_NO).trimmed();
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    if (s.isEmpty() || s.size() > 18) return std::nullopt;
    return static_cast<quint32>(s.toULongLong() % 100000000ULL);
}

TRFIDPARAM CardFromValues(const TCardValues& v, quint32 meter) {
    TRFIDPARAM c;
    c.SeriNo = meter;
    c.FaturaNo = v.FaturaNo.left(6);
    c.T1 = ReadPrice(v.T1);
    c.T2 = ReadPrice(v.T2);
    c.T3 = ReadPrice(v.T3);
    c.T4 = ReadPrice(v.T4);
    c.T0 = ReadPrice(v.T0);
    c.CokluTarifeAktif = v.CokluTarife;
    const auto tariff = ReadDecimalInteger(v.TarifeYapisi);
    c.TekTarife = static_cast<quint8>(((tariff ? *tariff : 1) % 128 + 128) % 128);
    const auto alarm = ReadDecimalInteger(v.DusukAlarm);
    c.DusukAlarm = static_cast<quint8>(((alarm ? *alarm : 10) % 256 + 256) % 256);
    c.TahsilatYeri = v.TahsilatYeri.left(4);
    return c;
}

// ---------------------------------------------------------------------------

// A running command: every card command of the window off and the busy
// pointer on, both restored on every way out. Dialogs are shown with the
// normal pointer.
class TCardDesk::Run {
  public:
    explicit Run(TCardDeskView& view) : view_(view) { start(); }
    ~Run() { finish(); }
    void start() {
        if (!running_) {
            running_ = true;
            view_.setCommandRunning(true);
        }
        pointer_.emplace();
    }
    // Normal pointer and the commands usable again.
    void finish() {
        pointer_.reset();
        if (running_) {
            running_ = false;
            view_.setCommandRunning(false);
        }
    }
    void releasePointer() { pointer_.reset(); }
    // Runs a dialog with the normal pointer.
    template <typename F>
    auto withNormalPointer(F f) {
        const bool busy = pointer_.has_value();
        pointer_.reset();
        auto result = f();
        if (busy) pointer_.emplace();
        return result;
    }

  private:
    TCardDeskView& view_;
    bool running_ = false;
    std::optional<BusyPointer> pointer_;
};

TCardDesk::TCardDesk(TDM& dm, const TTextTable& texts, TCardDeskView& view)
    : dm_(dm), texts_(texts), view_(view) {}

QString TCardDesk::text(const char* key) const {
    return texts_.GetTextOrDefault(QLatin1String(key));
}

QString TCardDesk::format(const char* key, const QStringList& args) const {
    return FormatMessage(text(key), args);
}

void TCardDesk::say(Run* run, Prompts::Kind kind, const QString& message,
                    std::optional<QString> title) {
    auto show = [&] {
        ShowMessage(view_.dialogParent(), kind, message, title);
        return true;
    };
    if (run)
        run->withNormalPointer(show);
    else
        show();
}

bool TCardDesk::ask(Run* run, const QString& question, Prompts::Kind kind) {
    auto show = [&] { return AskYesNo(view_.dialogParent(), question, kind); };
    return run ? run->withNormalPointer(show) : show();
}

void TCardDesk::sayDeviceFailure(Run* run, DeviceFailure f, const QString& portName) {
    const char* key = kLoadingFormDeviceKeys.key(f);
    if (!key) return;
    say(run, Prompts::Kind::Plain,
        f == DeviceFailure::DeviceLost ? format(key, {portName}) : text(key));
}

template <typename Result, typename Work>
Result TCardDesk::guarded(Work work) {
    try {
        return work();
    } catch (const DatabaseError& e) {
        say(nullptr, Prompts::Kind::Error, DatabaseFailureText(e));
    } catch (const std::exception& e) {
        say(nullptr, Prompts::Kind::Error,
            format("UNEXPECTED_ERROR", {QString::fromStdString(e.what())}));
    }
    return Result{};
}

// --- kWh preview

QString TCardDesk::ComputeKwh(qint64 amount, qint64 multiplier, double price) {
    SonYuklenenKWH = KwhFor(amount, multiplier, price);
    return KwhText(SonYuklenenKWH);
}

QString TCardDesk::KwhPreview(const TAbone& a, const TCardValues& v) {
    QString heading = text("IDS_29");
    if (!a.present) {
        // Without a subscriber there is no balance or multiplier to go by.
        SonYuklenenKWH = 0;
    } else {
        const QString kwh = ComputeKwh(AsWholeNumber(kontorValue(v) - BalanceOf(a)),
                                       MultiplierOf(a), ReadNumber(v.T0).value_or(0));
        if (!kwh.isEmpty()) heading += kwh;
    }
    view_.setHeading(heading);
    return heading;
}

// --- the load

TCardOutcome TCardDesk::Load(const TAbone& abone, const TCardValues& values) {
    return guarded<TCardOutcome>([&] { return load(abone, values); });
}

TCardOutcome TCardDesk::load(const TAbone& a, const TCardValues& v) {
    TCardOutcome out;
    if (!a.present) {
        say(nullptr, Prompts::Kind::Warning, text("NO_SUBSCRIBER"));
        return out;
    }
    const double K = AsWholeNumber(kontorValue(v));
    const double B = BalanceOf(a);
    const qint64 C = MultiplierOf(a);
    // A multiplier of 0 or below would divide by zero or give negative credit.
    if (C <= 0) {
        say(nullptr, Prompts::Kind::Error, format("BAD_MULTIPLIER", {FieldText(a.CARPAN)}));
        return out;
    }
    if (K - B < 0) {
        say(nullptr, Prompts::Kind::Error, kBalanceTooLarge, QString());
        return out;
    }
    const qint64 paidAfterBalance = AsWholeNumber(K - B);
    if (B > 0 && paidAfterBalance % C > 0) {
        say(nullptr, Prompts::Kind::Error,
            FormatMessage(kNotMultipleAfterBalance, {Money(K - B), number(C)}));
        return out;
    }
    if (B <= 0 && qint64(K) % C > 0) {
        say(nullptr, Prompts::Kind::Error, FormatMessage(kNotMultiple, {Money(K), number(C)}));
        return out;
    }
    // A quotient with a fraction (a balance below zero or with kuruş) is no
    // whole number of units either.
    const double quotient = (K - B) / double(C);
    if (quotient != std::floor(quotient)) {
        say(nullptr, Prompts::Kind::Error,
            FormatMessage(B > 0 ? kNotMultipleAfterBalance : kNotMultiple,
                          {Money(K - B), number(C)}));
        return out;
    }
    const qint64 units = qint64(quotient);
    if (units > kCardCreditLimit) {
        say(nullptr, Prompts::Kind::Error,
            format("CREDIT_TOO_LARGE", {Money(K - B), number(C), number(units)}));
        return out;
    }
    const quint16 N = quint16(units);
    if (B > 0 &&
        !ask(nullptr, FormatMessage(kBalanceDeducted, {Money(K - B)}), Prompts::Kind::Warning))
        return out;

    const QString heading = KwhPreview(a, v);
    if (FieldText(a.SAYAC_NO).trimmed().isEmpty()) return out;
    const auto meter = MeterOf(a);
    if (!meter) {
        say(nullptr, Prompts::Kind::Error, format("BAD_METER_NO", {FieldText(a.SAYAC_NO)}));
        return out;
    }
    if (!ask(nullptr, heading + kCrLf +
                          FormatMessage(kConfirmLine, {Money(K - B), number(units % 65536)}) +
                          kCrLf + text("IDS_1")))
        return out;

    Run run(view_);
    TCardSession session(AppSettings.PortNum, [this](DeviceStep s) { view_.setDeviceStep(s); });
    TRFIDPARAM old;
    TCardSerial serial;
    if (!prepareCard(run, session, serial, old)) return out;
    auto stop = [&] { stopCommand(run, session); };

    TRFIDPARAM card = CardFromValues(v, *meter);
    // A card that carries another meter may be re-assigned, but not unnoticed.
    if (old.SeriNo != 0 && old.SeriNo != card.SeriNo &&
        !ask(&run, format("OTHER_CARD_LOAD", {number(old.SeriNo), number(card.SeriNo)}))) {
        stop();
        return out;
    }
    if (old.Kontor + units > kCardCreditLimit) {
        stop();
        say(&run, Prompts::Kind::Error,
            format("CARD_CREDIT_TOO_LARGE",
                   {number(old.Kontor), number(units), number(old.Kontor + units)}));
        return out;
    }
    if (old.Kontor > 0 &&
        !ask(&run, format("KONTOR_EXISTS", {number(old.Kontor), number(old.Kontor + N)}))) {
        stop();
        return out;
    }

    // Before the card is written the operation is kept as a pending entry, so
    // that a crash between the write and the row loses nothing.
    TPendingIslem pending;
    pending.kind = TPendingIslem::Kind::Load;
    pending.created = LocalNow();
    pending.creditBefore = old.Kontor;
    pending.creditAfter = old.Kontor + N;
    pending.carpan = C;
    pending.bakiye = B;
    IslemRow row = subscriberRow(a);
    row.SAYAC_NO = number(card.SeriNo);
    row.KONTOR = N;
    row.RKONTOR = 0;
    row.TKONTOR = int(K);
    row.PESIN_ODEME = v.PesinOdeme;
    row.KWH = SonYuklenenKWH;
    PutCardValues(row, ExpectedReadBack(card), serial);
    pending.row = row;
    const qint64 pendingId = beginPending(run, session, pending);
    if (pendingId == 0) return out;
    out.pendingId = pendingId;

    // The write, and the check read; a failed check read writes once more.
    card.Kontor = quint16(old.Kontor + N);
    DeviceFailure f = session.Write(card);
    bool written = f == DeviceFailure::None;
    TRFIDPARAM recorded = card;
    DeviceFailure checkFailure = DeviceFailure::None;
    if (written) {
        TRFIDPARAM after;
        checkFailure = session.Read(after, true);
        // A device lost after its verified write is not written again: its
        // port is closed.
        if (checkFailure != DeviceFailure::None && checkFailure != DeviceFailure::DeviceLost) {
            TRFIDPARAM again = card;
            again.Kontor = quint16(old.Kontor + N);
            if (session.Write(again) == DeviceFailure::None) recorded = again;
            checkFailure = session.Read(after, true);
        }
    }
    const DeviceFailure writeFailure = f;
    const QString portName = session.portName();
    session.Close();
    view_.setReturnKontor(number(N));

    if (!written) {
        afterFailedWrite(
            run, out, writeFailure, portName, old.Kontor,
            [&] {
                const QString t = ComputeKwh(qint64(old.Kontor) * C, C, old.T0);
                return t.isEmpty() ? QStringLiteral("0 kWh") : t;
            }(),
            a, v);
        return out;
    }
    out.written = true;

    recorded.Kontor = N;
    row = subscriberRow(a);
    row.SAYAC_NO = number(recorded.SeriNo);
    row.KONTOR = N;
    row.RKONTOR = 0;
    row.TKONTOR = int(K);
    row.PESIN_ODEME = v.PesinOdeme;
    row.KWH = pending.row.KWH;
    PutCardValues(row, recorded, serial);
    const int islemId = complete(run, pendingId, row);
    if (islemId == 0) return out;
    out.islemId = islemId;
    out.pendingId = 0;

    MakbuzData& m = Makbuz();
    m = MakbuzData{};
    m.SITE_ISMI = AppSettings.SiteIsmi;
    m.KONTOR = number(N);
    m.KWH = ComputeKwh(qint64(K), C, ReadNumber(v.T0).value_or(0));
    m.UnitePrice = ReadNumber(v.T0) ? ShortPrice(*ReadNumber(v.T0)) : v.T0;
    fillSubscriberReceipt(m, a);
    m.SAYAC_SERINO = number(recorded.SeriNo);
    m.YUKLENME_TARIHI = DateTimeText(recorded.TarihSaat, true);
    m.FATURA_NO = number(islemId);
    m.TAHSIL_EDILEN_PARA =
        format("IDS_6", {m.YUKLENME_TARIHI, m.KWH, number(qint64(K)), Sayi2Str(qint64(K))});
    m.Odeme = text(v.PesinOdeme ? "IDS_7" : "IDS_8");
    m.Carpan = qint32(C);
    bIade = false;
    saveReceipt(run, false, islemId, out);
    if (checkFailure == DeviceFailure::DeviceLost)
        sayDeviceFailure(&run, checkFailure, portName);
    else if (checkFailure != DeviceFailure::None)
        say(&run, Prompts::Kind::Warning, text("CHECK_READ_FAILED"));
    return out;
}

void TCardDesk::stopCommand(Run& run, TCardSession& session) {
    run.finish();
    session.Close();
}

bool TCardDesk::prepareCard(Run& run, TCardSession& session, TCardSerial& serial,
                            TRFIDPARAM& card) {
    DeviceFailure f = session.Open();
    if (f == DeviceFailure::None) f = session.ReadSerial(serial);
    if (f == DeviceFailure::None) f = session.Read(card);
    if (f == DeviceFailure::None) return true;
    stopCommand(run, session);
    sayDeviceFailure(&run, f, session.portName());
    return false;
}

qint64 TCardDesk::beginPending(Run& run, TCardSession& session, const TPendingIslem& pending) {
    try {
        return dm_.BeginPending(pending);
    } catch (const DatabaseError& e) {
        stopCommand(run, session);
        say(&run, Prompts::Kind::Error, format("DB_NOT_STARTED", {DatabaseFailureText(e)}));
        return 0;
    }
}

int TCardDesk::complete(Run& run, qint64 pendingId, const IslemRow& row) {
    for (;;) {
        try {
            return dm_.CompletePending(pendingId, row);
        } catch (const DatabaseError& e) {
            const QString question =
                format("DB_NOT_RECORDED", {DatabaseFailureText(e), number(pendingId)});
            if (!ask(&run, question, Prompts::Kind::Warning)) return 0;
        }
    }
}

void TCardDesk::afterFailedWrite(Run& run, TCardOutcome& out, DeviceFailure failure,
                                 const QString& portName, quint16 credit, const QString& kwhText,
                                 const TAbone& a, const TCardValues& v) {
    if (failure == DeviceFailure::DeviceLost)
        sayDeviceFailure(&run, failure, portName);
    else
        say(&run, Prompts::Kind::Plain, text("IDS_12"));
    out.restored = RestorePreviousCredit(run, credit, kwhText, a, v);
    if (out.restored) {
        try {
            dm_.DiscardPending(out.pendingId);
            out.pendingId = 0;
        } catch (const DatabaseError&) {
            // Left to be settled: the card holds its former credit.
        }
    }
    if (out.pendingId != 0) {
        run.finish();
        say(&run, Prompts::Kind::Warning, format("PENDING_KEPT", {number(out.pendingId)}));
    }
}

bool TCardDesk::saveReceipt(Run& run, bool refund, int islemId, TCardOutcome& out) {
    const MakbuzData& m = Makbuz();
    TReceiptDocument& doc = refund ? dm_.fr_Iade : dm_.fr_Makbuz;
    doc.Prepare();
    const QString path = MakbuzPdfPath(m.FATURA_NO);
    const TReceiptResult r =
        doc.ExportPdf(path, m.ABONE_ISMI + text("IDS_9"), m.TAHSIL_EDILEN_PARA);
    if (!r) {
        say(&run, Prompts::Kind::Error, format("RECEIPT_NOT_SAVED", {number(islemId), r.error}));
        return false;
    }
    out.receiptPath = path;
    say(&run, Prompts::Kind::Plain, text("IDS_11"));
    return true;
}

bool TCardDesk::RestorePreviousCredit(Run& run, quint16 P, const QString& T, const TAbone& a,
                                      const TCardValues& v) {
    for (;;) {
        if (FieldText(a.SAYAC_NO).trimmed().isEmpty()) return false;
        const auto meter = MeterOf(a);
        if (!meter) return false;
        const QString question = (AppSettings.Dil == 2 ? kRestorePrefixTr : kRestorePrefixEn) + T +
                                 kCrLf + number(P) + text("IDS_0") + kCrLf + text("IDS_1");
        if (!run.withNormalPointer([&] { return AskYesOnly(view_.dialogParent(), question); }))
            return false;
        run.start();
        TCardSession session(AppSettings.PortNum, [this](DeviceStep s) { view_.setDeviceStep(s); });
        TRFIDPARAM card;
        TCardSerial serial;
        if (!prepareCard(run, session, serial, card)) return false;
        TRFIDPARAM restore = CardFromValues(v, *meter);
        if (card.Kontor > 0) {
            const QString exists = format("KONTOR_EXISTS", {number(card.Kontor), number(P)});
            if (!run.withNormalPointer([&] { return AskYesOnly(view_.dialogParent(), exists); })) {
                stopCommand(run, session);
                return false;
            }
        }
        restore.Kontor = P;
        const DeviceFailure f = session.Write(restore);
        session.Close();
        if (f == DeviceFailure::None) {
            say(&run, Prompts::Kind::Plain, text("IDS_11"));
            return true;
        }
        // A device gone in the middle of the write is said as such first.
        if (f == DeviceFailure::DeviceLost) sayDeviceFailure(&run, f, session.portName());
        if (!ask(&run, text("IDS_15"))) return false;
    }
}

// --- the refund

TCardOutcome TCardDesk::Refund(const TAbone& abone, const TCardValues& values) {
    return guarded<TCardOutcome>([&] { return refund(abone, values); });
}

TCardOutcome TCardDesk::refund(const TAbone& a, const TCardValues& v) {
    TCardOutcome out;
    if (!a.present) {
        say(nullptr, Prompts::Kind::Warning, text("NO_SUBSCRIBER"));
        return out;
    }
    if (!ask(nullptr, text("IDS_16"))) return out;
    KwhPreview(a, v);
    if (FieldText(a.SAYAC_NO).trimmed().isEmpty()) return out;
    const auto meter = MeterOf(a);
    if (!meter) {
        say(nullptr, Prompts::Kind::Error, format("BAD_METER_NO", {FieldText(a.SAYAC_NO)}));
        return out;
    }
    const qint64 C = MultiplierOf(a);
    if (C <= 0) {
        say(nullptr, Prompts::Kind::Error, format("BAD_MULTIPLIER", {FieldText(a.CARPAN)}));
        return out;
    }

    Run run(view_);
    TCardSession session(AppSettings.PortNum, [this](DeviceStep s) { view_.setDeviceStep(s); });
    TRFIDPARAM card;
    TCardSerial serial;
    if (!prepareCard(run, session, serial, card)) return out;
    auto stop = [&] { stopCommand(run, session); };
    const quint32 S = *meter;
    // The credit of someone else's card is not refunded to this subscriber.
    if (card.SeriNo != S) {
        stop();
        say(&run, Prompts::Kind::Error,
            format("OTHER_CARD_REFUND", {number(card.SeriNo), number(S)}));
        return out;
    }
    if (card.Kontor > 0 && !ask(&run, format("KONTOR_EXISTS", {number(card.Kontor), number(0)}))) {
        stop();
        return out;
    }
    LastRefundCredit = card.Kontor;
    {
        const QString t = ComputeKwh(qint64(card.Kontor) * C, C, card.T0);
        LastRefundKwhText = t.isEmpty() ? QStringLiteral("0 kWh") : t;
    }

    auto refundRow = [&](const TRFIDPARAM& c) {
        IslemRow r = subscriberRow(a);
        r.SAYAC_NO = number(S);
        r.KONTOR = 0;
        r.RKONTOR = LastRefundCredit;
        r.TKONTOR = int(-(qint64(LastRefundCredit) * C));
        r.PESIN_ODEME = v.PesinOdeme;
        r.KWH = SonYuklenenKWH;
        PutCardValues(r, c, serial);
        return r;
    };
    TPendingIslem pending;
    pending.kind = TPendingIslem::Kind::Refund;
    pending.created = LocalNow();
    pending.creditBefore = card.Kontor;
    pending.creditAfter = 0;
    pending.carpan = C;
    pending.bakiye = BalanceOf(a);
    pending.row = refundRow(card);
    pending.row.YUKLENME_TS = QDateTime();
    const qint64 pendingId = beginPending(run, session, pending);
    if (pendingId == 0) return out;
    out.pendingId = pendingId;

    card.Kontor = 0;
    DeviceFailure f = session.Write(card);
    const QString portName = session.portName();
    session.Close();
    if (f != DeviceFailure::None) {
        afterFailedWrite(run, out, f, portName, LastRefundCredit, LastRefundKwhText, a, v);
        return out;
    }
    out.written = true;

    const IslemRow row = refundRow(card);
    const int islemId = complete(run, pendingId, row);
    if (islemId == 0) return out;
    out.islemId = islemId;
    out.pendingId = 0;

    const qint64 returned = qint64(LastRefundCredit) * C;
    MakbuzData& m = Makbuz();
    m = MakbuzData{};
    m.SITE_ISMI = AppSettings.SiteIsmi;
    m.KONTOR = number(LastRefundCredit);
    m.UnitePrice = ShortPrice(card.T0);
    m.KWH = LastRefundKwhText;
    fillSubscriberReceipt(m, a);
    m.SAYAC_SERINO = number(card.SeriNo);
    m.YUKLENME_TARIHI = DateTimeText(LocalNow(), false);
    m.FATURA_NO = number(islemId);
    m.TAHSIL_EDILEN_PARA =
        format("IDS_17", {m.YUKLENME_TARIHI, m.KWH, number(returned), Sayi2Str(returned)});
    m.Odeme = text(v.PesinOdeme ? "IDS_7" : "IDS_8");
    m.Carpan = qint32(C);
    bIade = true;
    view_.setReturnKontor(QStringLiteral("0"));
    saveReceipt(run, true, islemId, out);
    return out;
}

// --- read card, print

bool TCardDesk::ReadCardIntoSearch() {
    return guarded<bool>([&] { return readCardIntoSearch(); });
}

bool TCardDesk::readCardIntoSearch() {
    Run run(view_);
    QCoreApplication::processEvents();
    TCardSession session(AppSettings.PortNum, [this](DeviceStep s) { view_.setDeviceStep(s); });
    DeviceFailure f = session.Open();
    if (f != DeviceFailure::None) {
        stopCommand(run, session);
        sayDeviceFailure(&run, f, session.portName());
        return false;
    }
    TRFIDPARAM card;
    f = session.Read(card);
    run.releasePointer();
    if (f == DeviceFailure::None)
        view_.showReadCard(ZeroPadNumber(card.SeriNo, 8), card.Kontor);
    else if (f == DeviceFailure::DeviceLost)
        sayDeviceFailure(&run, f, session.portName());
    else
        say(&run, Prompts::Kind::Plain, text("IDS_12"));
    session.Close();
    return f == DeviceFailure::None;
}

void TCardDesk::Print() {
    guarded<bool>([&] {
        const TReceiptDocument& doc = bIade ? dm_.fr_Iade : dm_.fr_Makbuz;
        if (!doc.isPrepared()) {
            say(nullptr, Prompts::Kind::Information, text("NOTHING_TO_PRINT"));
            return false;
        }
        const TReceiptResult r = PrintReceipt(doc);
        if (!r) say(nullptr, Prompts::Kind::Error, format("PRINT_FAILED", {r.error}));
        return r.ok;
    });
}
