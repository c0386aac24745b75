// The start-up check of the database file on real files: sound, damaged in
// a page, no database at all, missing; and the backups found beside it.
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "database.h"
#include "databasecheck.h"
#include "databaseschema.h"

class TestDatabaseCheck : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // A closed database with enough rows for several pages of ISLEMLER;
    // returns the page number of the table's root.
    int makeDatabase(const QString& path) {
        RemoveDatabaseFiles(path);
        CreateDatabase(path, "Op", "1");
        TDbConnection con("fill", path);
        QSqlQuery q(con.database());
        q.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO ISLEMLER (ISIM, ADRES, KONTOR) SELECT 'Ayşe ' || i, 'Gül Sokak ' || "
            "i, i FROM n");
        q.exec("SELECT rootpage FROM sqlite_master WHERE name = 'ISLEMLER'");
        q.next();
        const int root = q.value(0).toInt();
        q.finish();
        con.close();  // the write-ahead log goes into the file
        return root;
    }

    static void overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(offset));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }

  private slots:
    void findings_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << "none" << true << false;
        QTest::newRow("a table page overwritten") << "page" << true << true;
        QTest::newRow("no database at all") << "header" << true << true;
        QTest::newRow("missing") << "missing" << false << false;
    }
    void findings() {
        QFETCH(QString, damage);
        QFETCH(bool, opened);
        QFETCH(bool, damaged);
        const QString path = dir.filePath("check.mdb");
        const int root = makeDatabase(path);
        if (damage == "page") overwrite(path, qint64(root - 1) * 4096 + 8, QByteArray(64, '\xA5'));
        if (damage == "header") overwrite(path, 0, QByteArray(100, 'x'));
        if (damage == "missing") RemoveDatabaseFiles(path);
        const TDatabaseCheck c = QuickCheckDatabase(path);
        QCOMPARE(c.opened, opened);
        QVERIFY2(c.damaged() == damaged, qPrintable(c.problems.join('|')));
        QVERIFY(c.problems.size() <= 10);
    }

    void backupsNewestFirst() {
        const QString path = dir.filePath("site/orvexa.mdb");
        QVERIFY(QDir().mkpath(dir.filePath("site/Yedek")));
        QCOMPARE(DatabaseBackups(path), QStringList());
        const QDateTime now = QDateTime::currentDateTime();
        int age = 3;
        for (const char* name :
             {"orvexa-2026-12-09.mdb", "orvexa-2026-12-10.mdb", "orvexa-2026-12-11.mdb"}) {
            QFile f(dir.filePath(QString("site/Yedek/") + name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.flush();  // else closing writes, and stamps the file now
            f.setFileTime(now.addDays(-age--), QFileDevice::FileModificationTime);
        }
        QFile other(dir.filePath("site/Yedek/notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        const QStringList found = DatabaseBackups(path);
        QCOMPARE(found.size(), 3);
        QVERIFY(found[0].endsWith("orvexa-2026-12-11.mdb"));
        QVERIFY(found[2].endsWith("orvexa-2026-12-09.mdb"));
    }
};

QTEST_GUILESS_MAIN(TestDatabaseCheck)
#include "tst_databasecheck.moc"
