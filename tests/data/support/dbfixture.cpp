#include "dbfixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include "databaseschema.h"
#include "programpath.h"

DbFixture::DbFixture(bool createDatabase) {
    SetProgramFilePath(dir_.path() + "/orvexa");
    path_ = dir_.path() + "/orvexa.mdb";
    if (createDatabase) CreateDatabase(path_, QStringLiteral("Yönetici"), QStringLiteral("1234"));
}

DbFixture::~DbFixture() {
    if (!rawName_.isEmpty()) {
        QSqlDatabase::database(rawName_, false).close();
        QSqlDatabase::removeDatabase(rawName_);
    }
    SetProgramFilePath(QString());
}

QSqlDatabase DbFixture::raw() {
    if (rawName_.isEmpty()) {
        rawName_ = "raw-" + QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", rawName_);
        db.setDatabaseName(path_);
    }
    QSqlDatabase db = QSqlDatabase::database(rawName_, false);
    if (!db.isOpen() && !db.open())
        qFatal("raw open failed: %s", qPrintable(db.lastError().text()));
    return db;
}

QVariant DbFixture::rawValue(const QString& sql) {
    QSqlQuery q(raw());
    if (!q.exec(sql) || !q.next())
        qFatal("raw query failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0);
}

IslemRow SampleIslem(int n) {
    IslemRow r;
    r.ISIM = QStringLiteral("Şükrü Öğün %1").arg(n);
    r.ADRES = QStringLiteral("Çınar Sok. No: 4\nİzmir");
    r.TEL1 = QStringLiteral("(0232) 555 12 34");
    r.TEL2 = QStringLiteral("(0532) 111 22 33");
    r.SAYAC_NO = QStringLiteral("483920");
    r.APARTMAN = QStringLiteral("B Blok");
    r.KAT = QStringLiteral("3");
    r.DAIRE_NO = QStringLiteral("12");
    r.KONTOR = 150 + n;
    r.RKONTOR = 7;
    r.TKONTOR = -300;
    r.FATURA_NO = QStringLiteral("AB1234");
    r.T0 = 2.61;
    r.T1 = 1.11;
    r.T2 = 2.22;
    r.T3 = 3.33;
    r.T4 = 4.44;
    r.TAHSILAT_YERI = QStringLiteral("T01Z");
    r.COKLU_TARIFE = true;
    r.DUSUK_ALARM = 200;
    r.TARIFE_YAPISI = 127;
    r.KART_SERINO = QStringLiteral("04A1B2C3D4");
    r.CIHAZ_ID = 0;
    r.YUKLENME_TS = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    r.SITE_ADI = QStringLiteral("Gül Sitesi");
    r.PESIN_ODEME = false;
    r.OPERATOR = QStringLiteral("Yönetici");
    r.KWH = 57.5;
    return r;
}
