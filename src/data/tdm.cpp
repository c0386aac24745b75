#include "tdm.h"

#include "qtserialport.h"

// "adoCon" for the run's data module; another one alive at the same time
// (tests) gets a connection of its own.
static int gLiveModules = 0;
static QString connectionName() {
    static int made = 0;
    ++made;
    return gLiveModules == 0 ? QStringLiteral("adoCon") : QStringLiteral("adoCon-%1").arg(made);
}

void TIslemlerList::open() {
    con_.open();
    open_ = true;
}

TDM::TDM(QObject* parent, const QString& databasePath, std::unique_ptr<SerialPort> com)
    : QObject(parent),
      adoCon(connectionName(), databasePath.isEmpty() ? DatabasePath() : databasePath),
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
    try {
        spAboneEkle.execSQL();
    } catch (const DatabaseError&) {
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

void TDM::AppendIslem(const IslemRow& row) {
    spIslemEkle.clearParameters();
    for (const QVariant& v : row.spIslemEkleParameters()) spIslemEkle.addParameter(v);
    spIslemEkle.execSQL();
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
