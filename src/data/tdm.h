#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "database.h"
#include "islemlerlist.h"
#include "journal.h"
#include "receipt.h"
#include "rights.h"
#include "serialport.h"

// The data module: one per run, created after the login. Owns the database
// connection, the shared datasets and the serial port object.
class TDM : public QObject {
    Q_OBJECT
  public:
    // `databasePath` empty: the active site (ActiveDatabaseSite()). `com`
    // empty: a QtSerialPort.
    explicit TDM(QObject* parent = nullptr, const QString& databasePath = QString(),
                 std::unique_ptr<SerialPort> com = nullptr);
    // On a site's database: its file or its server.
    TDM(QObject* parent, const TDatabaseSite& site, std::unique_ptr<SerialPort> com = nullptr);
    ~TDM() override;

    // Opens the connection once and closes it again, as start-up does;
    // throws DatabaseError with a text for the clerk.
    void CheckConnection();

    // Appends a subscriber through spAboneEkle. False (and ABONE unchanged)
    // when the database refuses the row, e.g. a SAYAC_NO already registered;
    // LastAboneEkleError() then says why.
    bool dbAboneEkle(const QString& ISIM, const QString& ADRES, const QString& TEL1,
                     const QString& TEL2, const QString& SAYAC_NO, const QString& APARTMAN,
                     const QString& KAT, const QString& DAIRE_NO, double dBakiye, double dCarpan);
    // Why the last dbAboneEkle failed; none after one that succeeded.
    const std::optional<DatabaseError>& LastAboneEkleError() const { return aboneEkleError_; }
    // The highest ISLEM_ID, or 1 when there is none (or it is 0).
    int FindIslemlerMaxId();
    // Opens spAboneListeleSeriNoIle on the subscribers with this SAYAC_NO,
    // on the first row. Always true; throws DatabaseError.
    bool spAboneListeleSeriNoIleSorgulaAc(const QString& SeriNo);
    // Appends one operation row through spIslemEkle (parameters 0..27 by
    // position, 28 null) and sets its ISIM_ARAMA, in one transaction; throws
    // DatabaseError. FindIslemlerMaxId then gives its number.
    void AppendIslem(const IslemRow& row);

    // Told the number of each operation row this module stores, inside its
    // transaction (before the commit); none when empty.
    void SetRecordedHook(std::function<void(int islemId)> hook) { recordedHook_ = std::move(hook); }

    // The pending operations (ISLEM_BEKLEYEN). Before a card write:
    // BeginPending stores the entry, committed (and on disk) before it
    // returns; `created` invalid: stamped with LocalNow(). It also keeps the
    // highest operation number of that moment. Returns its id. Throws
    // DatabaseError (e.g. kind Refused for a row ISLEMLER would not take), and
    // then the card must not be written.
    qint64 BeginPending(const TPendingIslem& p);
    // Before a write that restores the card's former credit: its stamp, so
    // that the card can tell later that it was restored.
    void SetPendingRestore(qint64 id, const QDateTime& stamp);
    // After a verified card write, or once the card or a decision by hand
    // says it was written, in one transaction: removes the entry, appends
    // `row` through spIslemEkle as AppendIslem does and, for a load, stores
    // the past balance it deducted in the row's BAKIYE and takes it off the
    // subscriber's. `how` (a settlement) is kept in ISLEM_KARAR; a decision
    // by hand needs the right to decide and a reason. Returns the new
    // ISLEM_ID. On any failure nothing changes and DatabaseError is thrown;
    // also when the entry is gone (settled already), so that an operation is
    // never recorded twice.
    int CompletePending(qint64 id, const IslemRow& row,
                        const std::optional<TPendingDecision>& how = std::nullopt);
    // Removes the entry (the card was not written); no error when it is gone.
    // `how` as for CompletePending.
    void DiscardPending(qint64 id, const std::optional<TPendingDecision>& how = std::nullopt);
    // An entry younger than this may be a card write in progress at another
    // desk: it is not decided by hand yet.
    static constexpr int kPendingInFlightSecs = 120;
    // A card was read and could not tell: the entry stays, marked so, for a
    // decision by hand.
    void MarkPendingUnknown(qint64 id, int cardKontor);
    // Every entry, oldest first.
    QList<TPendingIslem> PendingIslemler();
    // The entries of this card (ten hex digits) or written for these meters
    // (SAYAC_NO as the rows keep it), oldest first.
    QList<TPendingIslem> PendingFor(const QString& cardSerial, const QStringList& meters);
    // True when an operation was recorded on the entry's card after the
    // entry was made: the card no longer shows what the entry's write did.
    bool CardWrittenSince(const TPendingIslem& p);

    // The operator at this desk (KULLANICILAR.ISIM), whose rights the calls
    // below the windows check and whose name settlements keep.
    void SetOperator(const QString& name) { operator_ = name; }
    QString Operator() const { return operator_; }
    // The operator's standing, read from the database now.
    TAccess CurrentAccess();
    // Throws DatabaseError kind Forbidden when the operator lacks the right.
    void RequireRight(TRight right);

    // Registration form: is this serial (trimmed) already registered?
    bool CheckSayacNoExists(const QString& sayacNo);
    // Loading form: opens dsAboneBul on the subscribers whose name contains
    // the typed text (taken literally: % and _ are no wildcards).
    void FindAboneByIsim(const QString& typed);
    // Loading form: opens dsAboneBul on the subscriber with the typed serial,
    // trimmed and left-padded with "0" to eight digits.
    void FindAboneBySeriNo(const QString& typed);

    TDbConnection adoCon;
    TQueryDataSet spAboneEkle;
    TQueryDataSet spAboneListeleSeriNoIle;
    TQueryDataSet dsAboneBul;
    TQueryDataSet spIslemEkle;
    // The operations list: opened by the operations window, closed when it
    // closes.
    TIslemlerList dsIslemlerList;
    TQueryDataSet dsMAXISLEMID;
    TQueryDataSet dsAboneList;
    // The receipts: fed by fr_uds_MakbuzGetValue from Makbuz(), exported to
    // PDF by their ExportPdf.
    TReceiptDocument fr_Makbuz{TReceiptKind::Makbuz};
    TReceiptDocument fr_Iade{TReceiptKind::Iade};
    std::unique_ptr<SerialPort> Com;

  private:
    void requireDecisionRight(const TPendingDecision& how);
    void requireSettled(const TPendingIslem& p, const TPendingDecision& how);
    void recordDecision(QSqlDatabase db, const TPendingIslem& p, const TPendingDecision& how,
                        int islemId, const QString& what);

    QString operator_;
    std::function<void(int)> recordedHook_;
    std::optional<DatabaseError> aboneEkleError_;
    // Runs spIslemEkle with the row and sets its ISIM_ARAMA, in the
    // transaction the caller holds; returns the new ISLEM_ID.
    int runIslemEkle(const IslemRow& row, const QString& what);
};
