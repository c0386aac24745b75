/*
 * Implements the data module: one connection feeds every dataset, and the module records
 * subscribers, operations and the pending entries that guard card writes. BeginPending stores an
 * entry before a card write, committed on its own, with the card's prior state and the highest
 * operation number of that moment. SetPendingRestore updates the entry before a restoring write.
 * CompletePending, DiscardPending or MarkPendingUnknown later settle it, each in one transaction,
 * and decisions are kept in ISLEM_KARAR under the current operator. Pending rows are written and
 * read back by position in PendingColumns order, so the insert, selectPending and pendingAt must
 * keep that order together.
 */
#include "tdm.h"

#include <QSqlError>
#include <QSqlQuery>

#include "databaseusers.h"
#include "localclock.h"
#include "qtserialport.h"
#include "rights.h"
#include "sqldialect.h"

// "adoCon" for the run's data module; another one alive at the same time
// (tests) gets a connection of its own.
static int gLiveModules = 0;
// `made` grows on every call, but it only shows in the name when another module is alive. The
// first module gets "adoCon". A second one built while it lives, on the second call, gets
// "adoCon-2".
static QString connectionName() {
    static int made = 0;
    ++made;
    return gLiveModules == 0 ? QStringLiteral("adoCon") : QStringLiteral("adoCon-%1").arg(made);
}

// An empty path delegates to the active site; any other path is opened as a file site.
TDM::TDM(QObject* parent, const QString& databasePath, std::unique_ptr<SerialPort> com)
    : TDM(parent, databasePath.isEmpty() ? ActiveDatabaseSite() : TDatabaseSite::File(databasePath),
          std::move(com)) {}

// Members are built in their declaration order, so adoCon exists before each dataset that is
// handed it. A null `com` is replaced by a QtSerialPort, so Com is never empty afterwards.
TDM::TDM(QObject* parent, const TDatabaseSite& site, std::unique_ptr<SerialPort> com)
    : QObject(parent),
      adoCon(connectionName(), site),
      spAboneEkle(adoCon),
      spAboneListeleSeriNoIle(adoCon),
      dsAboneBul(adoCon),
      spIslemEkle(adoCon),
      dsIslemlerList(adoCon),
      dsMAXISLEMID(adoCon),
      dsAboneList(adoCon),
      Com(com ? std::move(com) : std::make_unique<QtSerialPort>()) {
    // Parameters of these datasets are bound by position, so the order in which the methods below
    // add them must match the stored queries.
    spAboneEkle.setStoredQuery(QStringLiteral("spAboneEkle"));
    spAboneListeleSeriNoIle.setStoredQuery(QStringLiteral("sqlAboneListeleSeriNoIle"));
    // A placeholder: FindAboneByIsim and FindAboneBySeriNo replace this text before each open.
    dsAboneBul.setCommandText(QStringLiteral("SELECT * FROM ABONE"));
    spIslemEkle.setStoredQuery(QStringLiteral("spIslemEkle"));
    dsMAXISLEMID.setCommandText(QStringLiteral("SELECT MAX_ID FROM sp_MAX_ISLEMID"));
    dsAboneList.setCommandText(QStringLiteral("SELECT * FROM ABONE ORDER BY ID"));
    // Counted only after the members are built, so connectionName, called above, sees only the
    // modules that existed before this one.
    ++gLiveModules;
}

TDM::~TDM() {
    --gLiveModules;
}

void TDM::CheckConnection() {
    adoCon.check();
}

// Ten parameters in a fixed order: the eight texts, then the balance, then the multiplier. Only
// DatabaseError is turned into false; any other exception passes to the caller.
bool TDM::dbAboneEkle(const QString& ISIM, const QString& ADRES, const QString& TEL1,
                      const QString& TEL2, const QString& SAYAC_NO, const QString& APARTMAN,
                      const QString& KAT, const QString& DAIRE_NO, double dBakiye, double dCarpan) {
    spAboneEkle.clearParameters();
    for (const QString& text : {ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO})
        spAboneEkle.addParameter(text);
    spAboneEkle.addParameter(dBakiye);
    spAboneEkle.addParameter(dCarpan);
    // Cleared first, so that a success leaves no error from an earlier call.
    aboneEkleError_.reset();
    try {
        // A trigger of the site may leave the row out without an error.
        if (spAboneEkle.execSQL() != 1)
            throw DatabaseError(
                QStringLiteral("Registering the subscriber failed: the database stored no row."),
                DatabaseError::Kind::Refused);
    } catch (const DatabaseError& e) {
        aboneEkleError_ = e;
        return false;
    }
    return true;
}

int TDM::FindIslemlerMaxId() {
    // Closed before opening so the query runs afresh instead of showing an earlier result.
    dsMAXISLEMID.close();
    dsMAXISLEMID.open();
    const int id = dsMAXISLEMID.fieldByName(QStringLiteral("MAX_ID")).toInt();
    dsMAXISLEMID.close();
    // An empty ISLEMLER gives a null MAX_ID, which reads as 0 and is returned as 1.
    return id == 0 ? 1 : id;
}

bool TDM::spAboneListeleSeriNoIleSorgulaAc(const QString& SeriNo) {
    // Closing and clearing first keeps an earlier serial's parameter and rows from being reused. A
    // failure in open throws, so the true return carries no information.
    spAboneListeleSeriNoIle.close();
    spAboneListeleSeriNoIle.clearParameters();
    spAboneListeleSeriNoIle.addParameter(SeriNo);
    spAboneListeleSeriNoIle.open();
    return true;
}

// Opens no transaction of its own. The insert, the id lookup and the name fold all run in the
// caller's, so a failure at any step throws before the caller can commit.
int TDM::runIslemEkle(const IslemRow& row, const QString& what) {
    spIslemEkle.clearParameters();
    for (const QVariant& v : row.spIslemEkleParameters()) spIslemEkle.addParameter(v);
    // execSQL's count must be exactly 1. Zero, from a row the site left out, is treated as a
    // failure, like an error.
    if (spIslemEkle.execSQL() != 1)
        throw DatabaseError(QStringLiteral("%1 failed: spIslemEkle stored no row.").arg(what));
    QSqlDatabase db = adoCon.database();
    const SqlDialect& sql = DialectOf(db);
    QSqlQuery q(db);
    // The number of the row just stored, whatever another desk stores meanwhile.
    if (!q.exec(sql.lastIdSql("ISLEMLER", "ISLEM_ID")) || !q.next())
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, q.lastError().text()),
                            q.lastError());
    const int islemId = q.value(0).toInt();
    // Releases the result so the same query object can run the fold statement.
    q.finish();
    // The folded name, in the caller's transaction: no row is ever without it.
    const QString fold = sql.foldNamesSql(QStringLiteral("ISLEM_ID = %1").arg(islemId));
    // Skipped when the dialect returns no statement. Otherwise the statement must touch exactly
    // the one new row.
    if (!fold.isEmpty() && (!q.exec(fold) || q.numRowsAffected() != 1))
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, q.lastError().text()),
                            q.lastError());
    // Called only after every step succeeded, but before the caller commits.
    if (recordedHook_) recordedHook_(islemId);
    return islemId;
}

void TDM::AppendIslem(const IslemRow& row) {
    const QString what = QStringLiteral("Recording the operation");
    TDbTransaction t(adoCon.database(), what);
    // commit is reached only when runIslemEkle returns without throwing.
    runIslemEkle(row, what);
    t.commit();
}

// ---------------------------------------------------------------------------
// Pending operations

namespace {

// Prepares `sql`, binds `values` by position and runs it; throws
// DatabaseError naming `what`.
QSqlQuery runBound(QSqlDatabase db, const QString& sql, const QVariantList& values,
                   const QString& what) {
    // Values are checked by RefuseUnstorableText before anything is prepared, so a refused text
    // never reaches the engine.
    RefuseUnstorableText(db, values, what);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, q.lastError().text()),
                            q.lastError());
    // Binding is by position: values[0] fills the first "?", and so on, so callers must list
    // values in placeholder order.
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, q.lastError().text()),
                            q.lastError());
    // Returned executed but not advanced; callers call next() before reading a row.
    return q;
}

QVariant timestampValue(const QDateTime& ts) {
    // An invalid time becomes a typed null text, so the column stores NULL rather than an empty
    // string.
    return ts.isValid() ? QVariant(IslemTimestampText(ts))
                        : QVariant(QMetaType::fromType<QString>());
}

// The operation row in the 28 columns from `first` on.
IslemRow islemRowAt(const QSqlQuery& q, int first) {
    // Offsets 0..27 follow the order of the first 28 ISLEMLER columns; a shift in that list moves
    // every field.
    auto v = [&](int i) { return q.value(first + i); };
    IslemRow r;
    r.ISIM = v(0).toString();
    r.ADRES = v(1).toString();
    r.TEL1 = v(2).toString();
    r.TEL2 = v(3).toString();
    r.SAYAC_NO = v(4).toString();
    r.APARTMAN = v(5).toString();
    r.KAT = v(6).toString();
    r.DAIRE_NO = v(7).toString();
    r.KONTOR = v(8).toInt();
    r.RKONTOR = v(9).toInt();
    r.TKONTOR = v(10).toInt();
    r.FATURA_NO = v(11).toString();
    r.T0 = v(12).toDouble();
    r.T1 = v(13).toDouble();
    r.T2 = v(14).toDouble();
    r.T3 = v(15).toDouble();
    r.T4 = v(16).toDouble();
    r.TAHSILAT_YERI = v(17).toString();
    r.COKLU_TARIFE = v(18).toBool();
    // The cast keeps only the low eight bits: a stored 300 would read as 44.
    r.DUSUK_ALARM = quint8(v(19).toUInt());
    r.TARIFE_YAPISI = quint8(v(20).toUInt());
    r.KART_SERINO = v(21).toString();
    r.CIHAZ_ID = quint8(v(22).toUInt());
    // A NULL stamp gives an invalid QDateTime, not a parse of empty text.
    r.YUKLENME_TS = v(23).isNull() ? QDateTime() : IslemTimestampFromText(v(23).toString());
    r.SITE_ADI = v(24).toString();
    r.PESIN_ODEME = v(25).toBool();
    r.OPERATOR = v(26).toString();
    r.KWH = v(27).toDouble();
    return r;
}

}  // namespace

qint64 TDM::BeginPending(const TPendingIslem& p) {
    const QString what = QStringLiteral("Storing the pending operation");
    QSqlDatabase db = adoCon.database();
    // A transaction of its own, committed before this returns: inside one
    // already open BEGIN fails rather than leave the entry uncommitted.
    TDbTransaction t(db, what);
    // Read inside the same transaction as the insert. On an empty ISLEMLER, MAX is NULL and
    // becomes 0.
    QSqlQuery max = runBound(db, QStringLiteral("SELECT MAX(ISLEM_ID) FROM ISLEMLER"), {}, what);
    const qint64 lastIslemId = max.next() ? max.value(0).toLongLong() : 0;
    max.finish();
    QVariantList values;
    // Fourteen values in exactly the order of PendingColumns' first fourteen names. Each new entry
    // is stored as "BEKLIYOR", and an aboneId of 0 or less is stored as NULL.
    values << QString::fromLatin1(p.kind == TPendingIslem::Kind::Refund ? "IADE" : "YUKLEME")
           << timestampValue(p.created.isValid() ? p.created : LocalNow()) << p.creditBefore
           << p.creditAfter << p.carpan << p.bakiye.toStoredReal()
           << (p.aboneId > 0 ? QVariant(p.aboneId) : QVariant(QMetaType::fromType<qint64>()))
           << QStringLiteral("BEKLIYOR") << timestampValue(p.writeStamp)
           << timestampValue(p.cardStampBefore) << qint64(p.cardMeterBefore) << p.cardInvoiceBefore
           << timestampValue(p.restoreStamp) << lastIslemId;
    // Only the first 28 parameters; together with the 14 above they fill the 42 placeholders built
    // from PendingColumns.
    values << p.row.spIslemEkleParameters().mid(0, 28);
    runBound(db,
             QStringLiteral("INSERT INTO ISLEM_BEKLEYEN (%1) VALUES (%2)")
                 .arg(PendingColumns().join(QStringLiteral(", ")),
                      QStringList(PendingColumns().size(), QStringLiteral("?"))
                          .join(QStringLiteral(", "))),
             values, what);
    QSqlQuery last(db);
    // Read on the same connection before the commit, so it names this entry even while other desks
    // insert.
    if (!last.exec(DialectOf(db).lastIdSql("ISLEM_BEKLEYEN", "BEKLEYEN_ID")) || !last.next())
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, last.lastError().text()),
                            last.lastError());
    const qint64 id = last.value(0).toLongLong();
    last.finish();
    t.commit();
    return id;
}

void TDM::SetPendingRestore(qint64 id, const QDateTime& stamp) {
    const QString what =
        QStringLiteral("Storing the restoring write of pending operation %1").arg(id);
    QSqlDatabase db = adoCon.database();
    TDbTransaction t(db, what);
    // No row updated means the entry no longer exists, and that is refused.
    if (runBound(
            db, QStringLiteral("UPDATE ISLEM_BEKLEYEN SET GERI_YAZMA_TS = ? WHERE BEKLEYEN_ID = ?"),
            {timestampValue(stamp), id}, what)
            .numRowsAffected() != 1)
        throw DatabaseError(QStringLiteral("%1 failed: the entry is settled already.").arg(what),
                            DatabaseError::Kind::Refused);
    t.commit();
}

namespace {

// The entry `id` as stored, read inside the caller's transaction; throws when
// it is gone (settled already).
TPendingIslem readPending(QSqlDatabase db, qint64 id, const QString& what);

}  // namespace

void TDM::recordDecision(QSqlDatabase db, const TPendingIslem& p, const TPendingDecision& how,
                         int islemId, const QString& what) {
    // Any verdict other than Written or NotWritten is stored as "BILINMIYOR".
    const char* verdict = how.verdict == TPendingDecision::Verdict::Written      ? "YAZILDI"
                          : how.verdict == TPendingDecision::Verdict::NotWritten ? "YAZILMADI"
                                                                                 : "BILINMIYOR";
    // Fifteen columns, fifteen values in the same order. An islemId of 0, a negative cardKontor
    // and an empty reason each store NULL. The time and operator are those of this call.
    runBound(
        db,
        QStringLiteral(
            "INSERT INTO ISLEM_KARAR (BEKLEYEN_ID, TUR, KARAR, YOL, ISLEM_ID, KARAR_TS, "
            "OPERATOR, NEDEN, ISIM, SAYAC_NO, KART_SERINO, ONCEKI_KONTOR, SONRAKI_KONTOR, "
            "KART_KONTOR, TKONTOR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {p.id, QString::fromLatin1(p.kind == TPendingIslem::Kind::Refund ? "IADE" : "YUKLEME"),
         QString::fromLatin1(verdict), QString::fromLatin1(how.byHand ? "ELLE" : "KART"),
         islemId > 0 ? QVariant(islemId) : QVariant(QMetaType::fromType<int>()),
         timestampValue(LocalNow()), operator_,
         how.reason.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(how.reason),
         p.row.ISIM, p.row.SAYAC_NO, p.row.KART_SERINO, p.creditBefore, p.creditAfter,
         how.cardKontor >= 0 ? QVariant(how.cardKontor) : QVariant(QMetaType::fromType<int>()),
         p.row.TKONTOR},
        what);
}

void TDM::requireDecisionRight(const TPendingDecision& how) {
    // Settlements from a card need neither the right nor a reason.
    if (!how.byHand) return;
    RequireRight(TRight::DecidePending);
    // A reason of only spaces counts as none.
    if (how.reason.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("A pending operation decided by hand needs a reason."),
                            DatabaseError::Kind::Refused);
}

void TDM::requireSettled(const TPendingIslem& p, const TPendingDecision& how) {
    // An entry this young may be a write another desk is making right now,
    // unless a card has been read since and could not tell.
    if (how.byHand && p.state == TPendingIslem::State::Pending && p.created.isValid() &&
        p.created.secsTo(LocalNow()) < kPendingInFlightSecs)
        throw DatabaseError(
            QStringLiteral("The pending operation %1 was made less than %2 seconds ago: its card "
                           "may still be being written at another desk. It is decided later.")
                .arg(p.id)
                .arg(kPendingInFlightSecs),
            DatabaseError::Kind::Refused);
}

int TDM::CompletePending(qint64 id, const IslemRow& row,
                         const std::optional<TPendingDecision>& how) {
    // The right and the reason are checked before the transaction opens.
    if (how) requireDecisionRight(*how);
    const QString what = QStringLiteral("Recording the operation");
    QSqlDatabase db = adoCon.database();
    TDbTransaction t(db, what);
    const TPendingIslem p = readPending(db, id, what);
    // Checked against the stored entry, not the caller's copy.
    if (how) requireSettled(p, *how);
    // Deleting exactly one row claims the entry, so two desks settling it at once cannot both
    // record the operation.
    if (runBound(db, QStringLiteral("DELETE FROM ISLEM_BEKLEYEN WHERE BEKLEYEN_ID = ?"), {id}, what)
            .numRowsAffected() != 1)
        throw DatabaseError(QStringLiteral("The pending operation %1 is settled already; it is not "
                                           "recorded again.")
                                .arg(id));
    const int islemId = runIslemEkle(row, what);
    // The row keeps the multiplier the operation used, and a load the past
    // balance it deducted; that balance is collected once: the subscriber's
    // goes down by it in the same transaction. Entries of older programs
    // deducted nothing.
    const bool deducts = p.kind == TPendingIslem::Kind::Load && p.aboneId > 0;
    runBound(db, QStringLiteral("UPDATE ISLEMLER SET BAKIYE = ?, CARPAN = ? WHERE ISLEM_ID = ?"),
             {deducts ? QVariant(p.bakiye.toStoredReal()) : QVariant(QMetaType::fromType<double>()),
              p.carpan, islemId},
             what);
    if (deducts) {
        if (!p.bakiye.isZero())
            runBound(db,
                     QStringLiteral("UPDATE ABONE SET BAKIYE = (ROUND(COALESCE(BAKIYE, 0) * 100) "
                                    "- ?) / 100.0 WHERE ID = ?"),
                     {p.bakiye.kurus(), p.aboneId}, what);
    }
    if (how) {
        TPendingDecision recorded = *how;
        // The stored verdict is always Written here, whatever the caller put in `how`.
        recorded.verdict = TPendingDecision::Verdict::Written;
        recordDecision(db, p, recorded, islemId, what);
    }
    t.commit();
    return islemId;
}

void TDM::DiscardPending(qint64 id, const std::optional<TPendingDecision>& how) {
    if (how) requireDecisionRight(*how);
    const QString what = QStringLiteral("Removing the pending operation %1").arg(id);
    QSqlDatabase db = adoCon.database();
    TDbTransaction t(db, what);
    std::optional<TPendingIslem> p;
    try {
        // Any DatabaseError from reading ends the call quietly, and the transaction object is left
        // without a commit.
        p = readPending(db, id, what);
    } catch (const DatabaseError&) {
        return;  // gone already
    }
    if (how) requireSettled(*p, *how);
    runBound(db, QStringLiteral("DELETE FROM ISLEM_BEKLEYEN WHERE BEKLEYEN_ID = ?"), {id}, what);
    if (how) {
        TPendingDecision recorded = *how;
        // Always NotWritten, with no operation number.
        recorded.verdict = TPendingDecision::Verdict::NotWritten;
        recordDecision(db, *p, recorded, 0, what);
    }
    t.commit();
}

void TDM::MarkPendingUnknown(qint64 id, int cardKontor) {
    const QString what = QStringLiteral("Marking the pending operation %1").arg(id);
    QSqlDatabase db = adoCon.database();
    TDbTransaction t(db, what);
    // Unlike DiscardPending, a missing entry throws here.
    const TPendingIslem p = readPending(db, id, what);
    runBound(db,
             QStringLiteral("UPDATE ISLEM_BEKLEYEN SET DURUM = 'BILINMIYOR' WHERE BEKLEYEN_ID = ?"),
             {id}, what);
    TPendingDecision how;
    how.verdict = TPendingDecision::Verdict::Unknown;
    how.cardKontor = cardKontor;
    // Each call adds another ISLEM_KARAR row, even when the entry was marked before.
    recordDecision(db, p, how, 0, what);
    t.commit();
}

namespace {

// Reads by position in selectPending's order: BEKLEYEN_ID, the fourteen pending columns, then the
// 28 row columns starting at c = 15.
TPendingIslem pendingAt(const QSqlQuery& q) {
    TPendingIslem p;
    int c = 0;
    auto next = [&] { return q.value(c++); };
    p.id = next().toLongLong();
    // Any TUR other than "IADE" is read as a load.
    p.kind = next().toString() == QLatin1String("IADE") ? TPendingIslem::Kind::Refund
                                                        : TPendingIslem::Kind::Load;
    p.created = IslemTimestampFromText(next().toString());
    p.creditBefore = next().toInt();
    p.creditAfter = next().toInt();
    p.carpan = next().toDouble();
    // A balance that is no whole number of kuruş was never written by this
    // program; it is read as none rather than rounded.
    p.bakiye = TMoney::FromStoredReal(next().toDouble()).value_or(TMoney());
    // A NULL ABONE_ID reads as 0.
    p.aboneId = next().toLongLong();
    // Any DURUM other than "BILINMIYOR" is read as Pending.
    p.state = next().toString() == QLatin1String("BILINMIYOR") ? TPendingIslem::State::Unknown
                                                               : TPendingIslem::State::Pending;
    auto stamp = [&] {
        const QVariant v = next();
        return v.isNull() ? QDateTime() : IslemTimestampFromText(v.toString());
    };
    p.writeStamp = stamp();
    p.cardStampBefore = stamp();
    p.cardMeterBefore = quint32(next().toLongLong());
    p.cardInvoiceBefore = next().toString();
    p.restoreStamp = stamp();
    p.lastIslemId = next().toLongLong();
    p.row = islemRowAt(q, c);
    return p;
}

QString selectPending(const QString& where) {
    // `where` is pasted in as text, so callers pass only placeholders and bind the values. An
    // empty `where` selects every entry, in BEKLEYEN_ID order.
    return QStringLiteral("SELECT BEKLEYEN_ID, %1 FROM ISLEM_BEKLEYEN %2 ORDER BY BEKLEYEN_ID")
        .arg(PendingColumns().join(QStringLiteral(", ")), where);
}

TPendingIslem readPending(QSqlDatabase db, qint64 id, const QString& what) {
    QSqlQuery q = runBound(db, selectPending(QStringLiteral("WHERE BEKLEYEN_ID = ?")), {id}, what);
    // No row means the entry was deleted by a settlement.
    if (!q.next())
        throw DatabaseError(QStringLiteral("The pending operation %1 is settled already; it is not "
                                           "settled again.")
                                .arg(id));
    return pendingAt(q);
}

QList<TPendingIslem> readPendingList(QSqlQuery& q) {
    QList<TPendingIslem> list;
    while (q.next()) list.append(pendingAt(q));
    if (q.lastError().isValid())
        throw DatabaseError(
            QStringLiteral("Reading the pending operations failed: %1").arg(q.lastError().text()),
            q.lastError());
    return list;
}

}  // namespace

QList<TPendingIslem> TDM::PendingIslemler() {
    QSqlQuery q = runBound(adoCon.database(), selectPending(QString()), {},
                           QStringLiteral("Reading the pending operations"));
    return readPendingList(q);
}

QList<TPendingIslem> TDM::PendingFor(const QString& cardSerial, const QStringList& meters) {
    QStringList conditions;
    QVariantList values;
    // Empty serials and meters add no condition, so they never match rows that have empty columns.
    if (!cardSerial.isEmpty()) {
        conditions << QStringLiteral("KART_SERINO = ?");
        values << cardSerial;
    }
    for (const QString& m : meters) {
        if (m.isEmpty()) continue;
        conditions << QStringLiteral("SAYAC_NO = ?");
        values << m;
    }
    // With no condition, no query runs and nothing is returned.
    if (conditions.isEmpty()) return {};
    // The conditions are joined with OR. A serial "A" and meters {"", "0001"} give "KART_SERINO =
    // ? OR SAYAC_NO = ?", bound to A and 0001.
    QSqlQuery q =
        runBound(adoCon.database(),
                 selectPending(QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" OR "))),
                 values, QStringLiteral("Reading the pending operations"));
    return readPendingList(q);
}

bool TDM::CardWrittenSince(const TPendingIslem& p) {
    const QString what = QStringLiteral("Reading the card's operations");
    // When the entry kept an operation number (or identified() holds), any later ISLEM_ID on the
    // same card counts.
    QSqlQuery q = p.lastIslemId > 0 || p.identified()
                      ? runBound(adoCon.database(),
                                 QStringLiteral("SELECT 1 FROM ISLEMLER WHERE KART_SERINO = ? AND "
                                                "ISLEM_ID > ? LIMIT 1"),
                                 {p.row.KART_SERINO, p.lastIslemId}, what)
                      // Entries of older programs: the card stamps of later operations.
                      : runBound(adoCon.database(),
                                 QStringLiteral("SELECT 1 FROM ISLEMLER WHERE KART_SERINO = ? AND "
                                                "YUKLENME_TS >= ? LIMIT 1"),
                                 {p.row.KART_SERINO,
                                  IslemTimestampText(QDateTime(
                                      p.created.date(),
                                      QTime(p.created.time().hour(), p.created.time().minute())))},
                                 what);
    return q.next();
}

TAccess TDM::CurrentAccess() {
    // Read from the database on every call; nothing is cached.
    return ReadAccess(adoCon, operator_);
}

void TDM::RequireRight(TRight right) {
    ::RequireRight(adoCon, operator_, right);
}

const QStringList& PendingColumns() {
    // Built once. Its fourteen own names followed by 28 ISLEMLER names give 42 columns, the order
    // the insert fills and pendingAt reads.
    static const QStringList columns =
        QStringList{"TUR",           "OLUSTURMA_TS",   "ONCEKI_KONTOR",     "SONRAKI_KONTOR",
                    "CARPAN",        "BAKIYE",         "ABONE_ID",          "DURUM",
                    "YAZMA_TS",      "KART_ONCEKI_TS", "KART_ONCEKI_SAYAC", "KART_ONCEKI_FATURA",
                    "GERI_YAZMA_TS", "SON_ISLEM_ID"} +
        IslemlerColumns().mid(0, 28);
    return columns;
}

bool TDM::CheckSayacNoExists(const QString& sayacNo) {
    // A dataset of its own, so the shared datasets keep their rows. The serial is trimmed before
    // the exact comparison.
    TQueryDataSet q(adoCon);
    q.setCommandText(QStringLiteral("SELECT * FROM ABONE WHERE SAYAC_NO = ?"));
    q.addParameter(sayacNo.trimmed());
    q.open();
    return !q.isEmpty();
}

void TDM::FindAboneByIsim(const QString& typed) {
    QString literal = typed;
    // The backslash is escaped first, so the escapes added after it are not doubled. Typed "50%_a"
    // becomes 50\%\_a and is searched as %50\%\_a%.
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    // Both sides go through ORVEXA_FOLD, so the match follows the folded form of the name.
    dsAboneBul.setCommandText(
        QStringLiteral("SELECT * FROM ABONE WHERE ORVEXA_FOLD(ISIM) LIKE ORVEXA_FOLD(?) "
                       "ESCAPE '\\' ORDER BY ID"));
    dsAboneBul.clearParameters();
    dsAboneBul.addParameter(QLatin1Char('%') + literal + QLatin1Char('%'));
    dsAboneBul.open();
}

void TDM::FindAboneBySeriNo(const QString& typed) {
    dsAboneBul.setCommandText(QStringLiteral("SELECT * FROM ABONE WHERE SAYAC_NO = ? ORDER BY ID"));
    dsAboneBul.clearParameters();
    // Only pads: "123" becomes "00000123", and text longer than eight characters is kept whole.
    dsAboneBul.addParameter(typed.trimmed().rightJustified(8, QLatin1Char('0')));
    dsAboneBul.open();
}
