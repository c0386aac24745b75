#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "cardsession.h"
#include "cardtypes.h"
#include "money.h"
#include "prompts.h"

class QWidget;
class TDM;
class TQueryDataSet;
class TTextTable;
struct IslemRow;
struct TPendingIslem;

// The subscriber shown in the loading form: one row of ABONE.
struct TAbone {
    bool present = false;
    QVariant ID, ISIM, ADRES, APARTMAN, KAT, DAIRE_NO, TEL1, TEL2, SAYAC_NO, BAKIYE, CARPAN;
    // The dataset's current row; absent when it is closed or empty.
    static TAbone FromCurrentRow(const TQueryDataSet& ds);
};

// The card-value rows of the loading form as the clerk left them.
struct TCardValues {
    QVariant Kontor;  // the sum paid K in lira; null when the row is empty
    QString FaturaNo;
    QString T0, T1, T2, T3, T4;  // the price rows as typed
    QString TahsilatYeri;
    bool CokluTarife = false;
    QString DusukAlarm;    // text holding a whole number
    QString TarifeYapisi;  // text holding a whole number
    bool PesinOdeme = true;
};

// What the loading form shows for its card commands.
class TCardDeskView {
  public:
    virtual ~TCardDeskView() = default;
    virtual QWidget* dialogParent() = 0;
    // The heading of the card values (the kWh preview).
    virtual void setHeading(const QString& text) = 0;
    // ReturnKontorEdit.
    virtual void setReturnKontor(const QString& text) = 0;
    // While a command runs every card command and the search boxes are off.
    virtual void setCommandRunning(bool running) = 0;
    // The device's step for the status line; Idle clears it.
    virtual void setDeviceStep(DeviceStep step) = 0;
    // A card was read: show its serial (8 digits) and credit, find its subscriber.
    virtual void showReadCard(const QString& seriNo, quint16 kontor) = 0;
    // The subscriber's row changed in the database (a load cleared its past
    // balance): show it as stored now.
    virtual void refreshSubscriber() {}
};

// What a load or a refund did.
struct TCardOutcome {
    bool written = false;   // the card holds the operation's credit
    int islemId = 0;        // the operation row recorded (0: none)
    QString receiptPath;    // the receipt saved (empty: none)
    qint64 pendingId = 0;   // an entry left to settle (0: none)
    bool restored = false;  // the former credit was written back
};

// The card commands of the loading form, without a screen: they read the
// form's values, talk to the device through a TCardSession, to the database
// through TDM, ask through the prompts and report to the view.
class TCardDesk {
  public:
    TCardDesk(TDM& dm, const TTextTable& texts, TCardDeskView& view);

    // The kWh preview: sets the heading and SonYuklenenKWH; returns the heading.
    QString KwhPreview(const TAbone& abone, const TCardValues& values);
    // The kWh text of an amount; sets SonYuklenenKWH.
    QString ComputeKwh(qint64 amount, qint64 multiplier, double price);

    TCardOutcome Load(const TAbone& abone, const TCardValues& values);
    TCardOutcome Refund(const TAbone& abone, const TCardValues& values);
    // Reads the card on the device and shows it through showReadCard.
    bool ReadCardIntoSearch();
    // Prints the refund receipt after a refund, else the load receipt.
    void Print();

    double SonYuklenenKWH = 0;
    bool bIade = false;
    // Shared by every loading form of the run; written only by the refund.
    static quint16 LastRefundCredit;
    static QString LastRefundKwhText;

  private:
    class Run;
    enum class Restore { Done, NotDone, DeviceLost };
    TCardOutcome load(const TAbone& abone, const TCardValues& values);
    TCardOutcome refund(const TAbone& abone, const TCardValues& values);
    bool readCardIntoSearch();
    // Writes the credit the card held before a failed write back, only onto
    // the card whose write failed (`serial`); the pending entry `pendingId`
    // learns the restoring write's stamp first.
    Restore RestorePreviousCredit(Run& run, quint16 credit, const QString& kwhText,
                                  const TAbone& abone, const TCardValues& values,
                                  const TCardSerial& serial, qint64 pendingId);
    // Before anything is written to a card: the pending entries of this card
    // or of these meters are settled first, by the card just read, when the
    // clerk agrees. True when none is pending and the command may go on;
    // otherwise the command has stopped (the port closed) and the clerk was
    // told what became of each entry, and that a write command was not done.
    bool nothingPending(Run& run, TCardSession& session, const TCardSerial& serial,
                        const TRFIDPARAM& card, const QStringList& meters,
                        bool writeCommand = true);
    // The refusal of a value the clerk typed into the card values, or none.
    std::optional<QString> refusedValue(const TCardValues& values) const;
    // The row caption of the card values in the active language.
    QString rowCaption(const char* row) const;
    // The commands usable again and the port closed.
    static void stopCommand(Run& run, TCardSession& session);
    // Opens the port, finds the device and the card, reads its serial and
    // contents; on a failure stops the command and says why.
    bool prepareCard(Run& run, TCardSession& session, TCardSerial& serial, TRFIDPARAM& card);
    // Stores the pending entry before a write; on a failure stops the
    // command, says why and gives 0.
    qint64 beginPending(Run& run, TCardSession& session, const TPendingIslem& pending);
    // Stores the operation after a verified write; 0 when it stays pending.
    int complete(Run& run, qint64 pendingId, const IslemRow& row);
    // After a failed write: the former credit back, or the entry kept.
    void afterFailedWrite(Run& run, TCardOutcome& out, DeviceFailure failure,
                          const QString& portName, quint16 credit, const QString& kwhText,
                          const TAbone& abone, const TCardValues& values,
                          const TCardSerial& serial);
    // Saves the receipt and says so; `note` is added to that message.
    bool saveReceipt(Run& run, bool refund, int islemId, TCardOutcome& out,
                     const QString& note = QString());

    QString text(const char* key) const;
    QString format(const char* key, const QStringList& args) const;
    void say(Run* run, Prompts::Kind kind, const QString& message,
             std::optional<QString> title = std::nullopt);
    bool ask(Run* run, const QString& question, Prompts::Kind kind = Prompts::Kind::Question);
    void sayDeviceFailure(Run* run, DeviceFailure f, const QString& portName);
    // Runs a command, showing any error it leaves.
    template <typename Result, typename Work>
    Result guarded(Work work);

    TDM& dm_;
    const TTextTable& texts_;
    TCardDeskView& view_;
};

// The card record built from the form's rows: meter, invoice, prices, tariff,
// alarm, place; credit 0, no date.
TRFIDPARAM CardFromValues(const TCardValues& values, quint32 meter);
// The card values of an operation row: invoice (without the terminator the
// device keeps after it), prices, place, tariff, alarm, card serial, date.
void PutCardValues(IslemRow& row, const TRFIDPARAM& card, const TCardSerial& serial);
// What a card written with `card` reads back (the date aside): texts and
// prices as the card keeps them.
TRFIDPARAM ExpectedReadBack(const TRFIDPARAM& card);
// The subscriber's multiplier C: a whole number of at least 1; 1 when the
// row has none (null). Nothing for any other value (0.5, 1.5, 0, text):
// a multiplier is never rounded.
std::optional<qint64> MultiplierOf(const TAbone& abone);
// The subscriber's past balance B, exact to the kuruş; 0 when the row has
// none. Nothing when the stored value is no whole number of kuruş.
std::optional<TMoney> BalanceOf(const TAbone& abone);
// The sum paid K from the card values: whole lira, 0 when the row is empty;
// nothing when it is not a whole number from 0 to 300000.
std::optional<qint64> SumPaidOf(const TCardValues& values);
// The meter serial to write, when SAYAC_NO is a decimal number (modulo 10^8).
std::optional<quint32> MeterOf(const TAbone& abone);
