// A generated site of realistic size (1,000,000 operations unless
// ORVEXA_COPY_OPERATIONS says otherwise) copied onto the tests' server with
// orvexa-db copy, then compared side by side: counts, sums, sums by month,
// and a sample of rows column by column.
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "databasesite.h"
#include "pgserver.h"
#include "tdm.h"

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run runTool(const QStringList& args) {
    QProcess p;
    p.start(qEnvironmentVariable("ORVEXA_BIN") + "/orvexa-db", args);
    Run r;
    if (!p.waitForStarted()) return r;
    p.waitForFinished(-1);
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Rows of `sql` as text, one line each: values the same on both engines
// read the same (numbers by value, nulls as such). Sums of fractions are
// taken over whole hundredths, which add up alike in any order.
QStringList rowsOf(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) return {QStringLiteral("FAILED: ") + q.lastError().text()};
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = q.value(i);
            QString cell;
            bool number = false;
            const double d = v.toDouble(&number);
            if (v.isNull())
                cell = QStringLiteral("<null>");
            else if (number && v.typeId() != QMetaType::QString)
                cell = QString::number(d, 'g', 15);
            else
                cell = v.toString();
            cells << r.fieldName(i).toUpper() + QLatin1Char('=') + cell;
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace

class TestSiteCopy : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<PgTestServer> server;
    QString file, database;
    qint64 operations = 1000000;
    QString fileConnection = QStringLiteral("file"), serverConnection;
    std::unique_ptr<PgTestConnection> onServer;

    QSqlDatabase fileDb() const { return QSqlDatabase::database(fileConnection); }

    // The same statement on both sides, with the same rows in the same order.
    void sameOnBoth(const QString& sql) {
        const QStringList a = rowsOf(fileDb(), sql), b = rowsOf(onServer->db(), sql);
        QVERIFY2(!a.isEmpty(), qPrintable(sql));
        QVERIFY2(!a.first().startsWith("FAILED"), qPrintable(a.first()));
        QVERIFY2(!b.isEmpty() && !b.first().startsWith("FAILED"), qPrintable(b.value(0)));
        QCOMPARE(b.size(), a.size());
        for (int i = 0; i < a.size(); ++i)
            QVERIFY2(a[i] == b[i],
                     qPrintable(QStringLiteral("%1\nfile:   %2\nserver: %3").arg(sql, a[i], b[i])));
    }

  private slots:
    void initTestCase() {
        ORVEXA_REQUIRE_PG_SERVER(pg);
        server = pg;
        if (qEnvironmentVariableIsSet("ORVEXA_COPY_OPERATIONS"))
            operations = qEnvironmentVariableIntValue("ORVEXA_COPY_OPERATIONS");
        QVERIFY(operations > 0);
        file = dir.filePath("site.mdb");
        QElapsedTimer t;
        t.start();
        const Run made =
            runTool({"generate", file, "--operations", QString::number(operations), "--subscribers",
                     QString::number(qMax<qint64>(1, operations / 10))});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        qInfo("generated %lld operations in %.1f s", operations, t.elapsed() / 1000.0);

        database = UniqueTestDatabaseName();
        t.restart();
        const Run copied =
            runTool({"copy", file, "--server", QString("%1:%2").arg(server->host).arg(server->port),
                     "--database", database, "--user", server->user});
        QVERIFY2(copied.code == 0, qPrintable(copied.out + copied.err));
        QVERIFY2(copied.out.contains(QString(" %1 operations,").arg(operations)),
                 qPrintable(copied.out));
        qInfo("copied in %.1f s: %s", t.elapsed() / 1000.0, qPrintable(copied.out.trimmed()));

        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", fileConnection);
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        QVERIFY(db.open());
        onServer = std::make_unique<PgTestConnection>(*server, database);
        QVERIFY2(onServer->isOpen(), qPrintable(onServer->error()));
    }
    void cleanupTestCase() {
        onServer.reset();
        QSqlDatabase::database(fileConnection, false).close();
        QSqlDatabase::removeDatabase(fileConnection);
        QString why;
        if (server && !database.isEmpty()) DropTestDatabase(*server, database, &why);
    }

    // Every table's count, and the money by month: a row dropped, doubled or
    // moved to another time shows.
    void countsAndSums_data() {
        // Every column named: the engines name expressions differently.
        QTest::addColumn<QString>("sql");
        for (const char* table : {"ABONE", "ISLEMLER", "KULLANICILAR", "ISLEM_BEKLEYEN"})
            QTest::newRow(table) << QString("SELECT count(*) AS N FROM %1").arg(table);
        QTest::newRow("sums") << "SELECT count(*) AS N, sum(KONTOR) AS K, sum(RKONTOR) AS R, "
                                 "sum(TKONTOR) AS T, min(ISLEM_ID) AS FIRST, max(ISLEM_ID) AS "
                                 "LAST FROM ISLEMLER";
        QTest::newRow("by month")
            << "SELECT substr(YUKLENME_TS, 1, 7) AS MONTH, count(*) AS N, sum(KONTOR) AS K, "
               "sum(RKONTOR) AS R, sum(TKONTOR) AS T, sum(round(KWH * 10)) AS KWH10 FROM "
               "ISLEMLER GROUP BY substr(YUKLENME_TS, 1, 7) ORDER BY 1";
        QTest::newRow("by operator") << "SELECT OPERATOR, count(*) AS N, sum(TKONTOR) AS T FROM "
                                        "ISLEMLER GROUP BY OPERATOR ORDER BY 1";
        QTest::newRow("subscribers' balances")
            << "SELECT count(*) AS N, sum(round(BAKIYE * 100)) AS B, sum(CARPAN) AS C, max(ID) AS "
               "LAST FROM ABONE";
    }
    void countsAndSums() {
        QFETCH(QString, sql);
        sameOnBoth(sql);
    }

    // A sample of rows, every column, the folded name included: columns
    // swapped or values changed on the way show here, where sums do not.
    void sampledRows_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("operations") << "SELECT * FROM ISLEMLER WHERE ISLEM_ID % 997 = 1 ORDER BY "
                                       "ISLEM_ID";
        QTest::newRow("subscribers") << "SELECT * FROM ABONE WHERE ID % 97 = 1 ORDER BY ID";
        QTest::newRow("operators") << "SELECT * FROM KULLANICILAR ORDER BY ISIM";
    }
    void sampledRows() {
        QFETCH(QString, sql);
        sameOnBoth(sql);
    }

    // The next operation on the server takes the number after the highest.
    void numbersGoOn() {
        TDM dm(nullptr, TDatabaseSite::Server(server->host, server->port, database, server->user));
        const int highest = dm.FindIslemlerMaxId();
        IslemRow row;
        row.ISIM = QStringLiteral("Yeni Abone");
        row.KONTOR = 10;
        row.TKONTOR = 10;
        row.YUKLENME_TS = QDateTime::currentDateTime();
        dm.AppendIslem(row);
        QCOMPARE(dm.FindIslemlerMaxId(), highest + 1);
    }
};

QTEST_GUILESS_MAIN(TestSiteCopy)
#include "tst_sitecopy.moc"
