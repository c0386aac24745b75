/*
 * Builds the loading form's test world and puts it back afterwards. The constructor saves the
 * global settings and operator name, creates a fresh database in a temporary folder, opens a TDM
 * on it, fixes the clock and lays an empty card on the fake loader. The destructor releases the
 * TDM and the test's raw connection, then restores the saved globals. The card helpers encode and
 * decode the loader's card image. The query helpers read through a second connection that raw()
 * opens on first use, apart from the TDM's own.
 */
#include "deskfixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

#include "cardimage.h"
#include "databaseschema.h"
#include "localclock.h"
#include "programpath.h"

DeskFixture::DeskFixture(int language)
    : texts(nullptr, QStringLiteral("TYukleForm"), nullptr),
      savedSettings_(AppSettings),
      savedOperator_(OperatorName) {
    SetProgramFilePath(dir_.filePath(QStringLiteral("orvexa")));
    // Every stamp written during the test comes from the fixed now(), so expected rows and
    // receipts can name exact times.
    SetLocalClock([] { return now(); });
    CreateDatabase(databasePath(), QStringLiteral("Yönetici"), QStringLiteral("1234"));
    dm = std::make_unique<TDM>(nullptr, databasePath());
    // Reset to defaults first, so only the fields set below differ from a plain run. The originals
    // were copied in the initialiser list before this.
    AppSettings = TAppSettings{};
    AppSettings.PortNum = 1;
    AppSettings.SiteIsmi = QStringLiteral("Gül Sitesi");
    AppSettings.Dil = language;
    OperatorName = QStringLiteral("Yönetici");
    texts.SetActiveLanguage(language);
    // Between commands the port is closed.
    link.port.disconnectPort();
    // With credit 0 on meter 0 there is always a present card, even in tests that never call
    // putCard.
    putCard(0, 0);
}

DeskFixture::~DeskFixture() {
    // The TDM goes first, while the folder and the settings it was built with still exist; dir_ is
    // removed only after this body.
    dm.reset();
    if (!rawName_.isEmpty()) {
        // Passing false fetches the handle without reopening it; the temporary handle is gone
        // before removeDatabase runs.
        QSqlDatabase::database(rawName_, false).close();
        QSqlDatabase::removeDatabase(rawName_);
    }
    AppSettings = savedSettings_;
    OperatorName = savedOperator_;
    SetLocalClock({});
    SetProgramFilePath(QString());
}

TAbone DeskFixture::addAbone(const QString& isim, const QVariant& sayacNo, double bakiye,
                             const QVariant& carpan) {
    TQueryDataSet q(dm->adoCon);
    q.setCommandText(QStringLiteral(
        "INSERT INTO ABONE (ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, BAKIYE, "
        "CARPAN) VALUES (?, 'Çınar Sok. 4\nİzmir', '(0232) 555 12 34', '(0532) 111 22 33', ?, "
        "'B Blok', '3', '12', ?, ?)"));
    // Bound in placeholder order: name, SAYAC_NO, BAKIYE, CARPAN.
    for (const QVariant& v : {QVariant(isim), sayacNo, QVariant(bakiye), carpan}) q.addParameter(v);
    q.execSQL();
    TQueryDataSet found(dm->adoCon);
    // last_insert_rowid() is per connection, so this must run on the same adoCon as the INSERT.
    found.setCommandText(QStringLiteral("SELECT * FROM ABONE WHERE ID = last_insert_rowid()"));
    found.open();
    return TAbone::FromCurrentRow(found);
}

TAbone DeskFixture::abone(const QVariant& id) {
    TQueryDataSet found(dm->adoCon);
    found.setCommandText(QStringLiteral("SELECT * FROM ABONE WHERE ID = ?"));
    found.addParameter(id);
    found.open();
    return TAbone::FromCurrentRow(found);
}

void DeskFixture::putCard(quint16 kontor, quint32 seriNo, double t0, const QByteArray& serial) {
    TRFIDPARAM c;
    c.Kontor = kontor;
    c.SeriNo = seriNo;
    c.FaturaNo = QStringLiteral("A1234");
    c.T0 = t0;
    c.T1 = c.T2 = c.T3 = c.T4 = 0.25;
    c.TekTarife = 1;
    c.DusukAlarm = 10;
    c.TahsilatYeri = QStringLiteral("0001");
    // Stamped 2024-01-02 03:04, the same as the before-write stamp used in judgePending.
    link.port.device.card().image =
        EncodeCardImage(c, QDateTime(QDate(2024, 1, 2), QTime(3, 4))).toLatin1();
    link.port.device.card().serial = serial;
    link.port.device.card().present = true;
}

TRFIDPARAM DeskFixture::card() const {
    TRFIDPARAM c;
    DecodeCardImage(QString::fromLatin1(link.port.device.card().image), c);
    return c;
}

QStringList DeskFixture::commands() {
    QStringList out;
    // The second byte of each written frame is the command letter. Clearing the list makes the
    // next call return only newer commands.
    for (const QByteArray& w : link.port.written) out << QString::fromLatin1(w.mid(1, 1));
    link.port.written.clear();
    return out;
}

QSqlDatabase DeskFixture::raw() {
    if (rawName_.isEmpty()) {
        // A fresh UUID keeps the connection name unique for each fixture.
        rawName_ = QStringLiteral("desk-raw-") + QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), rawName_);
        db.setDatabaseName(databasePath());
        if (!db.open()) qFatal("raw open failed: %s", qPrintable(db.lastError().text()));
    }
    return QSqlDatabase::database(rawName_, false);
}

QList<QVariantMap> DeskFixture::islemler() {
    QList<QVariantMap> rows;
    QSqlQuery q(raw());
    if (!q.exec(QStringLiteral("SELECT * FROM ISLEMLER ORDER BY ISLEM_ID")))
        qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next()) {
        QVariantMap row;
        // Keys are the column names, so the tests can look columns up by name.
        for (int c = 0; c < q.record().count(); ++c) row[q.record().fieldName(c)] = q.value(c);
        rows << row;
    }
    return rows;
}

int DeskFixture::pendingCount() {
    QSqlQuery q(raw());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ISLEM_BEKLEYEN")) || !q.next())
        qFatal("%s", qPrintable(q.lastError().text()));
    return q.value(0).toInt();
}

void DeskFixture::exec(const QString& sql) {
    QSqlQuery q(raw());
    if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

TCardValues DefaultValues(qint64 kontor, const QString& t0) {
    TCardValues v;
    v.Kontor = kontor;
    v.FaturaNo = QStringLiteral("XXXXXX");
    v.T0 = t0;
    v.T1 = v.T2 = v.T3 = v.T4 = QStringLiteral("25");
    v.TahsilatYeri = QStringLiteral("YNTM");
    v.CokluTarife = true;
    v.DusukAlarm = QStringLiteral("10");
    v.TarifeYapisi = QStringLiteral("1");
    v.PesinOdeme = true;
    return v;
}
