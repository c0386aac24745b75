/*
 * Runs the card loader's commands for one subscriber: loading credit, refunding it, reading a card
 * into the search, and printing the last receipt. Each public command goes through guarded, which
 * turns database and other exceptions into an error message and an empty result. A load or refund
 * checks the window's values and the subscriber, reads the card, stops on any pending entry for
 * that card or meter, and records a pending entry before writing. It then writes the card and
 * turns the entry into an operation row with a receipt. A failed write leads to an offer to put
 * the former credit back on the same card. Run keeps the window's commands off and the busy
 * pointer on while the device is in use; the shared receipt data and bIade tell Print which
 * document to send.
 */
#include "carddesk.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

#include "appsettings.h"
#include "busypointer.h"
#include "cardformat.h"
#include "cardimage.h"
#include "codepage.h"
#include "databasetexts.h"
#include "link.h"
#include "localclock.h"
#include "pendingsettle.h"
#include "receipt.h"
#include "receiptdata.h"
#include "receiptprinter.h"
#include "rights.h"
#include "sayi2str.h"
#include "tdm.h"
#include "texttable.h"

// Shared by every TCardDesk: the credit the last refund took off its card. It is set before the
// card is cleared, so the refund row, the restore offer and the receipt still have it after the
// write.
quint16 TCardDesk::LastRefundCredit = 0;
QString TCardDesk::LastRefundKwhText;

namespace {
// Fixed Turkish texts, the same in every language.
const QString kBalanceTooLarge = QStringLiteral("Geçmiş bakiyeniz dolaysıyla kontör yüklenemiyor!");
// The %0 and %1 placeholders are filled by FormatMessage, with the money text first and the
// multiplier second.
const QString kNotMultipleAfterBalance = QStringLiteral(
    "Geçmiş bakiyeniz dolaysıyla kalan %0:s TL %1:d nin katı olmadığı için yükleme yapılamaz!");
const QString kNotMultiple =
    QStringLiteral(" %0:s TL %1:d nin katı olmadığı için yükleme yapılamaz!");
const QString kBalanceDeducted =
    QStringLiteral("Geçmiş bakiyeniz dolaysıyla %0:s TL karşılığı kontör yüklenecek");
const QString kConfirmLine = QStringLiteral("%0:s TL karşılığında %1:d Kontör yüklenecektir.");
// Chosen when AppSettings.Dil is 2; any other language setting uses the English prefix below.
const QString kRestorePrefixTr =
    QStringLiteral("Yüklemeden Öncesi eski miktar tekrar yuklenecek : ");
const QString kRestorePrefixEn = QStringLiteral("Before re-install the old amount : ");
// Joins the lines of the confirmation and restore questions.
const QString kCrLf = QStringLiteral("\r\n");

// The card holds its credit in 16 bits, so this is the largest credit it can carry. Both the units
// of one load and the card's credit after the load are checked against it.
constexpr qint64 kCardCreditLimit = 65535;
// The sum row's editor goes up to this many lira.
constexpr qint64 kMaxSumPaid = 300000;
// The card keeps prices as whole hundredths in 16 bits.
constexpr qint64 kMaxPriceHundredths = 65535;

// The invoice as the card gives it back, without the terminator byte the
// device keeps after it.
QString storedInvoice(const QString& faturaNo) {
    // Drops trailing characters below 0x20. For example, "123456" followed by one such byte gives
    // "123456"; a value made only of such characters gives an empty string.
    qsizetype n = faturaNo.size();
    while (n > 0 && faturaNo.at(n - 1).unicode() < 0x20) --n;
    return faturaNo.left(n);
}

// A money amount as the load's messages show it: "#,##0.00".
QString money(TMoney m) {
    // Uses the system locale's group separator, so the same amount can read differently on other
    // machines.
    return m.toGroupedText(QLocale::system().groupSeparator());
}

// The time a write stamps on the card, taken now: to the minute, as the card
// keeps it.
QDateTime writeStampNow() {
    // Seconds and milliseconds are dropped, so 14:37:52 becomes 14:37:00. The same value goes to
    // the pending entry and to the card write, so the two can be compared exactly.
    const QDateTime now = LocalNow();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
}

QString number(qint64 n) {
    return QString::number(n);
}

// The operation row with the subscriber's copy of its details.
IslemRow subscriberRow(const TAbone& a) {
    // Only the subscriber's details are filled here; the site name and operator come from global
    // settings. Callers add the meter, credits, payment and card values.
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

// Copies what the card says into the operation row; the card's credit is not among these fields.
// CIHAZ_ID is always 0, and the serial is stored as hex text. It is called with the expected
// read-back for the pending row and with the card as written for the final row.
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

// Encoding and decoding again gives the values a later read of the card would return, not the
// values as typed. The stamp is cleared so that the caller sets the one it writes.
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

// Gives an absent subscriber (present false) when the dataset is closed or has no current record.
// A missing column gives a null value, which the readers below treat as multiplier 1, balance
// zero, or a missing meter.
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

// A null multiplier counts as 1. Typed text is tried first; if that fails, the value is read as a
// stored REAL. Either way only a whole number of at least 1 passes, so "2" gives 2 while "2.5",
// "0" and "-1" give nothing.
std::optional<qint64> MultiplierOf(const TAbone& a) {
    if (a.CARPAN.isNull()) return 1;
    const auto c = TMoney::Parse(FieldText(a.CARPAN));
    // The REAL column gives "2" or "2.5"; only a whole number of at least 1 is
    // a multiplier.
    if (!c) {
        const auto stored = ReadNumber(FieldText(a.CARPAN));
        if (!stored) return std::nullopt;
        const auto exact = TMoney::FromStoredReal(*stored);
        if (!exact || !exact->isWholeLira() || exact->wholeLira() < 1) return std::nullopt;
        return exact->wholeLira();
    }
    if (!c->isWholeLira() || c->wholeLira() < 1) return std::nullopt;
    return c->wholeLira();
}

// Null or blank is a zero balance. Text that parses as money is taken as it is; otherwise the
// value is read as a stored real, and nothing is returned when neither works. Kuruş are allowed
// here, and load refuses them.
std::optional<TMoney> BalanceOf(const TAbone& a) {
    if (a.BAKIYE.isNull() || FieldText(a.BAKIYE).trimmed().isEmpty()) return TMoney();
    if (const auto typed = TMoney::Parse(FieldText(a.BAKIYE))) return typed;
    const auto stored = ReadNumber(FieldText(a.BAKIYE));
    return stored ? TMoney::FromStoredReal(*stored) : std::nullopt;
}

// A blank sum is 0. Otherwise it must be whole lira from 0 to 300000: "150.50" and "-5" give
// nothing.
std::optional<qint64> SumPaidOf(const TCardValues& v) {
    if (v.Kontor.isNull() || FieldText(v.Kontor).trimmed().isEmpty()) return 0;
    const auto k = TMoney::Parse(FieldText(v.Kontor));
    if (!k || !k->isWholeLira() || k->wholeLira() < 0 || k->wholeLira() > kMaxSumPaid)
        return std::nullopt;
    return k->wholeLira();
}

// Only decimal digits are allowed, 1 to 18 of them, so the number fits in an unsigned 64-bit
// value. Only the last 8 digits are kept: "123456789" becomes 23456789. An empty text passes the
// digit loop but is then refused.
std::optional<quint32> MeterOf(const TAbone& a) {
    const QString s = FieldText(a.SAYAC_NO).trimmed();
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    if (s.isEmpty() || s.size() > 18) return std::nullopt;
    return static_cast<quint32>(s.toULongLong() % 100000000ULL);
}

// Builds the card's values from the window, without its credit, which callers set just before
// writing. The invoice is cut to 6 characters and the collection place to 4. An unreadable tariff
// becomes 1 and an unreadable alarm becomes 10, and both are folded into their ranges, so -1 gives
// tariff 127 and 300 gives alarm 44. Values that passed refusedValue are never changed by this
// folding.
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
    // The destructor calls finish, so every return from a command, including unwinding from an
    // exception, turns the commands back on.
    explicit Run(TCardDeskView& view) : view_(view) { start(); }
    ~Run() { finish(); }
    // Can be called again after finish. It turns the commands off only if they are on, but it
    // always brings the busy pointer back.
    void start() {
        if (!running_) {
            running_ = true;
            view_.setCommandRunning(true);
        }
        pointer_.emplace();
    }
    // Normal pointer and the commands usable again.
    void finish() {
        // Once finished, withNormalPointer no longer brings the pointer back, so messages shown
        // after finish keep the normal pointer.
        pointer_.reset();
        if (running_) {
            running_ = false;
            view_.setCommandRunning(false);
        }
    }
    // Keeps the commands off but shows the normal pointer, for work that still follows the device
    // access.
    void releasePointer() { pointer_.reset(); }
    // Runs a dialog with the normal pointer.
    template <typename F>
    auto withNormalPointer(F f) {
        // The busy pointer is brought back after the dialog only if it was shown before, so a
        // finished Run stays finished.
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

// Only references are stored: dm, texts and view must outlive the desk.
TCardDesk::TCardDesk(TDM& dm, const TTextTable& texts, TCardDeskView& view)
    : dm_(dm), texts_(texts), view_(view) {}

// Falls back to the table's default text when the active language lacks the key.
QString TCardDesk::text(const char* key) const {
    return texts_.GetTextOrDefault(QLatin1String(key));
}

QString TCardDesk::format(const char* key, const QStringList& args) const {
    return FormatMessage(text(key), args);
}

// With a Run, the dialog gets the normal pointer and the busy pointer comes back afterwards;
// without one, the dialog is shown as is.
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

// A failure with no text key shows nothing. A lost device names its port; every other failure uses
// a fixed text.
void TCardDesk::sayDeviceFailure(Run* run, DeviceFailure f, const QString& portName) {
    const char* key = kLoadingFormDeviceKeys.key(f);
    if (!key) return;
    say(run, Prompts::Kind::Plain,
        f == DeviceFailure::DeviceLost ? format(key, {portName}) : text(key));
}

// The Run lives inside work, so by the time a handler runs, unwinding has already destroyed it and
// turned the commands back on. That is why the message is shown without a Run. The result is a
// default value: an empty outcome, or false for the bool commands.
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
    // Keeps the figure in SonYuklenenKWH as a side effect; later rows read it from there. The text
    // can be empty, and callers check for that.
    SonYuklenenKWH = KwhFor(amount, multiplier, price);
    return KwhText(SonYuklenenKWH);
}

// The amount is the sum paid minus the balance, in lira: 500 paid with a balance of 120.00 gives
// 380. When any input is refused, SonYuklenenKWH is reset to 0 and the heading shows no figure.
QString TCardDesk::KwhPreview(const TAbone& a, const TCardValues& v) {
    QString heading = text("IDS_29");
    const auto K = SumPaidOf(v);
    const auto B = BalanceOf(a);
    const auto C = MultiplierOf(a);
    if (!a.present || !K || !B || !C) {
        // Without a subscriber, or with values a load refuses, there is no
        // figure to show.
        SonYuklenenKWH = 0;
    } else {
        const TMoney paid = TMoney::FromKurus(*K * 100);
        const qint64 amount = AsWholeNumber(double(paid.kurus() - B->kurus()) / 100.0);
        const QString kwh = ComputeKwh(amount, *C, ReadNumber(v.T0).value_or(0));
        if (!kwh.isEmpty()) heading += kwh;
    }
    view_.setHeading(heading);
    return heading;
}

// Finds the row's caption in the text table's other strings, for the active language, so that
// refusal messages name the row as the window shows it.
QString TCardDesk::rowCaption(const char* row) const {
    return TableText(texts_.windowClass(), TextSection::stOtherStrings,
                     QLatin1String(row) + QStringLiteral(".Properties.Caption"),
                     texts_.ActiveLanguage());
}

// Returns a message for the first value the card cannot hold, checked in this order: sum, invoice,
// prices, collection place, alarm, tariff. Nothing is returned when every value fits.
std::optional<QString> TCardDesk::refusedValue(const TCardValues& v) const {
    auto refuse = [&](const char* row, const QString& value, const QString& range) {
        return format("BAD_CARD_VALUE", {rowCaption(row), value, range});
    };
    if (!SumPaidOf(v))
        return refuse("vgKontorRow", FieldText(v.Kontor), format("RANGE_SUM", {"300000"}));
    // Texts the card keeps in its single-byte code page, no longer than its field.
    auto cardText = [](const QString& t, int max) {
        // A text must fit the length, and it must come back unchanged after a round trip through
        // code page 1254, so any character outside that code page is refused.
        return t.size() <= max && FromCp1254(ToCp1254(t)) == t;
    };
    if (!cardText(v.FaturaNo, 6))
        return refuse("vgFaturaNoRow", v.FaturaNo, format("RANGE_TEXT", {"6"}));
    const std::pair<const char*, const QString*> prices[] = {{"vgT0Row", &v.T0},
                                                             {"vgT1Row", &v.T1},
                                                             {"vgT2Row", &v.T2},
                                                             {"vgT3Row", &v.T3},
                                                             {"vgT4Row", &v.T4}};
    for (const auto& [row, price] : prices) {
        // An empty price is the card's "tariff unused" (655.35).
        if (price->trimmed().isEmpty()) continue;
        const auto p = TMoney::Parse(*price);
        // Prices are kept in hundredths up to 65535, so "700" (70000 hundredths) is refused while
        // "655.35" passes.
        if (!p || p->isNegative() || p->kurus() > kMaxPriceHundredths)
            return refuse(row, *price, text("RANGE_PRICE"));
    }
    if (!cardText(v.TahsilatYeri, 4))
        return refuse("vgTahsilatYeriRow", v.TahsilatYeri, format("RANGE_TEXT", {"4"}));
    const auto alarm = ReadDecimalInteger(v.DusukAlarm);
    if (!alarm || *alarm < 0 || *alarm > 255)
        return refuse("vgDusukAlarmRow", v.DusukAlarm, format("RANGE_WHOLE", {"0", "255"}));
    const auto tariff = ReadDecimalInteger(v.TarifeYapisi);
    if (!tariff || *tariff < 0 || *tariff > 127)
        return refuse("vgTarifeYapisiRow", v.TarifeYapisi, format("RANGE_WHOLE", {"0", "127"}));
    return std::nullopt;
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
    if (const auto refusal = refusedValue(v)) {
        say(nullptr, Prompts::Kind::Error, *refusal);
        return out;
    }
    // Cannot be empty, because refusedValue has already checked this value.
    const qint64 K = *SumPaidOf(v);
    const auto balance = BalanceOf(a);
    // Balances are whole lira, as the sums paid are: a balance with kuruş
    // could never leave a whole number of units.
    if (!balance || !balance->isWholeLira()) {
        say(nullptr, Prompts::Kind::Error, format("BAD_BALANCE", {FieldText(a.BAKIYE)}));
        return out;
    }
    const TMoney B = *balance;
    const auto multiplier = MultiplierOf(a);
    // A multiplier that is no whole number of at least 1 would be rounded,
    // divide by zero or give negative credit.
    if (!multiplier) {
        say(nullptr, Prompts::Kind::Error, format("BAD_MULTIPLIER", {FieldText(a.CARPAN)}));
        return out;
    }
    const qint64 C = *multiplier;
    const TMoney paid = TMoney::FromKurus(K * 100);
    // The balance is taken off the sum paid. A negative balance makes the amount larger than the
    // sum paid.
    const TMoney afterBalance = *paid.minus(B);
    if (afterBalance.isNegative()) {
        say(nullptr, Prompts::Kind::Error, kBalanceTooLarge, QString());
        return out;
    }
    // The checks below choose which message explains a missing unit count. With a positive balance
    // it names the amount left after the balance. With zero or a negative balance, a sum that is
    // not a multiple of the multiplier is named (500 with multiplier 3 leaves 2). Any other case
    // falls back to the amount after the balance.
    const std::optional<qint64> units = UnitsFor(afterBalance, C);
    if (!B.isNegative() && !B.isZero() && !units) {
        say(nullptr, Prompts::Kind::Error,
            FormatMessage(kNotMultipleAfterBalance, {money(afterBalance), number(C)}));
        return out;
    }
    if (B.kurus() <= 0 && K % C > 0) {
        say(nullptr, Prompts::Kind::Error, FormatMessage(kNotMultiple, {money(paid), number(C)}));
        return out;
    }
    // A balance below zero, or one with kuruş, can leave no whole number of
    // units either.
    if (!units) {
        say(nullptr, Prompts::Kind::Error,
            FormatMessage(kNotMultiple, {money(afterBalance), number(C)}));
        return out;
    }
    // Refused before the card is read; the card's existing credit is added and checked again once
    // it has been read.
    if (*units > kCardCreditLimit) {
        say(nullptr, Prompts::Kind::Error,
            format("CREDIT_TOO_LARGE", {money(afterBalance), number(C), number(*units)}));
        return out;
    }
    const quint16 N = quint16(*units);
    // Only a positive balance needs the clerk to confirm the deduction; zero or a negative balance
    // goes on without a question.
    if (B.kurus() > 0 && !ask(nullptr, FormatMessage(kBalanceDeducted, {money(afterBalance)}),
                              Prompts::Kind::Warning))
        return out;

    // Also sets SonYuklenenKWH, which the pending row takes as its kWh figure.
    const QString heading = KwhPreview(a, v);
    if (FieldText(a.SAYAC_NO).trimmed().isEmpty()) {
        say(nullptr, Prompts::Kind::Warning, text("NO_METER_NO"));
        return out;
    }
    const auto meter = MeterOf(a);
    if (!meter) {
        say(nullptr, Prompts::Kind::Error, format("BAD_METER_NO", {FieldText(a.SAYAC_NO)}));
        return out;
    }
    // This is the last question before the device is touched; every message up to here is shown
    // without a Run.
    if (!ask(nullptr, heading + kCrLf +
                          FormatMessage(kConfirmLine, {money(afterBalance), number(N)}) + kCrLf +
                          text("IDS_1")))
        return out;

    Run run(view_);
    TCardSession session(AppSettings.PortNum, [this](DeviceStep s) { view_.setDeviceStep(s); });
    TRFIDPARAM old;
    TCardSerial serial;
    // On failure prepareCard has already closed the session, turned the commands back on and shown
    // the device's message.
    if (!prepareCard(run, session, serial, old)) return out;
    auto stop = [&] { stopCommand(run, session); };
    // Nothing more goes onto this card, nor onto this subscriber's meter,
    // while a write of either waits to be settled.
    if (!nothingPending(run, session, serial, old, {number(*meter)})) return out;

    TRFIDPARAM card = CardFromValues(v, *meter);
    // A card that carries another meter may be re-assigned, but not unnoticed.
    if (old.SeriNo != 0 && old.SeriNo != card.SeriNo &&
        !ask(&run, format("OTHER_CARD_LOAD", {number(old.SeriNo), number(card.SeriNo)}))) {
        stop();
        return out;
    }
    // The sum is figured in 64 bits, so it cannot wrap around: 60000 already on the card plus 6000
    // gives 66000, which is refused.
    if (old.Kontor + *units > kCardCreditLimit) {
        stop();
        say(&run, Prompts::Kind::Error,
            format("CARD_CREDIT_TOO_LARGE",
                   {number(old.Kontor), number(*units), number(old.Kontor + *units)}));
        return out;
    }
    // The new units are added to the credit already on the card; the question shows both the old
    // credit and the total.
    if (old.Kontor > 0 &&
        !ask(&run, format("KONTOR_EXISTS", {number(old.Kontor), number(old.Kontor + N)}))) {
        stop();
        return out;
    }

    // Before the card is written the operation is kept as a pending entry, so
    // that a crash between the write and the row loses nothing; the entry
    // keeps what identifies the write on the card.
    const QDateTime stamp = writeStampNow();
    TPendingIslem pending;
    pending.kind = TPendingIslem::Kind::Load;
    pending.created = LocalNow();
    // Keeping both credits with the card's earlier stamp, meter and invoice lets a later read of
    // the card be compared with its state before and after the write.
    pending.creditBefore = old.Kontor;
    pending.creditAfter = old.Kontor + N;
    pending.carpan = double(C);
    pending.bakiye = B;
    pending.aboneId = a.ID.toLongLong();
    pending.writeStamp = stamp;
    pending.cardStampBefore = old.TarihSaat;
    pending.cardMeterBefore = old.SeriNo;
    pending.cardInvoiceBefore = storedInvoice(old.FaturaNo);
    IslemRow row = subscriberRow(a);
    row.SAYAC_NO = number(card.SeriNo);
    row.KONTOR = N;
    row.RKONTOR = 0;
    row.TKONTOR = int(K);
    row.PESIN_ODEME = v.PesinOdeme;
    row.KWH = SonYuklenenKWH;
    // The pending row is built from what a read-back would show, with the write's stamp, so it
    // matches the card had the write gone through.
    TRFIDPARAM expected = ExpectedReadBack(card);
    expected.TarihSaat = stamp;
    PutCardValues(row, expected, serial);
    pending.row = row;
    const qint64 pendingId = beginPending(run, session, pending);
    // 0 means the entry could not be stored; beginPending has already stopped the command and said
    // so, and the card is left unwritten.
    if (pendingId == 0) return out;
    out.pendingId = pendingId;

    // The write, and the check read; a failed check read writes once more.
    card.Kontor = quint16(old.Kontor + N);
    DeviceFailure f = session.Write(card, stamp);
    bool written = f == DeviceFailure::None;
    TRFIDPARAM recorded = card;
    DeviceFailure checkFailure = DeviceFailure::None;
    // After a successful write, a failed check read leads to one more write of the same values and
    // one more read. The second read's result is the one reported, and recorded becomes the
    // rewritten card only if that second write succeeds.
    if (written) {
        TRFIDPARAM after;
        checkFailure = session.Read(after, true);
        // A device lost after its verified write is not written again: its
        // port is closed.
        if (checkFailure != DeviceFailure::None && checkFailure != DeviceFailure::DeviceLost) {
            TRFIDPARAM again = card;
            again.Kontor = quint16(old.Kontor + N);
            if (session.Write(again, stamp) == DeviceFailure::None) recorded = again;
            checkFailure = session.Read(after, true);
        }
    }
    // The port name is taken before Close, and the session is closed before any message about the
    // outcome.
    const DeviceFailure writeFailure = f;
    const QString portName = session.portName();
    session.Close();

    // The restore offer shows the card's former credit and a kWh figure worked out from it and the
    // card's old T0 price. The pending entry stays unless the restore succeeds and the entry can
    // be discarded.
    if (!written) {
        afterFailedWrite(
            run, out, writeFailure, portName, old.Kontor,
            [&] {
                const QString t = ComputeKwh(qint64(old.Kontor) * C, C, old.T0);
                return t.isEmpty() ? QStringLiteral("0 kWh") : t;
            }(),
            a, v, serial);
        return out;
    }
    out.written = true;
    // Only a credit the card really received is shown.
    view_.setReturnKontor(number(N));

    recorded.Kontor = N;
    // The final row is built again from the card as written; the kWh figure is the one the pending
    // entry held.
    row = subscriberRow(a);
    row.SAYAC_NO = number(recorded.SeriNo);
    row.KONTOR = N;
    row.RKONTOR = 0;
    row.TKONTOR = int(K);
    row.PESIN_ODEME = v.PesinOdeme;
    row.KWH = pending.row.KWH;
    PutCardValues(row, recorded, serial);
    // complete gives 0 when the clerk stops retrying; the pending entry then remains to be
    // settled.
    const int islemId = complete(run, pendingId, row);
    if (islemId == 0) return out;
    out.islemId = islemId;
    out.pendingId = 0;
    // The shown subscriber is read again only when a balance took part in the load.
    if (!B.isZero()) view_.refreshSubscriber();

    // Makbuz is shared receipt data, reset so that no field from an earlier receipt is left over.
    // Its kWh figure is worked out from the whole sum paid, not from the sum minus the balance as
    // in the preview, and this also overwrites SonYuklenenKWH.
    MakbuzData& m = Makbuz();
    m = MakbuzData{};
    m.SITE_ISMI = AppSettings.SiteIsmi;
    m.KONTOR = number(N);
    m.KWH = ComputeKwh(K, C, ReadNumber(v.T0).value_or(0));
    // Uses the short price form when T0 reads as a number, and the text as typed otherwise.
    m.UnitePrice = ReadNumber(v.T0) ? ShortPrice(*ReadNumber(v.T0)) : v.T0;
    fillSubscriberReceipt(m, a);
    m.SAYAC_SERINO = number(recorded.SeriNo);
    m.YUKLENME_TARIHI = DateTimeText(recorded.TarihSaat, true);
    // The receipt number is the operation id; the PDF's path is derived from it.
    m.FATURA_NO = number(islemId);
    m.TAHSIL_EDILEN_PARA = format("IDS_6", {m.YUKLENME_TARIHI, m.KWH, number(K), Sayi2Str(K)});
    m.Odeme = text(v.PesinOdeme ? "IDS_7" : "IDS_8");
    m.Carpan = qint32(C);
    m.BAKIYE = ReceiptBalanceText(B);
    // Tells Print to use the sale receipt rather than the refund receipt.
    bIade = false;
    // One message: the operation's success, and what the check read found.
    QString afterCheck;
    // A note about the check read is added to the success message rather than shown as a message
    // of its own.
    if (checkFailure == DeviceFailure::DeviceLost)
        afterCheck = format("DEVICE_LOST_AFTER_WRITE", {portName});
    else if (checkFailure != DeviceFailure::None)
        afterCheck = text("CHECK_READ_FAILED");
    saveReceipt(run, false, islemId, out, afterCheck);
    return out;
}

void TCardDesk::stopCommand(Run& run, TCardSession& session) {
    // The commands are turned on again before the port closes, and before any message the caller
    // shows next.
    run.finish();
    session.Close();
}

bool TCardDesk::prepareCard(Run& run, TCardSession& session, TCardSerial& serial,
                            TRFIDPARAM& card) {
    // Opens the port, reads the serial and then reads the card, stopping at the first failure. A
    // failure is shown only after the command has been stopped.
    DeviceFailure f = session.Open();
    if (f == DeviceFailure::None) f = session.ReadSerial(serial);
    if (f == DeviceFailure::None) f = session.Read(card);
    if (f == DeviceFailure::None) return true;
    stopCommand(run, session);
    sayDeviceFailure(&run, f, session.portName());
    return false;
}

// Returns 0 when the entry cannot be stored, having stopped the command and said so. The card has
// not been written at that point.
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
    // Retries while the clerk agrees. Returning 0 leaves the written card without an operation
    // row, with its pending entry kept.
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
                                 const TAbone& a, const TCardValues& v, const TCardSerial& serial) {
    // A loader gone in the middle of the write cannot restore anything: one
    // message says what happened and what stays to be done.
    if (failure == DeviceFailure::DeviceLost) {
        run.finish();
        say(&run, Prompts::Kind::Warning,
            format("DEVICE_LOST_PENDING", {portName, number(out.pendingId)}));
        return;
    }
    say(&run, Prompts::Kind::Plain, text("IDS_12"));
    const Restore restore =
        RestorePreviousCredit(run, credit, kwhText, a, v, serial, out.pendingId);
    // The entry is discarded only after the card really holds its former credit again. If the
    // discard fails, the entry stays and the warning below shows its id.
    out.restored = restore == Restore::Done;
    if (out.restored) {
        try {
            dm_.DiscardPending(out.pendingId);
            out.pendingId = 0;
        } catch (const DatabaseError&) {
            // Left to be settled: the card holds its former credit.
        }
    }
    // A device lost during the restore has already been reported by RestorePreviousCredit,
    // together with the entry it leaves, so no second warning is shown.
    if (out.pendingId != 0 && restore != Restore::DeviceLost) {
        run.finish();
        say(&run, Prompts::Kind::Warning, format("PENDING_KEPT", {number(out.pendingId)}));
    }
}

bool TCardDesk::saveReceipt(Run& run, bool refund, int islemId, TCardOutcome& out,
                            const QString& note) {
    const MakbuzData& m = Makbuz();
    // The refund and the sale each have their own receipt document. Prepare is what later lets
    // Print find the document ready.
    TReceiptDocument& doc = refund ? dm_.fr_Iade : dm_.fr_Makbuz;
    doc.Prepare();
    const QString path = MakbuzPdfPath(m.FATURA_NO);
    const TReceiptResult r =
        doc.ExportPdf(path, m.ABONE_ISMI + text("IDS_9"), m.TAHSIL_EDILEN_PARA);
    // The operation is already recorded when saving fails: the message gives its id, the error,
    // and any note about the check read.
    if (!r) {
        say(&run, Prompts::Kind::Error,
            format("RECEIPT_NOT_SAVED", {number(islemId), r.error}) +
                (note.isEmpty() ? QString() : QStringLiteral("\n\n") + note));
        return false;
    }
    out.receiptPath = path;
    // A note turns the success message into a warning.
    say(&run, note.isEmpty() ? Prompts::Kind::Plain : Prompts::Kind::Warning,
        text("IDS_11") + (note.isEmpty() ? QString() : QStringLiteral("\n\n") + note));
    return true;
}

TCardDesk::Restore TCardDesk::RestorePreviousCredit(Run& run, quint16 P, const QString& T,
                                                    const TAbone& a, const TCardValues& v,
                                                    const TCardSerial& expected, qint64 pendingId) {
    // Each round asks the clerk, opens a new session and checks the card. A declined question, a
    // failed read, another card or a database error ends the loop with NotDone; a failed write
    // asks whether to try again.
    for (;;) {
        if (FieldText(a.SAYAC_NO).trimmed().isEmpty()) return Restore::NotDone;
        const auto meter = MeterOf(a);
        if (!meter) return Restore::NotDone;
        // Dil 2 chooses the Turkish prefix; any other setting gets the English one.
        const QString question = (AppSettings.Dil == 2 ? kRestorePrefixTr : kRestorePrefixEn) + T +
                                 kCrLf + number(P) + text("IDS_0") + kCrLf + text("IDS_1");
        if (!run.withNormalPointer([&] { return AskYesOnly(view_.dialogParent(), question); }))
            return Restore::NotDone;
        // A previous round or a lost device may have finished the Run, so the commands are turned
        // off again here.
        run.start();
        TCardSession session(AppSettings.PortNum, [this](DeviceStep s) { view_.setDeviceStep(s); });
        TRFIDPARAM card;
        TCardSerial serial;
        if (!prepareCard(run, session, serial, card)) return Restore::NotDone;
        // The former credit goes back only onto the card whose write failed:
        // on any other card it would create money.
        if (serial.Value != expected.Value) {
            stopCommand(run, session);
            say(&run, Prompts::Kind::Error,
                format("RESTORE_OTHER_CARD", {serial.toHex(), expected.toHex()}));
            return Restore::NotDone;
        }
        // The card is rebuilt from the window's values with the former credit, not copied from the
        // card as it was read.
        TRFIDPARAM restore = CardFromValues(v, *meter);
        // A card that holds credit again is overwritten only after the clerk agrees; declining
        // ends the restore.
        if (card.Kontor > 0) {
            const QString exists = format("KONTOR_EXISTS", {number(card.Kontor), number(P)});
            if (!run.withNormalPointer([&] { return AskYesOnly(view_.dialogParent(), exists); })) {
                stopCommand(run, session);
                return Restore::NotDone;
            }
        }
        // The entry learns the restoring write's stamp before the card does.
        const QDateTime stamp = writeStampNow();
        try {
            dm_.SetPendingRestore(pendingId, stamp);
        } catch (const DatabaseError& e) {
            stopCommand(run, session);
            say(&run, Prompts::Kind::Error, format("DB_NOT_STARTED", {DatabaseFailureText(e)}));
            return Restore::NotDone;
        }
        restore.Kontor = P;
        const DeviceFailure f = session.Write(restore, stamp);
        session.Close();
        if (f == DeviceFailure::None) {
            say(&run, Prompts::Kind::Plain, text("IDS_11"));
            return Restore::Done;
        }
        if (f == DeviceFailure::DeviceLost) {
            run.finish();
            say(&run, Prompts::Kind::Warning,
                format("DEVICE_LOST_PENDING", {session.portName(), number(pendingId)}));
            return Restore::DeviceLost;
        }
        // Any other write failure offers another round; declining leaves the entry pending.
        if (!ask(&run, text("IDS_15"))) return Restore::NotDone;
    }
}

bool TCardDesk::nothingPending(Run& run, TCardSession& session, const TCardSerial& serial,
                               const TRFIDPARAM& card, const QStringList& meters,
                               bool writeCommand) {
    // Returns true only when neither the card nor the meters have an entry. Once entries exist it
    // always returns false, even when all of them are settled, so the command that asked does not
    // go on.
    QList<TPendingIslem> entries;
    try {
        entries = dm_.PendingFor(serial.toHex(), meters);
    } catch (const DatabaseError& e) {
        stopCommand(run, session);
        say(&run, Prompts::Kind::Error, DatabaseFailureText(e));
        return false;
    }
    if (entries.isEmpty()) return true;
    stopCommand(run, session);
    QStringList listed;
    for (const TPendingIslem& p : std::as_const(entries))
        listed << format("PENDING_LINE",
                         {number(p.id), DateTimeText(p.created, false),
                          text(p.kind == TPendingIslem::Kind::Refund ? "PENDING_KIND_REFUND"
                                                                     : "PENDING_KIND_LOAD"),
                          p.row.ISIM, p.row.SAYAC_NO, number(p.row.TKONTOR)});
    // Declining leaves every entry as it was.
    if (!ask(&run, format("PENDING_BLOCKS", {listed.join(QLatin1Char('\n'))}),
             Prompts::Kind::Warning))
        return false;
    // The card was read just now: each entry is judged by it.
    TPendingSettler settler(dm_);
    QStringList results;
    bool allSettled = true;
    for (const TPendingIslem& p : std::as_const(entries)) {
        TPendingSettler::Result r;
        try {
            r = settler.SettleWithCardRead(p, card, serial);
        } catch (const DatabaseError& e) {
            results << format("PENDING_RESULT_ERROR", {number(p.id), DatabaseFailureText(e)});
            allSettled = false;
            continue;
        }
        // Unknown and OtherCard leave an entry unsettled, so the summary becomes a warning instead
        // of information.
        switch (r.verdict) {
            case TPendingVerdict::Written:
                results << format("PENDING_RESULT_WRITTEN", {number(p.id), number(r.islemId)});
                if (!r.receiptError.isEmpty())
                    results << format("RECEIPT_NOT_SAVED", {number(r.islemId), r.receiptError});
                break;
            case TPendingVerdict::NotWritten:
                results << format("PENDING_RESULT_NOT_WRITTEN", {number(p.id)});
                break;
            case TPendingVerdict::Unknown:
                allSettled = false;
                results << format("PENDING_RESULT_UNKNOWN",
                                  {number(p.id), number(card.Kontor), number(p.creditBefore),
                                   number(p.creditAfter)});
                break;
            case TPendingVerdict::OtherCard:
                allSettled = false;
                results << format("PENDING_RESULT_OTHER_CARD",
                                  {number(p.id), serial.toHex(), p.row.KART_SERINO});
                break;
        }
    }
    // A load with a balance can change the subscriber, so the window re-reads it.
    if (std::any_of(entries.cbegin(), entries.cend(), [](const TPendingIslem& p) {
            return p.kind == TPendingIslem::Kind::Load && !p.bakiye.isZero();
        }))
        view_.refreshSubscriber();
    // Reading a card passes false here, so this line is left out.
    if (writeCommand) results << text("PENDING_COMMAND_NOT_DONE");
    say(&run, allSettled ? Prompts::Kind::Information : Prompts::Kind::Warning,
        results.join(QStringLiteral("\n\n")));
    return false;
}

// --- the refund

TCardOutcome TCardDesk::Refund(const TAbone& abone, const TCardValues& values) {
    return guarded<TCardOutcome>([&] { return refund(abone, values); });
}

TCardOutcome TCardDesk::refund(const TAbone& a, const TCardValues& v) {
    TCardOutcome out;
    // A refund is a supervisor's, whatever the window lets through.
    try {
        // The right is checked through the database, so a window that lets the command through
        // does not decide it. Only a Forbidden error gets the text about rights.
        dm_.RequireRight(TRight::Refund);
    } catch (const DatabaseError& e) {
        say(nullptr, Prompts::Kind::Error,
            e.kind() == DatabaseError::Kind::Forbidden ? text("NO_RIGHT_REFUND")
                                                       : DatabaseFailureText(e));
        return out;
    }
    if (!a.present) {
        say(nullptr, Prompts::Kind::Warning, text("NO_SUBSCRIBER"));
        return out;
    }
    if (!ask(nullptr, text("IDS_16"))) return out;
    // Shows the heading only; the kWh figure the rows use is set again from the card's own credit
    // further down.
    KwhPreview(a, v);
    if (FieldText(a.SAYAC_NO).trimmed().isEmpty()) {
        say(nullptr, Prompts::Kind::Warning, text("NO_METER_NO"));
        return out;
    }
    const auto meter = MeterOf(a);
    if (!meter) {
        say(nullptr, Prompts::Kind::Error, format("BAD_METER_NO", {FieldText(a.SAYAC_NO)}));
        return out;
    }
    const auto multiplier = MultiplierOf(a);
    if (!multiplier) {
        say(nullptr, Prompts::Kind::Error, format("BAD_MULTIPLIER", {FieldText(a.CARPAN)}));
        return out;
    }
    const qint64 C = *multiplier;

    Run run(view_);
    TCardSession session(AppSettings.PortNum, [this](DeviceStep s) { view_.setDeviceStep(s); });
    TRFIDPARAM card;
    TCardSerial serial;
    if (!prepareCard(run, session, serial, card)) return out;
    auto stop = [&] { stopCommand(run, session); };
    const quint32 S = *meter;
    if (!nothingPending(run, session, serial, card, {number(S)})) return out;
    // The credit of someone else's card is not refunded to this subscriber.
    if (card.SeriNo != S) {
        stop();
        say(&run, Prompts::Kind::Error,
            format("OTHER_CARD_REFUND", {number(card.SeriNo), number(S)}));
        return out;
    }
    // A card without credit is cleared without a question.
    if (card.Kontor > 0 && !ask(&run, format("KONTOR_EXISTS", {number(card.Kontor), number(0)}))) {
        stop();
        return out;
    }
    // Kept before the card's credit is set to 0, so the row, the restore and the receipt still see
    // the credit taken off.
    LastRefundCredit = card.Kontor;
    {
        // This ComputeKwh also sets SonYuklenenKWH, which is the kWh figure the refund rows carry.
        const QString t = ComputeKwh(qint64(card.Kontor) * C, C, card.T0);
        LastRefundKwhText = t.isEmpty() ? QStringLiteral("0 kWh") : t;
    }

    auto refundRow = [&](const TRFIDPARAM& c) {
        IslemRow r = subscriberRow(a);
        r.SAYAC_NO = number(S);
        r.KONTOR = 0;
        r.RKONTOR = LastRefundCredit;
        // The credit refunded times the multiplier, as a negative sum: 40 units with multiplier 5
        // gives -200.
        r.TKONTOR = int(-(qint64(LastRefundCredit) * C));
        r.PESIN_ODEME = v.PesinOdeme;
        r.KWH = SonYuklenenKWH;
        PutCardValues(r, c, serial);
        return r;
    };
    const QDateTime stamp = writeStampNow();
    TPendingIslem pending;
    pending.kind = TPendingIslem::Kind::Refund;
    pending.created = LocalNow();
    pending.creditBefore = card.Kontor;
    pending.creditAfter = 0;
    pending.carpan = double(C);
    pending.aboneId = a.ID.toLongLong();
    pending.writeStamp = stamp;
    pending.cardStampBefore = card.TarihSaat;
    pending.cardMeterBefore = card.SeriNo;
    pending.cardInvoiceBefore = storedInvoice(card.FaturaNo);
    // The pending row describes the card before the write, but with the write's stamp.
    pending.row = refundRow(card);
    pending.row.YUKLENME_TS = stamp;
    const qint64 pendingId = beginPending(run, session, pending);
    if (pendingId == 0) return out;
    out.pendingId = pendingId;

    card.Kontor = 0;
    // A refund has no check read after its write.
    DeviceFailure f = session.Write(card, stamp);
    const QString portName = session.portName();
    session.Close();
    if (f != DeviceFailure::None) {
        // On failure, the restore offer puts the credit that was on the card back onto it.
        afterFailedWrite(run, out, f, portName, LastRefundCredit, LastRefundKwhText, a, v, serial);
        return out;
    }
    out.written = true;

    // Built from the card after its credit was set to 0.
    const IslemRow row = refundRow(card);
    const int islemId = complete(run, pendingId, row);
    if (islemId == 0) return out;
    out.islemId = islemId;
    out.pendingId = 0;

    // The money returned is the credit times the multiplier; the receipt shows it in figures and
    // in words.
    const qint64 returned = qint64(LastRefundCredit) * C;
    MakbuzData& m = Makbuz();
    m = MakbuzData{};
    m.SITE_ISMI = AppSettings.SiteIsmi;
    m.KONTOR = number(LastRefundCredit);
    m.UnitePrice = ShortPrice(card.T0);
    m.KWH = LastRefundKwhText;
    fillSubscriberReceipt(m, a);
    m.SAYAC_SERINO = number(card.SeriNo);
    // The refund receipt is dated with the clock now, while the load receipt uses the card's
    // stamp.
    m.YUKLENME_TARIHI = DateTimeText(LocalNow(), false);
    m.FATURA_NO = number(islemId);
    m.TAHSIL_EDILEN_PARA =
        format("IDS_17", {m.YUKLENME_TARIHI, m.KWH, number(returned), Sayi2Str(returned)});
    m.Odeme = text(v.PesinOdeme ? "IDS_7" : "IDS_8");
    m.Carpan = qint32(C);
    // Tells Print to use the refund receipt.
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
    // Lets the window handle its pending events, with the commands off, before the device work
    // begins.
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
    if (f == DeviceFailure::None) {
        // A card with an operation still pending is settled while it lies on
        // the loader: its serial tells whether the entry is this card's.
        QList<TPendingIslem> entries;
        try {
            // Looked up by the card's meter alone, because the serial has not been read yet; it is
            // read only when entries exist, so a plain read needs no serial.
            entries = dm_.PendingFor(QString(), {number(card.SeriNo)});
        } catch (const DatabaseError&) {
            // Shown when a write is tried; reading goes on.
        }
        TCardSerial serial;
        // Entries are settled here with no note about an unfinished command, and the result is
        // ignored, so the card is still shown afterwards.
        if (!entries.isEmpty() && session.ReadSerial(serial) == DeviceFailure::None)
            nothingPending(run, session, serial, card, {number(card.SeriNo)}, false);
    }
    run.releasePointer();
    // The meter is zero-padded to 8 digits: 12345 shows as "00012345".
    if (f == DeviceFailure::None)
        view_.showReadCard(ZeroPadNumber(card.SeriNo, 8), card.Kontor);
    else if (f == DeviceFailure::DeviceLost)
        sayDeviceFailure(&run, f, session.portName());
    else
        say(&run, Prompts::Kind::Plain, text("IDS_12"));
    // This Close also runs when nothingPending has already closed the session.
    session.Close();
    return f == DeviceFailure::None;
}

void TCardDesk::Print() {
    guarded<bool>([&] {
        // bIade, set by the last load or refund, chooses the document. One that was never prepared
        // gets a message instead of a print.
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
