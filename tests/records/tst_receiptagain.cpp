// A receipt made again from the stored operation row: its values, its copy
// mark, printing, and an operation that does not exist.
#include <QTemporaryDir>
#include <QtTest>

#include "capturingprinter.h"
#include "databaseschema.h"
#include "guards.h"
#include "pdfwords.h"
#include "programpath.h"
#include "receiptagain.h"
#include "tdm.h"

class TestReceiptAgain : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    void initTestCase() { SetProgramFilePath(dir.filePath("orvexa")); }
    void cleanupTestCase() { SetProgramFilePath({}); }

    void fromTheStoredRow_data() {
        QTest::addColumn<int>("kontor");
        QTest::addColumn<int>("rkontor");
        QTest::addColumn<int>("tkontor");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("carpan");
        // A load of 30 units at C 2 (60 TL), a refund of 25 units at C 2.
        QTest::newRow("load") << 30 << 0 << 60 << "KONTÖR TAHSİLAT MAKBUZU"
                              << "30"
                              << "2";
        QTest::newRow("refund") << 0 << 25 << -50 << "KONTÖR İADE MAKBUZU"
                                << "25"
                                << "2";
    }
    void fromTheStoredRow() {
        QFETCH(int, kontor);
        QFETCH(int, rkontor);
        QFETCH(int, tkontor);
        QFETCH(QString, title);
        QFETCH(QString, credit);
        QFETCH(QString, carpan);
        const QString db = dir.filePath("orvexa.mdb");
        if (!QFile::exists(db)) CreateDatabase(db, "Op", "1");
        TDM dm(nullptr, db);
        IslemRow r;
        r.ISIM = "Ayşe Çınar";
        r.SAYAC_NO = "123";
        r.KONTOR = kontor;
        r.RKONTOR = rkontor;
        r.TKONTOR = tkontor;
        r.T0 = 0.5;
        r.YUKLENME_TS = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
        dm.AppendIslem(r);
        const int id = dm.FindIslemlerMaxId();

        Installed<CapturingReceiptPrinter> printer{SetReceiptPrinter};
        const TReceiptAgain again = MakeReceiptAgain(dm, id, true);
        QVERIFY2(again.ok, qPrintable(again.error));
        QCOMPARE(again.path, dir.filePath(QString("Makbuzlar/%1_KOPYA.pdf").arg(id)));
        QCOMPARE(printer->jobs.size(), 1);
        QCOMPARE(printer->jobs[0].copies, 2);

        const QList<Word> words = readWords(again.path);
        auto at = [&words](qreal top, qreal left, qreal right, qreal height = 5) {
            return joined(wordsIn(words, QRectF(10 + left, 10 + top, right - left, height)));
        };
        QVERIFY(at(0.1, 10, 180, 14).contains(title));
        QVERIFY(at(0.1, 10, 180, 14).split(" ").contains("KOPYA"));
        QCOMPARE(at(14.1, 140, 180), QString::number(id));
        QCOMPARE(at(24.1, 60, 180), QString("Ayşe Çınar"));
        QCOMPARE(at(59.1, 60, 104), credit);
        QCOMPARE(at(64.0, 60, 180), carpan);
        // The original's file is not touched.
        QVERIFY(!QFile::exists(dir.filePath(QString("Makbuzlar/%1.pdf").arg(id))));
    }

    void missingOperation() {
        const QString db = dir.filePath("orvexa.mdb");
        if (!QFile::exists(db)) CreateDatabase(db, "Op", "1");
        TDM dm(nullptr, db);
        const TReceiptAgain again = MakeReceiptAgain(dm, 999999, false);
        QVERIFY(!again.ok);
        QVERIFY(again.error.contains("999999"));
    }
};

QTEST_MAIN(TestReceiptAgain)
#include "tst_receiptagain.moc"
