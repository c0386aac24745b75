// orvexa-db, the administrator's tool that creates the database file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

#include "databaseusers.h"
#include "dbfixture.h"
#include "tdm.h"

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList& args, const QByteArray& input = QByteArray()) {
    QProcess p;
    p.start(qEnvironmentVariable("ORVEXA_BIN") + "/orvexa-db", args);
    Run r;
    if (!p.waitForStarted()) return r;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestDatabaseTool : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void initCreatesDatabase_data();
    void initCreatesDatabase();
    void refusesExistingFile_data();
    void refusesExistingFile();
    void badArguments_data();
    void badArguments();
    void demo();
    void generate();
};

void TestDatabaseTool::initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("ORVEXA_BIN") + "/orvexa-db"),
             "orvexa-db is not built");
}

void TestDatabaseTool::initCreatesDatabase_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("options") << QStringList{"--operator", "Şükrü", "--password", "gizli 1"}
                             << QByteArray() << "Şükrü"
                             << "gizli 1";
    QTest::newRow("asked on stdin")
        << QStringList{} << QByteArray("İlkay Öz\nşifre\n") << "İlkay Öz"
        << "şifre";
    QTest::newRow("password asked")
        << QStringList{"--operator", "Ali"} << QByteArray("1234\n") << "Ali"
        << "1234";
}

void TestDatabaseTool::initCreatesDatabase() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QString, name);
    QFETCH(QString, password);
    DbFixture f(false);
    const Run r = runTool(QStringList{"init", f.path()} + options, input);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(name));

    TDM dm(nullptr, f.path());
    dm.CheckConnection();
    QCOMPARE(dm.FindIslemlerMaxId(), 1);
    TKullanicilar users(dm.adoCon);
    QCOMPARE(users.List().size(), 1);
    QCOMPARE(users.List().first().ISIM, name);
    QVERIFY(users.CheckSifre(name, password));
    QVERIFY(!users.CheckSifre(name, password + " "));
    QVERIFY(dm.dbAboneEkle("Ali", "", "", "", "10482731", "", "", "", 0, 1));
}

void TestDatabaseTool::refusesExistingFile_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("init") << QStringList{"init", "--operator", "A", "--password", "1"};
    QTest::newRow("demo") << QStringList{"demo"};
}

void TestDatabaseTool::refusesExistingFile() {
    QFETCH(QStringList, args);
    DbFixture f(false);
    for (const QByteArray& before : {QByteArray("keep me\n"), QByteArray()}) {
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(before);
        file.close();
        QStringList withPath = args;
        withPath.insert(1, f.path());
        const Run r = runTool(withPath);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("already exists"), qPrintable(r.err));
        QCOMPARE(contents(f.path()), before);
    }
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), QStringList{"orvexa.mdb"});
}

void TestDatabaseTool::badArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << QByteArray() << 2 << "Usage";
    QTest::newRow("unknown command") << QStringList{"drop"} << QByteArray() << 2 << "unknown";
    QTest::newRow("option without value")
        << QStringList{"init", "PATH", "--operator"} << QByteArray() << 2 << "needs a value";
    QTest::newRow("password too long")
        << QStringList{"init", "PATH", "--operator", "A", "--password", "12345678901"}
        << QByteArray() << 1 << "at most 10 characters";
    QTest::newRow("name too long")
        << QStringList{"init", "PATH", "--operator", QString(26, 'a'), "--password", "1"}
        << QByteArray() << 1 << "1 to 25 characters";
    QTest::newRow("no answer on stdin")
        << QStringList{"init", "PATH"} << QByteArray() << 2 << "no operator name";
}

void TestDatabaseTool::badArguments() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, message);
    DbFixture f(false);
    args.replaceInStrings("PATH", f.path());
    const Run r = runTool(args, input);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), QStringList());
}

void TestDatabaseTool::demo() {
    DbFixture f(false);
    const QDateTime started = QDateTime::currentDateTime();
    const Run r = runTool({"demo", f.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    TDM dm(nullptr, f.path());
    dm.CheckConnection();
    TKullanicilar users(dm.adoCon);
    QVERIFY(users.CheckSifre("Demo", "demo"));
    QVERIFY(users.CheckSifre("Yönetici", "1234"));

    dm.dsAboneList.open();
    const int aboneler = dm.dsAboneList.recordCount();
    QVERIFY(aboneler >= 8 && aboneler <= 12);
    const QRegularExpression phone("^\\(0\\d{3}\\) \\d{3} \\d{2} \\d{2}$");
    const QRegularExpression serial("^\\d{8}$");
    QString letters;
    int withBalance = 0, withCarpan2 = 0;
    for (int i = 0; i < aboneler; ++i) {
        letters += dm.dsAboneList.value(i, "ISIM").toString();
        QVERIFY(phone.match(dm.dsAboneList.value(i, "TEL1").toString()).hasMatch());
        QVERIFY(serial.match(dm.dsAboneList.value(i, "SAYAC_NO").toString()).hasMatch());
        withBalance += dm.dsAboneList.value(i, "BAKIYE").toDouble() > 0;
        withCarpan2 += dm.dsAboneList.value(i, "CARPAN").toDouble() == 2;
    }
    QCOMPARE(withBalance, 1);
    QCOMPARE(withCarpan2, 1);
    for (QChar c : QString("çğıİöşü")) QVERIFY2(letters.contains(c), qPrintable(QString(c)));

    // Operations: loads and one refund over the last two months, numbered in
    // time order, each found by the look-up by serial.
    TQueryDataSet ops(dm.adoCon);
    ops.setCommandText("SELECT * FROM ISLEMLER ORDER BY ISLEM_ID");
    ops.open();
    QVERIFY(ops.recordCount() >= 15 && ops.recordCount() <= 25);
    QCOMPARE(dm.FindIslemlerMaxId(), ops.recordCount());
    int refunds = 0;
    QDateTime previous;
    for (int i = 0; i < ops.recordCount(); ++i) {
        const QDateTime ts = ops.value(i, "YUKLENME_TS").toDateTime();
        QVERIFY(ts.isValid() && ts <= started && ts >= started.addDays(-62));
        QVERIFY(!previous.isValid() || previous < ts);
        previous = ts;
        if (ops.value(i, "RKONTOR").toInt() > 0) {
            ++refunds;
            QCOMPARE(ops.value(i, "KONTOR").toInt(), 0);
            QVERIFY(ops.value(i, "TKONTOR").toInt() < 0);
        } else {
            QVERIFY(ops.value(i, "KONTOR").toInt() > 0 && ops.value(i, "TKONTOR").toInt() > 0);
        }
        dm.FindAboneBySeriNo(ops.value(i, "SAYAC_NO").toString());
        QCOMPARE(dm.dsAboneBul.recordCount(), 1);
        QCOMPARE(dm.dsAboneBul.fieldByName("ISIM"), ops.value(i, "ISIM"));
    }
    QCOMPARE(refunds, 1);
}

void TestDatabaseTool::generate() {
    DbFixture f(false);
    const Run r = runTool({"generate", f.path(), "--operations", "3000", "--subscribers", "200",
                           "--years", "2", "--seed", "4"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains("3000 operations of 200 subscribers"));
    TDM dm(nullptr, f.path());
    dm.CheckConnection();
    QVERIFY(TKullanicilar(dm.adoCon).CheckSifre("Yönetici", "1234"));
    auto value = [&](const QString& sql) { return f.rawValue(sql); };
    QCOMPARE(value("SELECT count(*) FROM ABONE").toInt(), 200);
    QCOMPARE(value("SELECT count(DISTINCT SAYAC_NO) FROM ABONE").toInt(), 200);
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER").toInt(), 3000);
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER WHERE ISIM_ARAMA IS NULL").toInt(), 0);
    // Numbered in time order over the two years, every operation a subscriber's.
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER a JOIN ISLEMLER b ON b.ISLEM_ID = a.ISLEM_ID + 1 "
                   "WHERE b.YUKLENME_TS < a.YUKLENME_TS")
                 .toInt(),
             0);
    QVERIFY(value("SELECT julianday(max(YUKLENME_TS)) - julianday(min(YUKLENME_TS)) FROM ISLEMLER")
                .toDouble() > 700);
    QCOMPARE(value("SELECT count(*) FROM ISLEMLER i LEFT JOIN ABONE a ON a.SAYAC_NO = "
                   "printf('%08d', i.SAYAC_NO) AND a.ISIM = i.ISIM WHERE a.ID IS NULL")
                 .toInt(),
             0);
    // Refunds, both payment kinds, several operators, names with Turkish letters.
    const int refunds =
        value("SELECT count(*) FROM ISLEMLER WHERE RKONTOR > 0 AND KONTOR = 0 AND TKONTOR < 0")
            .toInt();
    QVERIFY2(refunds > 30 && refunds < 300, qPrintable(QString::number(refunds)));
    const int cash = value("SELECT count(*) FROM ISLEMLER WHERE PESIN_ODEME = 1").toInt();
    QVERIFY2(cash > 1500 && cash < 2700, qPrintable(QString::number(cash)));
    QVERIFY(value("SELECT count(DISTINCT OPERATOR) FROM ISLEMLER").toInt() >= 3);
    const QString names = value("SELECT group_concat(ISIM) FROM ABONE").toString();
    for (QChar c : QString("çğıİöşüÇŞI")) QVERIFY2(names.contains(c), qPrintable(QString(c)));
    QVERIFY(value("SELECT count(*) FROM ABONE WHERE ADRES LIKE '%' || char(10) || '%'").toInt() ==
            200);
}

QTEST_GUILESS_MAIN(TestDatabaseTool)
#include "tst_databasetool.moc"
