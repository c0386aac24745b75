#include "tdm.h"

#include <QSqlError>
#include <QSqlQuery>

#include "localclock.h"
#include "qtserialport.h"
#include "sqldialect.h"

// "adoCon" for the run's data module; another one alive at the same time
// (tests) gets a connection of its own.
static int gLiveModules = 0;
static QString connectionName() {
    static int made = 0;
    ++made;
    return gLiveModules == 0 ? QStringLiteral("adoCon") : QStringLiteral("adoCon-%1").arg(made);
}

TDM::TDM(QObject* parent, const QString& databasePath, std::unique_ptr<SerialPort> com)
    : TDM(parent, databasePath.isEmpty() ? ActiveDatabaseSite() : TDatabaseSite::File(databasePath),
          std::move(com)) {}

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
    spAboneEkle.setStoredQuery(QStringLiteral("spAboneEkle"));
    spAboneListeleSeriNoIle.setStoredQuery(QStringLiteral("sqlAboneListeleSeriNoIle"));
    dsAboneBul.setCommandText(QStringLiteral("SELECT * FROM ABONE"));
    spIslemEkle.setStoredQuery(QStringLiteral("spIslemEkle"));
    dsMAXISLEMID.setCommandText(QStringLiteral("SELECT MAX_ID FROM sp_MAX_ISLEMID"));
    dsAboneList.setCommandText(QStringLiteral("SELECT * FROM ABONE ORDER BY ID"));
    ++gLiveModules;
}

TDM::~TDM() {
    --gLiveModules;
}

void TDM::CheckConnection() {
    adoCon.check();
}

bool TDM::dbAboneEkle(const QString& ISIM, const QString& ADRES, const QString& TEL1,
                      const QString& TEL2, const QString& SAYAC_NO, const QString& APARTMAN,
                      const QString& KAT, const QString& DAIRE_NO, double dBakiye, double dCarpan) {
    spAboneEkle.clearParameters();
    for (const QString& text : {ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO})
        spAboneEkle.addParameter(text);
    spAboneEkle.addParameter(dBakiye);
    spAboneEkle.addParameter(dCarpan);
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
    dsMAXISLEMID.close();
    dsMAXISLEMID.open();
    const int id = dsMAXISLEMID.fieldByName(QStringLiteral("MAX_ID")).toInt();
    dsMAXISLEMID.close();
    return id == 0 ? 1 : id;
}

bool TDM::spAboneListeleSeriNoIleSorgulaAc(const QString& SeriNo) {
    spAboneListeleSeriNoIle.close();
    spAboneListeleSeriNoIle.clearParameters();
    spAboneListeleSeriNoIle.addParameter(SeriNo);
    spAboneListeleSeriNoIle.open();
    return true;
}

int TDM::runIslemEkle(const IslemRow& row, const QString& what) {
    spIslemEkle.clearParameters();
    for (const QVariant& v : row.spIslemEkleParameters()) spIslemEkle.addParameter(v);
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
    q.finish();
    // The folded name, in the caller's transaction: no row is ever without it.
    const QString fold = sql.foldNamesSql(QStringLiteral("ISLEM_ID = %1").arg(islemId));
    if (!fold.isEmpty() && (!q.exec(fold) || q.numRowsAffected() != 1))
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, q.lastError().text()),
                            q.lastError());
    if (recordedHook_) recordedHook_(islemId);
    return islemId;
}

void TDM::AppendIslem(const IslemRow& row) {
    const QString what = QStringLiteral("Recording the operation");
    TDbTransaction t(adoCon.database(), what);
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
    RefuseUnstorableText(db, values, what);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, q.lastError().text()),
                            q.lastError());
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, q.lastError().text()),
                            q.lastError());
    return q;
}

// ISLEM_BEKLEYEN's columns after BEKLEYEN_ID: the entry's own, then the
// operation row's in spIslemEkle order.
const QStringList& pendingColumns() {
    static const QStringList columns =
        QStringList{"TUR", "OLUSTURMA_TS", "ONCEKI_KONTOR", "SONRAKI_KONTOR", "CARPAN", "BAKIYE"} +
        IslemlerColumns().mid(0, 28);
    return columns;
}

QVariant timestampValue(const QDateTime& ts) {
    return ts.isValid() ? QVariant(IslemTimestampText(ts))
                        : QVariant(QMetaType::fromType<QString>());
}

// The operation row in the 28 columns from `first` on.
IslemRow islemRowAt(const QSqlQuery& q, int first) {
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
    r.DUSUK_ALARM = quint8(v(19).toUInt());
    r.TARIFE_YAPISI = quint8(v(20).toUInt());
    r.KART_SERINO = v(21).toString();
    r.CIHAZ_ID = quint8(v(22).toUInt());
    r.YUKLENME_TS = v(23).isNull() ? QDateTime() : IslemTimestampFromText(v(23).toString());
    r.SITE_ADI = v(24).toString();
    r.PESIN_ODEME = v(25).toBool();
    r.OPERATOR = v(26).toString();
    r.KWH = v(27).toDouble();
    return r;
}

}  // namespace

qint64 TDM::BeginPending(const TPendingIslem& p) {
    QVariantList values;
    values << QString::fromLatin1(p.kind == TPendingIslem::Kind::Refund ? "IADE" : "YUKLEME")
           << timestampValue(p.created.isValid() ? p.created : LocalNow()) << p.creditBefore
           << p.creditAfter << p.carpan << p.bakiye;
    values << p.row.spIslemEkleParameters().mid(0, 28);
    const QString what = QStringLiteral("Storing the pending operation");
    QSqlDatabase db = adoCon.database();
    // A transaction of its own, committed before this returns: inside one
    // already open BEGIN fails rather than leave the entry uncommitted.
    TDbTransaction t(db, what);
    const QSqlQuery q = runBound(db,
                                 QStringLiteral("INSERT INTO ISLEM_BEKLEYEN (%1) VALUES (%2)")
                                     .arg(pendingColumns().join(QStringLiteral(", ")),
                                          QStringList(pendingColumns().size(), QStringLiteral("?"))
                                              .join(QStringLiteral(", "))),
                                 values, what);
    QSqlQuery last(db);
    if (!last.exec(DialectOf(db).lastIdSql("ISLEM_BEKLEYEN", "BEKLEYEN_ID")) || !last.next())
        throw DatabaseError(QStringLiteral("%1 failed: %2").arg(what, last.lastError().text()),
                            last.lastError());
    const qint64 id = last.value(0).toLongLong();
    t.commit();
    return id;
}

int TDM::CompletePending(qint64 id, const IslemRow& row) {
    const QString what = QStringLiteral("Recording the operation");
    QSqlDatabase db = adoCon.database();
    TDbTransaction t(db, what);
    if (runBound(db, QStringLiteral("DELETE FROM ISLEM_BEKLEYEN WHERE BEKLEYEN_ID = ?"), {id}, what)
            .numRowsAffected() != 1)
        throw DatabaseError(QStringLiteral("The pending operation %1 is settled already; it is not "
                                           "recorded again.")
                                .arg(id));
    const int islemId = runIslemEkle(row, what);
    t.commit();
    return islemId;
}

void TDM::DiscardPending(qint64 id) {
    runBound(adoCon.database(), QStringLiteral("DELETE FROM ISLEM_BEKLEYEN WHERE BEKLEYEN_ID = ?"),
             {id}, QStringLiteral("Removing the pending operation %1").arg(id));
}

QList<TPendingIslem> TDM::PendingIslemler() {
    QSqlQuery q = runBound(adoCon.database(),
                           QStringLiteral("SELECT BEKLEYEN_ID, %1 FROM ISLEM_BEKLEYEN "
                                          "ORDER BY BEKLEYEN_ID")
                               .arg(pendingColumns().join(QStringLiteral(", "))),
                           {}, QStringLiteral("Reading the pending operations"));
    QList<TPendingIslem> list;
    while (q.next()) {
        TPendingIslem p;
        p.id = q.value(0).toLongLong();
        p.kind = q.value(1).toString() == QLatin1String("IADE") ? TPendingIslem::Kind::Refund
                                                                : TPendingIslem::Kind::Load;
        p.created = IslemTimestampFromText(q.value(2).toString());
        p.creditBefore = q.value(3).toInt();
        p.creditAfter = q.value(4).toInt();
        p.carpan = q.value(5).toDouble();
        p.bakiye = q.value(6).toDouble();
        p.row = islemRowAt(q, 7);
        list.append(p);
    }
    if (q.lastError().isValid())
        throw DatabaseError(
            QStringLiteral("Reading the pending operations failed: %1").arg(q.lastError().text()),
            q.lastError());
    return list;
}

bool TDM::CheckSayacNoExists(const QString& sayacNo) {
    TQueryDataSet q(adoCon);
    q.setCommandText(QStringLiteral("SELECT * FROM ABONE WHERE SAYAC_NO = ?"));
    q.addParameter(sayacNo.trimmed());
    q.open();
    return !q.isEmpty();
}

void TDM::FindAboneByIsim(const QString& typed) {
    QString literal = typed;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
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
    dsAboneBul.addParameter(typed.trimmed().rightJustified(8, QLatin1Char('0')));
    dsAboneBul.open();
}
