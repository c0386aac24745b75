// A receipt made again from the stored operation row: its values, its copy
// mark, printing, and an operation that does not exist; the receipts that a
// session ended without closing never saved, named and made at start-up.
#include <QTemporaryDir>
#include <QtTest>

#include "capturingprinter.h"
#include "databaseschema.h"
#include "guards.h"
#include "pdfwords.h"
#include "programpath.h"
#include "receiptagain.h"
#include "scriptedprompts.h"
#include "sessionmark.h"
#include "tdm.h"

// Test functions share one temporary directory and the database file inside it, which the first
// function that needs it creates. Rows appended by earlier functions stay there, so each function
// takes its operation id from FindIslemlerMaxId after appending rather than assuming one.
class TestReceiptAgain : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    // Receipt files are placed relative to the program path, so pointing it into the temporary
    // directory keeps them there; the copy is expected at Makbuzlar/<id>_KOPYA.pdf under that
    // directory.
    void initTestCase() { SetProgramFilePath(dir.filePath("orvexa")); }
    // Cleared once all functions have run, so nothing afterwards resolves paths into the directory
    // QTemporaryDir removes.
    void cleanupTestCase() { SetProgramFilePath({}); }

    // Each row is one stored operation and what its copy must show. The rows are chosen so that
    // the amount over the units is 2 in both: 60 over 30 for the load, and 50 over 25 for the
    // refund, whose TKONTOR is negative. The credit is the refunded count 25 there, while KONTOR
    // is 0.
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
        // Created only when absent, so every function and row appends to the same database.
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

        // While `printer` lives, receipt printing goes to the capturing printer installed through
        // SetReceiptPrinter, and the test counts its jobs.
        Installed<CapturingReceiptPrinter> printer{SetReceiptPrinter};
        // The third argument is true here and false in missingOperation; with true, exactly one
        // print job of two copies is expected.
        const TReceiptAgain again = MakeReceiptAgain(dm, id, true);
        QVERIFY2(again.ok, qPrintable(again.error));
        QCOMPARE(again.path, dir.filePath(QString("Makbuzlar/%1_KOPYA.pdf").arg(id)));
        QCOMPARE(printer->jobs.size(), 1);
        QCOMPARE(printer->jobs[0].copies, 2);

        const QList<Word> words = readWords(again.path);
        // Joins the words inside a band of the PDF page: left and top are offsets from a margin of
        // 10, and height defaults to 5. For example, at(14.1, 140, 180) looks at x 150 to 190 and
        // y 24.1 to 29.1, where the operation number must stand.
        auto at = [&words](qreal top, qreal left, qreal right, qreal height = 5) {
            return joined(wordsIn(words, QRectF(10 + left, 10 + top, right - left, height)));
        };
        QVERIFY(at(0.1, 10, 180, 14).contains(title));
        // Split on spaces so that KOPYA must stand as a whole word in the title band.
        QVERIFY(at(0.1, 10, 180, 14).split(" ").contains("KOPYA"));
        QCOMPARE(at(14.1, 140, 180), QString::number(id));
        QCOMPARE(at(24.1, 60, 180), QString("Ayşe Çınar"));
        // The credit band holds the row's unit count: KONTOR for the load, RKONTOR for the refund.
        QCOMPARE(at(59.1, 60, 104), credit);
        QCOMPARE(at(64.0, 60, 180), carpan);
        // The original's file is not touched.
        QVERIFY(!QFile::exists(dir.filePath(QString("Makbuzlar/%1.pdf").arg(id))));
    }

    // An id that no row has gives ok false and an error naming the id. Nothing is appended first,
    // so 999999 must lie beyond any id the shared database reached.
    void missingOperation() {
        const QString db = dir.filePath("orvexa.mdb");
        if (!QFile::exists(db)) CreateDatabase(db, "Op", "1");
        TDM dm(nullptr, db);
        const TReceiptAgain again = MakeReceiptAgain(dm, 999999, false);
        QVERIFY(!again.ok);
        QVERIFY(again.error.contains("999999"));
    }

    // Operations 1..3 recorded before the last session began (no receipts:
    // a demo site's rows), 4..6 by this desk during it (5's receipt saved),
    // 7 by another desk meanwhile (its receipt is at that desk).
    void missingAfterAnUnfinishedSession_data() {
        QTest::addColumn<bool>("closed");  // the last session closed normally
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QList<int>>("made");
        QTest::addColumn<QList<int>>("owed");
        // Only 4 and 6 are owed: 1 to 3 predate the mark, 5 has its file, and 7 came through a
        // desk without the hook. A closed session owes nothing and asks nothing. An unclosed one
        // asks: Yes makes the two receipts, and No returns them as still owed.
        QTest::newRow("closed normally") << true << true << QList<int>{} << QList<int>{};
        QTest::newRow("made") << false << true << QList<int>{4, 6} << QList<int>{};
        QTest::newRow("declined") << false << false << QList<int>{} << QList<int>{4, 6};
    }
    void missingAfterAnUnfinishedSession() {
        QFETCH(bool, closed);
        QFETCH(bool, answer);
        QFETCH(QList<int>, made);
        QFETCH(QList<int>, owed);
        // Each row gets a fresh site of its own, so the mark, the database and the receipt folder
        // start empty; the shared program path is set back at the end.
        QTemporaryDir site;
        SetProgramFilePath(site.filePath("orvexa"));
        const QString db = site.filePath("orvexa.mdb");
        CreateDatabase(db, "Op", "1");
        QVERIFY(QDir(site.path()).mkpath("Makbuzlar"));
        // Rows differ by i: the name Abone i, 10 × i units and minute i, so a remade receipt can
        // be matched to its operation by name.
        const auto append = [](TDM& dm, int i) {
            IslemRow r;
            r.ISIM = QStringLiteral("Abone %1").arg(i);
            r.SAYAC_NO = "123";
            r.KONTOR = r.TKONTOR = 10 * i;
            r.YUKLENME_TS = QDateTime(QDate(2024, 3, 5), QTime(9, i));
            dm.AppendIslem(r);
        };
        {
            // The last session, ended by a crash unless `closed`.
            TDM desk(nullptr, db), otherDesk(nullptr, db);
            for (int i = 1; i <= 3; ++i) append(desk, i);
            // Begun after 1 to 3 were appended, so only later operations can enter the mark.
            TSessionMark last(SessionMarkPath());
            QVERIFY(last.Begin());
            // Only desk reports its recorded ids to the mark, so otherDesk's 7 never reaches it.
            desk.SetRecordedHook([&last](int id) { last.Recorded(id); });
            for (int i = 4; i <= 6; ++i) append(desk, i);
            append(otherDesk, 7);
            // Removed before `last` goes out of scope, since the hook holds a reference to it.
            desk.SetRecordedHook({});
            // Without End, the mark stays behind as a crash would leave it.
            if (closed) last.End();
        }
        // Written after the session ends, so at start-up 5 already has an original that must be
        // neither made nor overwritten.
        QFile saved(site.filePath("Makbuzlar/5.pdf"));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write("the original");
        saved.close();

        TDM dm(nullptr, db);
        TSessionMark mark(SessionMarkPath());
        Installed<ScriptedPrompts> shown{SetPrompts};
        shown->answers = {answer ? QMessageBox::Yes : QMessageBox::No};
        // The call returns the ids still owed after the prompt: none when the receipts were made
        // or nothing was left unfinished.
        QCOMPARE(BeginSessionAndRemakeReceipts(dm, mark, nullptr), owed);

        if (closed)
            QVERIFY(shown->shown.isEmpty());
        else
            QVERIFY2(shown->shown.first().text.contains("4, 6"),
                     qPrintable(shown->texts().join('|')));
        // 5 is left out here; its contents are checked below.
        for (int id : {1, 2, 3, 4, 6, 7}) {
            const QString path = site.filePath(QString("Makbuzlar/%1.pdf").arg(id));
            QCOMPARE(QFile::exists(path), made.contains(id));
            if (!made.contains(id)) continue;
            // An original: its own number, no copy mark.
            const QString text = joined(readWords(path));
            QVERIFY2(text.contains(QString("Abone %1").arg(id)), qPrintable(text));
            QVERIFY(!text.split(" ").contains("KOPYA"));
        }
        // In every row, the original of 5 keeps its bytes.
        saved.open(QIODevice::ReadOnly);
        QCOMPARE(saved.readAll(), QByteArray("the original"));

        // This session's own operations go into the mark as they are recorded.
        append(dm, 8);
        // A second reader of the same mark file sees the carried-over ids followed by 8: 4, 6, 8
        // in the declined row, and 8 alone otherwise.
        QCOMPARE(TSessionMark(SessionMarkPath()).Unfinished().value_or(QList<int>{}),
                 owed + QList<int>{8});
        // Receipts still owed are named at the next start-up; otherwise a
        // clean close removes the mark.
        dm.SetRecordedHook({});
        mark.End();
        // In the declined row, 4 and 6 are still owed, so the file stays; in the other rows it is
        // gone, even though 8 had entered it.
        QCOMPARE(QFile::exists(SessionMarkPath()), !owed.isEmpty());
        // Sets back the shared directory's program path before `site` is removed.
        SetProgramFilePath(dir.filePath("orvexa"));
    }

    // Makes an original twice for one operation: the second call refuses, and its error names the
    // existing <id>.pdf instead of writing over it.
    void anOriginalIsNeverReplaced() {
        const QString db = dir.filePath("orvexa.mdb");
        if (!QFile::exists(db)) CreateDatabase(db, "Op", "1");
        TDM dm(nullptr, db);
        IslemRow r;
        r.ISIM = "Ayşe";
        r.KONTOR = r.TKONTOR = 5;
        dm.AppendIslem(r);
        const int id = dm.FindIslemlerMaxId();
        const TReceiptAgain first = MakeReceiptAgain(dm, id, false, TReceiptMade::Original);
        QVERIFY2(first.ok, qPrintable(first.error));
        const TReceiptAgain second = MakeReceiptAgain(dm, id, false, TReceiptMade::Original);
        QVERIFY(!second.ok);
        QVERIFY(second.error.contains(QString("%1.pdf").arg(id)));
    }
};

QTEST_MAIN(TestReceiptAgain)
#include "tst_receiptagain.moc"
