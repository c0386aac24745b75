// The database file, the stored queries and the data module TDM.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "databaseschema.h"
#include "databaseusers.h"
#include "dbfixture.h"
#include "oldoperator.h"
#include "password.h"
#include "tdm.h"

namespace {

// Child mode of this test program: append one operation, report its number,
// then wait to be killed.
constexpr char kChildEnv[] = "ORVEXA_TEST_APPEND_AND_WAIT";

// Runs only in the child process that survivesKill starts. It appends one sample operation through
// TDM and prints "STORED" with the highest ISLEM_ID so the parent knows the row is in the file. It
// then sleeps so the parent can kill it while the connection is still open. With SampleIslem(42)
// the parent later expects KONTOR 192, that is 150 + 42.
int childAppendAndWait(const QString& path) {
    TDM dm(nullptr, path);
    dm.AppendIslem(SampleIslem(42));
    std::printf("STORED %d\n", dm.FindIslemlerMaxId());
    // stdout to a pipe is block-buffered, so without this flush the parent would wait for a line
    // that stays in the child's buffer until it is killed.
    std::fflush(stdout);
    // Only a child left unkilled for 60 seconds reaches the return below; survivesKill kills it
    // long before, as soon as it has read the line.
    QThread::sleep(60);
    return 0;
}

// Returns the text of a DatabaseError thrown by f, or an empty string when f returns normally; any
// other exception passes through. The tests treat empty as accepted and non-empty as refused.
QString errorText(const std::function<void()>& f) {
    try {
        f();
    } catch (const DatabaseError& e) {
        return e.text();
    }
    return QString();
}

// Joins the ID of every record with commas: records with IDs 1, 2 and 3 give "1,2,3", and no
// records give "". The lookup rows use "" for nothing found.
QString ids(const TQueryDataSet& ds) {
    QStringList list;
    for (int r = 0; r < ds.recordCount(); ++r) list << ds.value(r, "ID").toString();
    return list.join(',');
}

}  // namespace

// Each slot builds its own DbFixture, so every test starts from a new database file. QTest runs
// each slot once for every row its _data slot adds.
class TestDatabase : public QObject {
    Q_OBJECT
  private slots:
    void appendIslemStoresEveryColumn();
    void spIslemEkleTakesExactly29Parameters();
    void maxIslemId_data();
    void maxIslemId();
    void aboneEkleStoresRow();
    void aboneEkleRefusedLeavesTableUnchanged();
    void hostileTexts_data();
    void hostileTexts();
    void lookups_data();
    void lookups();
    void seriNoQueryOpensOnFirstRow();
    void missingFileIsNotCreated();
    void brokenFiles_data();
    void brokenFiles();
    void missingStoredQuery_data();
    void missingStoredQuery();
    void tooLongCardTexts_data();
    void tooLongCardTexts();
    void survivesKill();
    void passwords_data();
    void passwords();
    void passwordTooLong();
    void operators();
    void operatorRefusals_data();
    void operatorRefusals();
    void walFilesProblem_data();
    void walFilesProblem();
};

void TestDatabase::appendIslemStoresEveryColumn() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    const IslemRow r = SampleIslem();
    dm.AppendIslem(r);
    QCOMPARE(dm.FindIslemlerMaxId(), 1);

    // Every column as SQLite holds it: value and storage class.
    const QList<QPair<QVariant, QString>> expected = {
        {r.ISIM, "text"},       {r.ADRES, "text"},    {r.TEL1, "text"},
        {r.TEL2, "text"},       {r.SAYAC_NO, "text"}, {r.APARTMAN, "text"},
        {r.KAT, "text"},        {r.DAIRE_NO, "text"}, {151, "integer"},
        {7, "integer"},         {-300, "integer"},    {"AB1234", "text"},
        {2.61, "real"},         {1.11, "real"},       {2.22, "real"},
        {3.33, "real"},         {4.44, "real"},       {"T01Z", "text"},
        {1, "integer"},         {200, "integer"},     {127, "integer"},
        {"04A1B2C3D4", "text"}, {0, "integer"},       {"2024-02-29T23:59:58.123", "text"},
        {r.SITE_ADI, "text"},   {0, "integer"},       {r.OPERATOR, "text"},
        {57.5, "real"},         {QVariant(), "null"}, {QVariant(), "null"}};
    // The expected list is matched by position, so its order must follow IslemlerColumns(); the
    // size check catches a column added to one list and not the other.
    const QStringList& cols = IslemlerColumns();
    QCOMPARE(cols.size(), expected.size());
    for (int i = 0; i < cols.size(); ++i) {
        // The column name goes into the SQL twice: once as the value read and once as the argument
        // to typeof().
        QSqlQuery q(f.raw());
        QVERIFY(
            q.exec(QString("SELECT %1, typeof(%1) FROM ISLEMLER WHERE ISLEM_ID = 1").arg(cols[i])));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), expected[i].second);
        // Reals are compared as doubles so that digits in their text form do not matter; null
        // columns are checked only through typeof(), since their value text would be empty either
        // way.
        if (expected[i].second == "real")
            QCOMPARE(q.value(0).toDouble(), expected[i].first.toDouble());
        else if (expected[i].second != "null")
            QCOMPARE(q.value(0).toString(), expected[i].first.toString());
    }

    // Read back through a dataset: yes/no and the time stamp come back typed.
    TQueryDataSet ds(dm.adoCon);
    // Reading through TQueryDataSet instead of raw SQL tests the conversion layer: columns stored
    // above as integers and ISO text must come back as a bool and as the same QDateTime,
    // milliseconds included.
    ds.setCommandText("SELECT * FROM ISLEMLER");
    ds.open();
    QCOMPARE(ds.fieldByName("YUKLENME_TS").toDateTime(), r.YUKLENME_TS);
    QCOMPARE(ds.fieldByName("COKLU_TARIFE").typeId(), QMetaType::Bool);
    QCOMPARE(ds.fieldByName("COKLU_TARIFE").toBool(), true);
    QCOMPARE(ds.fieldByName("PESIN_ODEME").toBool(), false);
}

// The full list has 29 parameters and a null last one. Dropping that null leaves 28, and execSQL
// must then throw instead of running with a parameter missing. The empty table shows nothing was
// stored.
void TestDatabase::spIslemEkleTakesExactly29Parameters() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    QVariantList params = SampleIslem().spIslemEkleParameters();
    QCOMPARE(params.size(), 29);
    QVERIFY(params[28].isNull());
    params.removeLast();
    // Clearing first means only the 28 values added below are bound, not any left from an earlier
    // use.
    dm.spIslemEkle.clearParameters();
    for (const QVariant& v : params) dm.spIslemEkle.addParameter(v);
    QVERIFY(!errorText([&] { dm.spIslemEkle.execSQL(); }).isEmpty());
    QCOMPARE(f.rawValue("SELECT count(*) FROM ISLEMLER").toInt(), 0);
}

// Each row sets up the table and gives the highest number expected at the end. "empty" and "one
// row numbered 0" both expect 1. "appends after 41" gives 42 and then 43. "numbers never reused"
// deletes row 3 of rows 1 to 3 and still expects the next append to get 4, not 3.
void TestDatabase::maxIslemId_data() {
    QTest::addColumn<QList<int>>("rawIds");     // rows put in directly first
    QTest::addColumn<int>("appends");           // then appended through spIslemEkle
    QTest::addColumn<bool>("deleteLastFirst");  // delete the highest row before appending
    QTest::addColumn<bool>("reconnect");        // close the connection between appends
    QTest::addColumn<int>("expected");

    QTest::newRow("empty") << QList<int>{} << 0 << false << false << 1;
    QTest::newRow("one row numbered 0") << QList<int>{0} << 0 << false << false << 1;
    QTest::newRow("one row numbered 1") << QList<int>{1} << 0 << false << false << 1;
    QTest::newRow("after appends") << QList<int>{} << 3 << false << false << 3;
    QTest::newRow("appends after 41") << QList<int>{41} << 2 << false << false << 43;
    QTest::newRow("reconnecting between appends") << QList<int>{} << 3 << false << true << 3;
    QTest::newRow("numbers never reused") << QList<int>{1, 2, 3} << 1 << true << false << 4;
}

// Raw inserts go through the fixture's own connection and bypass TDM. After each append, the
// KONTOR of the row at the reported number must be 150 + i, so the number points at the row just
// added and not merely at a high one. The last check shows FindIslemlerMaxId does not leave its
// dataset open.
void TestDatabase::maxIslemId() {
    QFETCH(QList<int>, rawIds);
    QFETCH(int, appends);
    QFETCH(bool, deleteLastFirst);
    QFETCH(bool, reconnect);
    QFETCH(int, expected);
    DbFixture f;
    for (int id : rawIds)
        QVERIFY(QSqlQuery(f.raw()).exec(
            QString("INSERT INTO ISLEMLER (ISLEM_ID, ISIM) VALUES (%1, 'x')").arg(id)));
    if (deleteLastFirst)
        QVERIFY(QSqlQuery(f.raw()).exec(
            "DELETE FROM ISLEMLER WHERE ISLEM_ID = (SELECT MAX(ISLEM_ID) FROM ISLEMLER)"));
    TDM dm(nullptr, f.path());
    for (int i = 0; i < appends; ++i) {
        dm.AppendIslem(SampleIslem(i));
        const int id = dm.FindIslemlerMaxId();
        QCOMPARE(
            f.rawValue(QString("SELECT KONTOR FROM ISLEMLER WHERE ISLEM_ID = %1").arg(id)).toInt(),
            150 + i);
        // Closing adoCon makes the next AppendIslem and FindIslemlerMaxId work on a closed
        // connection; the row still expects 3.
        if (reconnect) dm.adoCon.close();
    }
    QCOMPARE(dm.FindIslemlerMaxId(), expected);
    QVERIFY(!dm.dsMAXISLEMID.isOpen());
}

// Stores Turkish letters, a newline in the address and an empty TEL2, then compares every column
// as text. Comparing as text means the stored type does not matter: CARPAN passed as 2 must read
// back as "2", the same as 2.0 converted to text.
void TestDatabase::aboneEkleStoresRow() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    QVERIFY(dm.dbAboneEkle("Ayşe Yılmaz", "Gül Sok. 3\nAnkara", "(0312) 555 12 34", "", "00483920",
                           "A Blok", "2", "5", 12.5, 2));
    QSqlQuery q(f.raw());
    QVERIFY(
        q.exec("SELECT ID, ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, "
               "BAKIYE, CARPAN FROM ABONE"));
    QVERIFY(q.next());
    const QVariantList want = {1,
                               "Ayşe Yılmaz",
                               "Gül Sok. 3\nAnkara",
                               "(0312) 555 12 34",
                               "",
                               "00483920",
                               "A Blok",
                               "2",
                               "5",
                               12.5,
                               2.0};
    for (int i = 0; i < want.size(); ++i) QCOMPARE(q.value(i).toString(), want[i].toString());
    // Exactly one row, and the ID of 1 checked above shows that numbering on a new file starts at
    // 1.
    QVERIFY(!q.next());
}

// The second add reuses SAYAC_NO 10482731 and must return false rather than throw. The result
// "Ali/0.0" shows the refused row's BAKIYE of 5 did not reach the table. The ".0" comes from
// SQLite writing a stored real as text, so BAKIYE is stored as a real.
void TestDatabase::aboneEkleRefusedLeavesTableUnchanged() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    QVERIFY(dm.dbAboneEkle("Ali", "", "", "", "10482731", "", "", "", 0, 1));
    QVERIFY(!dm.dbAboneEkle("Veli", "", "", "", "10482731", "", "", "", 5, 1));
    QCOMPARE(f.rawValue("SELECT count(*) FROM ABONE").toInt(), 1);
    QCOMPARE(f.rawValue("SELECT ISIM || '/' || BAKIYE FROM ABONE").toString(), "Ali/0.0");
    // A refusal does not spoil the next good row.
    QVERIFY(dm.dbAboneEkle("Veli", "", "", "", "10482732", "", "", "", 5, 1));
    QCOMPARE(f.rawValue("SELECT count(*) FROM ABONE").toInt(), 2);
}

// Each text would break SQL built by pasting in strings or a LIKE pattern: quotes, the wildcards %
// and _, a backslash before %, and Turkish letters. The last row repeats a 9-character mix 1112
// times, which makes 10008 characters, and keeps the first 10000.
void TestDatabase::hostileTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("double quote") << "O\"Brien";
    QTest::newRow("SQL in a quote") << "'; DROP TABLE ABONE; --";
    QTest::newRow("percent") << "%";
    QTest::newRow("underscore") << "_";
    QTest::newRow("backslash") << "a\\%";
    QTest::newRow("Turkish letters") << "İĞÜŞÖÇ ığüşöç";
    QTest::newRow("10,000 characters") << QString("Çığ'\"%_;-").repeated(1112).left(10000);
}

// The hostile text goes into every text field of the third row, so every lookup must return
// exactly ID "3": the name search, the serial-number query and the duplicate check.
void TestDatabase::hostileTexts() {
    QFETCH(QString, text);
    DbFixture f;
    TDM dm(nullptr, f.path());
    // Decoys that a wildcard or a spliced quote would also find.
    QVERIFY(dm.dbAboneEkle("A", "", "", "", "1", "", "", "", 0, 1));
    QVERIFY(dm.dbAboneEkle("Ali Veli", "", "", "", "10000002", "", "", "", 0, 1));
    QVERIFY(dm.dbAboneEkle(text, text, text, text, text, text, text, text, 0, 1));

    dm.FindAboneByIsim(text);
    QCOMPARE(ids(dm.dsAboneBul), QString("3"));
    QCOMPARE(dm.dsAboneBul.fieldByName("ISIM").toString(), text);
    QCOMPARE(dm.dsAboneBul.fieldByName("DAIRE_NO").toString(), text);

    QVERIFY(dm.spAboneListeleSeriNoIleSorgulaAc(text));
    QCOMPARE(ids(dm.spAboneListeleSeriNoIle), QString("3"));
    QCOMPARE(dm.spAboneListeleSeriNoIle.fieldByName("SAYAC_NO").toString(), text);
    QVERIFY(dm.CheckSayacNoExists(text));

    // Three rows and the stored ADRES show the SQL inside the text was kept as data and ABONE
    // still exists.
    QCOMPARE(f.rawValue("SELECT count(*) FROM ABONE").toInt(), 3);
    QCOMPARE(f.rawValue("SELECT ADRES FROM ABONE WHERE ID = 3").toString(), text);
}

// "isim" runs FindAboneByIsim, "seri" runs FindAboneBySeriNo and "dup" runs CheckSayacNoExists,
// over the three subscribers added in lookups. Name search matches part of the name, ignores case
// under Turkish rules and treats i and ı as one letter. An empty name finds everyone. Address text
// such as "Sok" finds nobody.
void TestDatabase::lookups_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");  // IDs found, or "yes"/"no"

    QTest::newRow("name part") << "isim"
                               << "Yılmaz"
                               << "1";
    QTest::newRow("name, other case") << "isim"
                                      << "ayşe"
                                      << "1";
    QTest::newRow("name, Turkish capitals") << "isim"
                                            << "AYŞE YILMAZ"
                                            << "1";
    QTest::newRow("name, dotted and dotless i") << "isim"
                                                << "yilmaz"
                                                << "1";
    QTest::newRow("name, capital dotted I") << "isim"
                                            << "EMİNE"
                                            << "2";
    QTest::newRow("name, lower-case Ö") << "isim"
                                        << "öztürk"
                                        << "3";
    QTest::newRow("name, several") << "isim"
                                   << "Ö"
                                   << "3";
    QTest::newRow("name, empty finds all") << "isim"
                                           << ""
                                           << "1,2,3";
    QTest::newRow("name, address text is no name") << "isim"
                                                   << "Sok"
                                                   << "";
    // A serial is trimmed and padded with leading zeros to 8 digits: "483920" becomes "00483920"
    // and finds row 2. "1048273" becomes "01048273", which nobody has, and it must not match
    // 10482731 as a prefix. Nine digits are left as typed, and an empty serial finds nobody.
    QTest::newRow("serial padded to 8") << "seri"
                                        << "483920"
                                        << "2";
    QTest::newRow("serial trimmed") << "seri"
                                    << "  10482731 "
                                    << "1";
    QTest::newRow("serial 7 digits") << "seri"
                                     << "1048273"
                                     << "";
    QTest::newRow("serial empty") << "seri"
                                  << ""
                                  << "";
    QTest::newRow("serial 9 digits unpadded") << "seri"
                                              << "123456789"
                                              << "3";
    // The duplicate check trims but does not pad, so "483920" is "no" even though the serial
    // search above finds row 2 with it.
    QTest::newRow("duplicate trimmed") << "dup"
                                       << " 10482731  "
                                       << "yes";
    QTest::newRow("duplicate not padded") << "dup"
                                          << "483920"
                                          << "no";
    QTest::newRow("duplicate exact") << "dup"
                                     << "00483920"
                                     << "yes";
}

// The three subscribers get IDs 1, 2 and 3 in the order they are added, and the expected strings
// in lookups_data rely on that order.
void TestDatabase::lookups() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    DbFixture f;
    TDM dm(nullptr, f.path());
    QVERIFY(dm.dbAboneEkle("Ayşe Yılmaz", "Gül Sok.", "", "", "10482731", "", "", "", 0, 1));
    QVERIFY(dm.dbAboneEkle("Emine Aydın", "Çam Sok.", "", "", "00483920", "", "", "", 0, 1));
    QVERIFY(dm.dbAboneEkle("Ömer Öztürk", "", "", "", "123456789", "", "", "", 0, 1));
    if (kind == "isim") {
        dm.FindAboneByIsim(typed);
        QCOMPARE(ids(dm.dsAboneBul), expected);
    } else if (kind == "seri") {
        dm.FindAboneBySeriNo(typed);
        QCOMPARE(ids(dm.dsAboneBul), expected);
    } else {
        QCOMPARE(dm.CheckSayacNoExists(typed) ? "yes" : "no", expected);
    }
}

// A found serial leaves the dataset open on record 0 with 11 fields. An unknown serial still
// returns true and leaves the dataset open but empty and at eof, where fieldByName gives a null
// value instead of throwing.
void TestDatabase::seriNoQueryOpensOnFirstRow() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    QVERIFY(dm.dbAboneEkle("Ali", "", "", "", "10482731", "", "", "", 0, 2));
    QVERIFY(dm.spAboneListeleSeriNoIleSorgulaAc("10482731"));
    QVERIFY(dm.spAboneListeleSeriNoIle.isOpen());
    QCOMPARE(dm.spAboneListeleSeriNoIle.recNo(), 0);
    QCOMPARE(dm.spAboneListeleSeriNoIle.fieldByName("CARPAN").toDouble(), 2.0);
    QCOMPARE(dm.spAboneListeleSeriNoIle.fieldNames().size(), 11);

    QVERIFY(dm.spAboneListeleSeriNoIleSorgulaAc("99999999"));
    QVERIFY(dm.spAboneListeleSeriNoIle.isOpen());
    QVERIFY(dm.spAboneListeleSeriNoIle.isEmpty());
    QVERIFY(dm.spAboneListeleSeriNoIle.eof());
    QVERIFY(dm.spAboneListeleSeriNoIle.fieldByName("ISIM").isNull());
}

// The default TDM looks for orvexa.mdb in the fixture folder. Every call must fail with the same
// text, which names the path and both the "orvexa-db init" and "orvexa-db demo" commands. The
// folder must end up with no files at all, hidden ones included, so no empty database and no -wal
// or -shm file is made.
void TestDatabase::missingFileIsNotCreated() {
    DbFixture f(false);
    TDM dm;  // the path beside the program
    QCOMPARE(dm.adoCon.databasePath(), f.folder() + "/orvexa.mdb");
    const QString text = errorText([&] { dm.CheckConnection(); });
    QVERIFY2(text.contains("does not exist") && text.contains("orvexa-db init") &&
                 text.contains("orvexa-db demo") && text.contains(f.path()),
             qPrintable(text));
    QCOMPARE(errorText([&] { dm.FindIslemlerMaxId(); }), text);
    QVERIFY(!dm.dbAboneEkle("Ali", "", "", "", "1", "", "", "", 0, 1));
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Each row is a kind of bad file and a phrase its error must contain.
void TestDatabase::brokenFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << "text"
                               << "is not a usable database";
    QTest::newRow("empty file") << "empty"
                                << "not an ORVEXA database";
    QTest::newRow("other database") << "other"
                                    << "not an ORVEXA database";
    QTest::newRow("table missing") << "noislem"
                                   << "missing (ISLEMLER)";
    QTest::newRow("folder") << "folder"
                            << "is not a file";
}

// Only "noislem" starts from a built database. "other" creates a file through the fixture's
// connection that holds a table named ABONE but not the schema. "noislem" puts back sp_MAX_ISLEMID
// as a view that does not use ISLEMLER, so only the table itself is missing.
void TestDatabase::brokenFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    DbFixture f(kind == "noislem");
    // Opening for writing creates the file; for "empty" nothing is written, so it stays at zero
    // bytes.
    if (kind == "text" || kind == "empty") {
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "text") file.write(QByteArray("Not a database at all.\n").repeated(300));
    } else if (kind == "other") {
        QVERIFY(QSqlQuery(f.raw()).exec("CREATE TABLE ABONE (X)"));
    } else if (kind == "noislem") {
        QVERIFY(QSqlQuery(f.raw()).exec("DROP VIEW sp_MAX_ISLEMID"));
        QVERIFY(QSqlQuery(f.raw()).exec("DROP TABLE ISLEMLER"));
        QVERIFY(QSqlQuery(f.raw()).exec("CREATE VIEW sp_MAX_ISLEMID AS SELECT 1 AS MAX_ID"));
    } else {
        QVERIFY(QDir().mkdir(f.path()));
    }
    // The fixture's connection is closed before the snapshot below, so the comparison afterwards
    // can only catch writes made by TDM.
    if (kind == "other" || kind == "noislem") f.raw().close();
    // For the folder case this stays empty and the comparison below is skipped.
    QByteArray before;
    if (QFileInfo(f.path()).isFile()) {
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    {
        // TDM is scoped so its destructor runs before the byte comparison, which therefore also
        // catches a write made while closing.
        TDM dm(nullptr, f.path());
        const QString text = errorText([&] { dm.CheckConnection(); });
        QVERIFY2(text.contains(message) && text.contains(f.path()), qPrintable(text));
        QVERIFY(!dm.adoCon.isOpen());
    }
    if (QFileInfo(f.path()).isFile()) {  // a foreign file is left as it was
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
}

// Three of these names are rows in ORVEXA_QUERIES and sp_MAX_ISLEMID is a view, hence the two ways
// missingStoredQuery removes them.
void TestDatabase::missingStoredQuery_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("spIslemEkle") << "spIslemEkle";
    QTest::newRow("sqlAboneListeleSeriNoIle") << "sqlAboneListeleSeriNoIle";
    QTest::newRow("spAboneEkle") << "spAboneEkle";
    QTest::newRow("sp_MAX_ISLEMID") << "sp_MAX_ISLEMID";
}

// Each case makes the TDM call that needs the removed query, and the error must name the query and
// say "missing".
void TestDatabase::missingStoredQuery() {
    QFETCH(QString, name);
    DbFixture f;
    QSqlQuery q(f.raw());
    QVERIFY(name == "sp_MAX_ISLEMID"
                ? q.exec("DROP VIEW sp_MAX_ISLEMID")
                : q.exec("DELETE FROM ORVEXA_QUERIES WHERE NAME = '" + name + "'"));
    TDM dm(nullptr, f.path());
    QString text;
    if (name == "spIslemEkle") text = errorText([&] { dm.AppendIslem(SampleIslem()); });
    if (name == "sqlAboneListeleSeriNoIle")
        text = errorText([&] { dm.spAboneListeleSeriNoIleSorgulaAc("1"); });
    if (name == "sp_MAX_ISLEMID") text = errorText([&] { dm.FindIslemlerMaxId(); });
    // dbAboneEkle only returns false, so the error text is taken by running spAboneEkle directly.
    if (name == "spAboneEkle") {
        QVERIFY(!dm.dbAboneEkle("Ali", "", "", "", "1", "", "", "", 0, 1));
        text = errorText([&] { dm.spAboneEkle.execSQL(); });
    }
    QVERIFY2(text.contains(name) && text.contains("missing"), qPrintable(text));
}

// Limits are 6, 4 and 10 counted in characters. "ÇĞİÖŞÜ" is 6 characters but 12 bytes in UTF-8, so
// a byte count would refuse it.
void TestDatabase::tooLongCardTexts_data() {
    QTest::addColumn<QString>("faturaNo");
    QTest::addColumn<QString>("tahsilatYeri");
    QTest::addColumn<QString>("kartSeriNo");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::newRow("at the limits") << "123456"
                                   << "ABCD"
                                   << "0123456789"
                                   << "";
    QTest::newRow("Turkish letters count once") << "ÇĞİÖŞÜ"
                                                << "ığüş"
                                                << "0123456789"
                                                << "";
    QTest::newRow("FATURA_NO 7") << "1234567"
                                 << "ABCD"
                                 << "0123456789"
                                 << "FATURA_NO at most 6 characters";
    QTest::newRow("TAHSILAT_YERI 5") << "1"
                                     << "ABCDE"
                                     << "0123456789"
                                     << "TAHSILAT_YERI at most 4 characters";
    QTest::newRow("KART_SERINO 11") << "1"
                                    << "A"
                                    << "0123456789A"
                                    << "KART_SERINO at most 10 characters";
}

// When accepted, FATURA_NO and TAHSILAT_YERI read back unchanged. When refused, the error names
// the field and its limit and ISLEMLER stays empty.
void TestDatabase::tooLongCardTexts() {
    QFETCH(QString, faturaNo);
    QFETCH(QString, tahsilatYeri);
    QFETCH(QString, kartSeriNo);
    QFETCH(QString, message);
    DbFixture f;
    TDM dm(nullptr, f.path());
    IslemRow r = SampleIslem();
    r.FATURA_NO = faturaNo;
    r.TAHSILAT_YERI = tahsilatYeri;
    r.KART_SERINO = kartSeriNo;
    const QString text = errorText([&] { dm.AppendIslem(r); });
    if (message.isEmpty()) {
        QCOMPARE(text, QString());
        QCOMPARE(f.rawValue("SELECT FATURA_NO || TAHSILAT_YERI FROM ISLEMLER").toString(),
                 faturaNo + tahsilatYeri);
    } else {
        QVERIFY2(text.contains(message), qPrintable(text));
        QCOMPARE(f.rawValue("SELECT count(*) FROM ISLEMLER").toInt(), 0);
    }
}

// Starts this same program with kChildEnv set to the fixture path, so main runs childAppendAndWait
// instead of the tests. After the child is killed with SIGKILL, a new TDM must still find row 1,
// with KONTOR 192 from SampleIslem(42).
void TestDatabase::survivesKill() {
    DbFixture f;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, f.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(20000)) line += child.readAll();
    QCOMPARE(line.trimmed(), QByteArray("STORED 1"));
    child.kill();  // SIGKILL: no clean-up, no checkpoint
    QVERIFY(child.waitForFinished());
    // CrashExit shows the child was killed and did not finish its 60-second sleep and return.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    TDM dm(nullptr, f.path());
    QCOMPARE(dm.FindIslemlerMaxId(), 1);
    QCOMPARE(f.rawValue("SELECT ISIM || '/' || KONTOR FROM ISLEMLER").toString(),
             QString("Şükrü Öğün 42/192"));
    // The journal mode is read through the fixture's connection after the crash and must still be
    // wal.
    QCOMPARE(f.rawValue("PRAGMA journal_mode").toString(), QString("wal"));
}

// The password must match exactly: case, a trailing blank and a prefix all count. An empty
// password accepts only an empty entry. Unlike the name search, ı and i are different letters
// here.
void TestDatabase::passwords_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << "1234"
                          << "1234" << true;
    QTest::newRow("wrong case") << "demo"
                                << "Demo" << false;
    QTest::newRow("trailing blank") << "demo"
                                    << "demo " << false;
    QTest::newRow("prefix") << "demo"
                            << "dem" << false;
    QTest::newRow("empty password") << ""
                                    << "" << true;
    QTest::newRow("empty typed") << "x"
                                 << "" << false;
    QTest::newRow("ten Turkish letters") << "şifreğüöçı"
                                         << "şifreğüöçı" << true;
    QTest::newRow("dotted and dotless i") << "ııı"
                                          << "iii" << false;
}

// The hash must be an argon2id encoded string, and the typed text is checked against that hash and
// not against the password itself.
void TestDatabase::passwords() {
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    const QString hash = HashPassword(password);
    QVERIFY(hash.startsWith("$argon2id$"));
    QCOMPARE(VerifyPassword(hash, typed), accepted);
}

void TestDatabase::passwordTooLong() {
    // 65 characters are refused and 64 is the stated limit.
    const QString text = errorText([] { HashPassword(QString(65, 'p')); });
    QVERIFY2(text.contains("at most 64 characters"), qPrintable(text));
    // Two hashes of the same password differ, so each hash gets its own salt.
    QVERIFY(HashPassword("1234") != HashPassword("1234"));  // salted
    // An empty or plain-text stored value gives false instead of throwing.
    QVERIFY(!VerifyPassword("", ""));
    QVERIFY(!VerifyPassword("1234", "1234"));  // plain text in the column is no hash
}

// The log files beside the database must be makeable, or writable where
// they are: a folder that cannot be written is said as such, unless both files
// are there and writable; a log file there that cannot be written is named,
// whatever the folder.
Q_DECLARE_METATYPE(LogFileState)

void TestDatabase::walFilesProblem_data() {
    // Each row gives whether the folder is writable, the state of each log file, and the expected
    // problem. For example, a read-only folder holding only -wal is a folder problem, because -shm
    // would still have to be made there.
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<LogFileState>("wal");
    QTest::addColumn<LogFileState>("shm");
    QTest::addColumn<QString>("problem");  // "folder", the log files named, or empty
    using L = LogFileState;
    QTest::newRow("folder writable") << true << L::Missing << L::Missing << "";
    QTest::newRow("folder writable, files there") << true << L::Writable << L::Writable << "";
    QTest::newRow("folder read-only, no files") << false << L::Missing << L::Missing << "folder";
    QTest::newRow("folder read-only, -wal only") << false << L::Writable << L::Missing << "folder";
    QTest::newRow("folder read-only, -shm only") << false << L::Missing << L::Writable << "folder";
    QTest::newRow("folder read-only, both files writable")
        << false << L::Writable << L::Writable << "";
    QTest::newRow("folder writable, -wal read-only")
        << true << L::ReadOnly << L::Writable << "The log file \"orvexa.mdb-wal\" beside";
    QTest::newRow("folder writable, -shm read-only")
        << true << L::Missing << L::ReadOnly << "The log file \"orvexa.mdb-shm\" beside";
    // When both files are there but read-only in a read-only folder, the message names both files
    // in one plural sentence and not the folder.
    QTest::newRow("folder read-only, both read-only")
        << false << L::ReadOnly << L::ReadOnly
        << "The log files \"orvexa.mdb-wal\" and \"orvexa.mdb-shm\" beside";
}

// First checks WalFilesProblem on a fixed path without touching the disk: a folder problem quotes
// "/srv/site" and names both log files, and a file problem starts with the row's phrase and quotes
// the full database path. Then it checks CheckWalFilesCanBeMade on real files.
void TestDatabase::walFilesProblem() {
    QFETCH(bool, folderWritable);
    QFETCH(LogFileState, wal);
    QFETCH(LogFileState, shm);
    QFETCH(QString, problem);
    const QString path = "/srv/site/orvexa.mdb";
    const QString text = WalFilesProblem(path, folderWritable, wal, shm);
    // Compares only whether each side is empty: no expected problem must give an empty text, and
    // any expected problem a non-empty one.
    QCOMPARE(!text.isEmpty(), !problem.isEmpty());
    if (problem == "folder") {
        QVERIFY2(text.contains("\"/srv/site\"") && text.contains("orvexa.mdb-wal") &&
                     text.contains("orvexa.mdb-shm"),
                 qPrintable(text));
    } else if (!problem.isEmpty()) {
        QVERIFY2(text.startsWith(problem) && text.contains("\"/srv/site/orvexa.mdb\""),
                 qPrintable(text));
    }
    // The check on a real file, in a folder this process can write.
    DbFixture f;
    // The fixture's folder is writable, so this must not throw.
    CheckWalFilesCanBeMade(f.path());
    // Root is not bound by permission bits, so a read-only folder would not stop it and that part
    // is skipped.
    if (geteuid() != 0) {
        // Without root the folder's permissions bite: the connection says so.
        // A copy alone in its folder: no log files beside it.
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString copy = dir.filePath("orvexa.mdb");
        QVERIFY(QFile::copy(f.path(), copy));
        // With only read and execute for the owner, the copy can be opened but no -wal or -shm
        // file can be created beside it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // The guard gives write permission back on every way out, including the return QFAIL
        // makes, so QTemporaryDir can delete the folder.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        try {
            CheckWalFilesCanBeMade(copy);
            QFAIL("a read-only folder passed");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.kind(), DatabaseError::Kind::ReadOnly);
        }
    }
}

// A new fixture already holds "Yönetici" with password 1234 and rights 1. List() sorts by name:
// "Yönetici" existed first yet comes last.
void TestDatabase::operators() {
    DbFixture f;
    TDM dm(nullptr, f.path());
    TKullanicilar users(dm.adoCon);
    users.Add("Demo", "demodemo", 2);
    // The operator stored in the older form has an empty password, and CheckSifre still accepts ""
    // for it.
    AddOldOperator(dm.adoCon, "Ahmet", "", 0);  // stored by an older program
    QStringList names;
    for (const TKullanici& k : users.List()) names << k.ISIM + "/" + QString::number(k.YETKI);
    QCOMPARE(names, QStringList({"Ahmet/0", "Demo/2", "Yönetici/1"}));

    QVERIFY(users.CheckSifre("Yönetici", "1234"));
    QVERIFY(!users.CheckSifre("Yönetici", "12345"));
    QVERIFY(!users.CheckSifre("Nobody", "1234"));
    QVERIFY(users.CheckSifre("Ahmet", ""));
    // The stored SIFRE is an argon2id hash, not the password typed.
    QVERIFY(f.rawValue("SELECT SIFRE FROM KULLANICILAR WHERE ISIM = 'Demo'")
                .toString()
                .startsWith("$argon2id$"));

    users.SetSifre("Demo", "yeniyeni");
    QVERIFY(users.CheckSifre("Demo", "yeniyeni"));
    QVERIFY(!users.CheckSifre("Demo", "demodemo"));
    // A rename keeps the password, as the next check shows.
    users.Rename("Demo", "Demo2");
    QVERIFY(users.CheckSifre("Demo2", "yeniyeni"));
    users.SetYetki("Demo2", 5);
    users.Remove("Ahmet");
    names.clear();
    for (const TKullanici& k : users.List()) names << k.ISIM + "/" + QString::number(k.YETKI);
    QCOMPARE(names, QStringList({"Demo2/5", "Yönetici/1"}));

    // 26 characters are refused and 25 letters ş are accepted: the limit counts characters, and 25
    // ş take 50 bytes in UTF-8.
    QVERIFY(errorText([&] { users.Add(QString(26, 'x'), "parola12", 0); }).contains("at most 25"));
    users.Add(QString(25, QChar(0x15F)), "parola12", 0);  // 25 letters ş fit
    // A name taken reports SQLite's UNIQUE constraint text.
    QVERIFY(errorText([&] { users.Add("Yönetici", "parola12", 0); }).contains("UNIQUE"));
    QVERIFY(errorText([&] { users.Remove("Nobody"); }).contains("no operator \"Nobody\""));
    QVERIFY(errorText([&] {
                users.SetSifre("Demo2", QString(65, 'p'));
            }).contains("at most 64 characters"));
    // The password changes refused above, too long and too short, left the earlier password
    // working.
    QVERIFY(errorText([&] { users.SetSifre("Demo2", "1234567"); }).contains("at least 8"));
    QVERIFY(users.CheckSifre("Demo2", "yeniyeni"));

    // The table itself refuses what the class would never write.
    QSqlQuery q(f.raw());
    // Raw inserts skip TKullanicilar, so these errors come from the table's own rules. The first
    // row has a hash-like SIFRE, so only the 26-character name breaks a rule. The second has a
    // valid name, so only the plain '1234' does.
    QVERIFY(!q.exec("INSERT INTO KULLANICILAR VALUES ('" + QString(26, 'y') + "', '$argon2', 0)"));
    QVERIFY(q.lastError().text().contains("ISIM 1 to 25 characters"));
    QVERIFY(!q.exec("INSERT INTO KULLANICILAR VALUES ('Plain', '1234', 0)"));
    QVERIFY(q.lastError().text().contains("SIFRE holds a password hash"));
}

using Reason = OperatorError::Reason;
// Lets QTest carry Reason values in a data column.
Q_DECLARE_METATYPE(Reason)

// Each refusal a clerk can cause names its reason and the name it is about,
// and keeps the database's words as its text; the table stays as it was.
void TestDatabase::operatorRefusals_data() {
    // change is a command split on spaces: a verb, a name and an optional third word, which is a
    // new name or a password. "add " splits into "add" and "", which gives the empty name.
    // "password Demo" has no third word, so the password is empty and fails the minimum of 8.
    QTest::addColumn<QString>("change");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("add a name taken") << "add Demo" << Reason::NameTaken << "Demo"
                                      << "UNIQUE constraint failed";
    QTest::newRow("rename to a name taken")
        << "rename Demo Yönetici" << Reason::NameTaken << "Yönetici"
        << "UNIQUE constraint failed";
    QTest::newRow("add without a name") << "add " << Reason::NameEmpty << ""
                                        << "needs a name";
    QTest::newRow("rename to 26 characters")
        << "rename Demo " + QString(26, 'x') << Reason::NameTooLong << QString(26, 'x')
        << "at most 25";
    QTest::newRow("add with a password of 65")
        << "add Ali " + QString(65, 'p') << Reason::PasswordTooLong << ""
        << "at most 64";
    QTest::newRow("password of 65")
        << "password Demo " + QString(65, 'p') << Reason::PasswordTooLong << ""
        << "at most 64";
    QTest::newRow("add with a password of 7") << "add Ali 1234567" << Reason::PasswordTooShort << ""
                                              << "at least 8";
    QTest::newRow("empty password") << "password Demo" << Reason::PasswordTooShort << ""
                                    << "at least 8";
    QTest::newRow("rename a deleted operator")
        << "rename Nobody Ali" << Reason::NoSuchOperator << "Nobody"
        << "no operator";
    QTest::newRow("delete a deleted operator")
        << "remove Nobody" << Reason::NoSuchOperator << "Nobody"
        << "no operator";
}

// Each refusal must carry the expected reason, name and text. Afterwards the list and Demo's
// password must be as before, so a refused change leaves the table as it was.
void TestDatabase::operatorRefusals() {
    QFETCH(QString, change);
    QFETCH(Reason, reason);
    QFETCH(QString, name);
    QFETCH(QString, text);
    DbFixture f;
    TDM dm(nullptr, f.path());
    TKullanicilar users(dm.adoCon);
    users.Add("Demo", "demodemo", 2);
    const QStringList w = change.split(' ');
    try {
        // Without a third word, add uses "parola12", which has 8 characters and meets the minimum,
        // so only the name decides the outcome.
        if (w[0] == "add") users.Add(w[1], w.value(2, "parola12"), 0);
        if (w[0] == "rename") users.Rename(w[1], w[2]);
        if (w[0] == "password") users.SetSifre(w[1], w.value(2));
        if (w[0] == "remove") users.Remove(w[1]);
        // Reached only when none of the calls above threw.
        QFAIL("not refused");
    } catch (const OperatorError& e) {
        QCOMPARE(e.reason(), reason);
        QCOMPARE(e.name(), name);
        QVERIFY2(e.text().contains(text), qPrintable(e.text()));
    }
    QStringList names;
    for (const TKullanici& k : users.List()) names << k.ISIM + "/" + QString::number(k.YETKI);
    QCOMPARE(names, QStringList({"Demo/2", "Yönetici/1"}));
    QVERIFY(users.CheckSifre("Demo", "demodemo"));
}

// In child mode the program appends and waits instead of running the tests. The QCoreApplication
// is made first because applicationFilePath, which survivesKill uses, needs it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildEnv))
        return childAppendAndWait(qEnvironmentVariable(kChildEnv));
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
