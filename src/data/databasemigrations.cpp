#include "databasemigrations.h"

#include <QSqlError>
#include <QSqlQuery>

#include "database.h"

namespace {

void run(QSqlDatabase& db, const char* sql) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromUtf8(sql))) throw DatabaseError(q.lastError().text(), q.lastError());
}

// 2: the pending operations. A card write is announced here (committed)
// before the card is written, and settled together with its ISLEMLER row, so
// that a crash in between loses no operation and records none twice. Besides
// the row itself an entry keeps the card credit before and after the write
// and the multiplier and balance the receipt needs.
void migration2(QSqlDatabase& db) {
    run(db, R"(CREATE TABLE ISLEM_BEKLEYEN (
        BEKLEYEN_ID INTEGER PRIMARY KEY AUTOINCREMENT,
        TUR TEXT NOT NULL
            CONSTRAINT "TUR is YUKLEME or IADE" CHECK (TUR IN ('YUKLEME', 'IADE')),
        OLUSTURMA_TS DATETIME NOT NULL
            CONSTRAINT "OLUSTURMA_TS is a date and time"
            CHECK (datetime(OLUSTURMA_TS) IS NOT NULL),
        ONCEKI_KONTOR INTEGER NOT NULL,
        SONRAKI_KONTOR INTEGER NOT NULL,
        CARPAN REAL NOT NULL,
        BAKIYE REAL NOT NULL,
        ISIM TEXT,
        ADRES TEXT,
        TEL1 TEXT,
        TEL2 TEXT,
        SAYAC_NO TEXT,
        APARTMAN TEXT,
        KAT TEXT,
        DAIRE_NO TEXT,
        KONTOR INTEGER,
        RKONTOR INTEGER,
        TKONTOR INTEGER,
        FATURA_NO VARCHAR(6)
            CONSTRAINT "FATURA_NO at most 6 characters" CHECK (length(FATURA_NO) <= 6),
        T0 REAL,
        T1 REAL,
        T2 REAL,
        T3 REAL,
        T4 REAL,
        TAHSILAT_YERI VARCHAR(4)
            CONSTRAINT "TAHSILAT_YERI at most 4 characters" CHECK (length(TAHSILAT_YERI) <= 4),
        COKLU_TARIFE BOOLEAN
            CONSTRAINT "COKLU_TARIFE is yes or no" CHECK (COKLU_TARIFE IN (0, 1)),
        DUSUK_ALARM INTEGER
            CONSTRAINT "DUSUK_ALARM 0 to 255" CHECK (DUSUK_ALARM BETWEEN 0 AND 255),
        TARIFE_YAPISI INTEGER
            CONSTRAINT "TARIFE_YAPISI 0 to 255" CHECK (TARIFE_YAPISI BETWEEN 0 AND 255),
        KART_SERINO VARCHAR(10)
            CONSTRAINT "KART_SERINO at most 10 characters" CHECK (length(KART_SERINO) <= 10),
        CIHAZ_ID INTEGER
            CONSTRAINT "CIHAZ_ID 0 to 255" CHECK (CIHAZ_ID BETWEEN 0 AND 255),
        YUKLENME_TS DATETIME
            CONSTRAINT "YUKLENME_TS is a date and time"
            CHECK (YUKLENME_TS IS NULL OR datetime(YUKLENME_TS) IS NOT NULL),
        SITE_ADI TEXT,
        PESIN_ODEME BOOLEAN
            CONSTRAINT "PESIN_ODEME is yes or no" CHECK (PESIN_ODEME IN (0, 1)),
        OPERATOR TEXT,
        KWH REAL))");
}

// 3: the operations list. ISIM_ARAMA holds the folded name (kIsimAramaSql),
// so that a name prefix is an index range; the program sets it on every row
// it writes. The indexes carry the columns the list's sums read, so that
// sums over a period, a name prefix or a name group never touch the table;
// (YUKLENME_TS, ISLEM_ID) and (ISIM, ISLEM_ID) give the list's orders by key.
// They take over from the single-column indexes on YUKLENME_TS and ISIM.
// Nothing here calls a function of ours from the schema: the stock sqlite3
// shell keeps reading and writing the file.
void migration3(QSqlDatabase& db) {
    RegisterDatabaseFunctions(db, db.databaseName());
    run(db, "ALTER TABLE ISLEMLER ADD COLUMN ISIM_ARAMA TEXT");
    run(db, (QByteArray("UPDATE ISLEMLER SET ISIM_ARAMA = ") + kIsimAramaSql).constData());
    run(db, "DROP INDEX IF EXISTS ISLEMLER_YUKLENME_TS");
    run(db, "DROP INDEX IF EXISTS ISLEMLER_ISIM");
    run(db,
        "CREATE INDEX ISLEMLER_TARIH_TOPLAM ON ISLEMLER "
        "(YUKLENME_TS, ISLEM_ID, PESIN_ODEME, KONTOR, RKONTOR, TKONTOR)");
    run(db,
        "CREATE INDEX ISLEMLER_ISIM_TOPLAM ON ISLEMLER "
        "(ISIM, ISLEM_ID, YUKLENME_TS, PESIN_ODEME, KONTOR, RKONTOR, TKONTOR)");
    run(db,
        "CREATE INDEX ISLEMLER_ISIM_ARAMA ON ISLEMLER "
        "(ISIM_ARAMA, YUKLENME_TS, PESIN_ODEME, KONTOR, RKONTOR, TKONTOR)");
}

// 4: what identifies a pending card write, so that the card on the loader
// tells for certain whether the write went through: the subscriber (whose
// balance a recorded load deducts), the state (BILINMIYOR once a card could
// not tell), the stamp the write puts on the card, the card's stamp, meter and
// invoice before it, the stamp of a restoring write, and the highest
// operation number when the entry was made. ISLEM_KARAR keeps how each entry
// was settled: by the card or by hand, by whom and why. ISLEMLER gets an
// index on the card serial, by which a card's later operations are found.
void migration4(QSqlDatabase& db) {
    run(db, "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN ABONE_ID INTEGER");
    run(db,
        "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN DURUM TEXT NOT NULL DEFAULT 'BEKLIYOR' "
        "CONSTRAINT \"DURUM is BEKLIYOR or BILINMIYOR\" "
        "CHECK (DURUM IN ('BEKLIYOR', 'BILINMIYOR'))");
    run(db, "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN YAZMA_TS DATETIME");
    run(db, "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN KART_ONCEKI_TS DATETIME");
    run(db, "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN KART_ONCEKI_SAYAC INTEGER");
    run(db, "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN KART_ONCEKI_FATURA TEXT");
    run(db, "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN GERI_YAZMA_TS DATETIME");
    run(db, "ALTER TABLE ISLEM_BEKLEYEN ADD COLUMN SON_ISLEM_ID INTEGER");
    run(db, R"(CREATE TABLE ISLEM_KARAR (
        KARAR_ID INTEGER PRIMARY KEY AUTOINCREMENT,
        BEKLEYEN_ID INTEGER NOT NULL,
        TUR TEXT NOT NULL,
        KARAR TEXT NOT NULL
            CONSTRAINT "KARAR is YAZILDI, YAZILMADI or BILINMIYOR"
            CHECK (KARAR IN ('YAZILDI', 'YAZILMADI', 'BILINMIYOR')),
        YOL TEXT NOT NULL CONSTRAINT "YOL is KART or ELLE" CHECK (YOL IN ('KART', 'ELLE')),
        ISLEM_ID INTEGER,
        KARAR_TS DATETIME NOT NULL,
        OPERATOR TEXT,
        NEDEN TEXT,
        ISIM TEXT,
        SAYAC_NO TEXT,
        KART_SERINO TEXT,
        ONCEKI_KONTOR INTEGER,
        SONRAKI_KONTOR INTEGER,
        KART_KONTOR INTEGER,
        TKONTOR INTEGER))");
    run(db, "CREATE INDEX ISLEMLER_KART_SERINO ON ISLEMLER (KART_SERINO, ISLEM_ID)");
}

// Append the next migration here; its version is one more than the last.
constexpr TMigration kMigrations[] = {
    {2, migration2},
    {3, migration3},
    {4, migration4},
};

constexpr bool consecutive() {
    int v = 1;
    for (const TMigration& m : kMigrations)
        if (m.version != ++v) return false;
    return true;
}
static_assert(consecutive(), "migrations are numbered 2, 3, ... without gaps");

}  // namespace

std::span<const TMigration> Migrations() {
    return kMigrations;
}

int SchemaVersion() {
    return kMigrations[std::size(kMigrations) - 1].version;
}

int ReadSchemaVersion(QSqlDatabase& db, const QString& path) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        throw DatabaseError(QStringLiteral("The version of the database file \"%1\" cannot be "
                                           "read: %2")
                                .arg(path, q.lastError().text()),
                            q.lastError());
    return q.value(0).toInt();
}

void CheckNotNewer(int version, int known, const QString& path) {
    if (version < 0)
        throw DatabaseError(QStringLiteral("The database file \"%1\" is damaged: its header gives "
                                           "the database version %2.")
                                .arg(path)
                                .arg(version),
                            DatabaseError::Kind::Corrupt);
    if (version > known)
        throw DatabaseError(
            QStringLiteral("The database file \"%1\" was made by a newer version of the program: "
                           "it is at database version %2, this program knows versions up to %3. "
                           "The file is left as it is.")
                .arg(path)
                .arg(version)
                .arg(known),
            DatabaseError::Kind::Newer);
}

void ApplyMigrations(QSqlDatabase& db, const QString& path, int from, int to,
                     std::span<const TMigration> steps) {
    for (const TMigration& m : steps) {
        if (m.version <= from || m.version > to) continue;
        try {
            m.apply(db);
        } catch (const DatabaseError& e) {
            throw DatabaseError(
                QStringLiteral("Bringing the database file \"%1\" up to version %2 failed: %3")
                    .arg(path)
                    .arg(m.version)
                    .arg(e.text()),
                e.kind());
        }
    }
    // PRAGMA takes no bound parameter; `to` is a number of ours.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(to)))
        throw DatabaseError(
            QStringLiteral("Setting the database version failed: %1").arg(q.lastError().text()),
            q.lastError());
}

void MigrateDatabase(QSqlDatabase& db, const QString& path, std::span<const TMigration> steps) {
    const int to = steps.empty() ? 1 : steps.back().version;
    TDbTransaction t(
        db, QStringLiteral("Bringing the database file \"%1\" up to version %2").arg(path).arg(to));
    // Read again under the write lock: another program may have migrated the
    // file since it was opened here.
    const int version = ReadSchemaVersion(db, path);
    CheckNotNewer(version, to, path);
    if (version == to) return;
    // Version 0 (the version lost, e.g. a file rebuilt from an SQL dump) has
    // passed the check for the tables of version 1 when it was opened.
    ApplyMigrations(db, path, qMax(version, 1), to, steps);
    t.commit();
}
