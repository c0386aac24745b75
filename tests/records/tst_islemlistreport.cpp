// The operations list report, exported to PDF and read back with pdftotext:
// captions and values at their millimetre positions, the totals, the pages.
#include <QTemporaryDir>
#include <QtTest>

#include "islemlistreport.h"
#include "pdfwords.h"

namespace {
constexpr double kMargin = 10;

// A row of the 31 fields in grid order, with what the report prints.
QVariantList row(int id, const QString& name, int kontor, int rkontor, int tkontor, bool cash,
                 double kwh) {
    QVariantList r(31);
    r[0] = id;
    r[1] = name;
    r[5] = QString::number(10000000 + id);
    r[9] = kontor;
    r[10] = rkontor;
    r[11] = tkontor;
    r[24] = QDateTime(QDate(2024, 3, 5), QTime(9, id % 60));
    r[25] = "Gül Sitesi";
    r[26] = cash;
    r[28] = kwh;
    r[29] = 12.5;
    r[30] = 2.0;
    return r;
}

QList<QVariantList> sampleRows(int n) {
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i) {
        if (i % 5 == 0)
            rows << row(i, "İade Çağrı", 0, 20, -40, false, 40.0);  // a refund at C 2
        else
            rows << row(i, QString("Abone %1").arg(i), 50, 0, 100, i % 2 == 1, 57.5);
    }
    return rows;
}

// Words inside a band of the printable area (millimetres from its corner).
QString at(const QList<Word>& words, qreal top, qreal left, qreal right, qreal height = 5) {
    return joined(wordsIn(words, QRectF(kMargin + left, kMargin + top, right - left, height)));
}
}  // namespace

class TestIslemListReport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString exportReport(const QList<QVariantList>& rows, TIslemListReport& report) {
        TIslemListFeed feed(rows.size(), [&rows](qint64 i) { return rows[int(i)]; });
        TIslemListVariables vars{"Gül Sitesi", "05.03.2024", "06.03.2024", "abo"};
        report.Prepare(feed, vars, QDateTime(QDate(2024, 3, 6), QTime(10, 30)));
        const QString pdf = dir.filePath("list.pdf");
        const TReceiptResult r = report.ExportPdf(pdf);
        return r.ok ? pdf : QString();
    }

  private slots:
    void feed() {
        const QList<QVariantList> rows = sampleRows(3);
        TIslemListFeed feed(rows.size(), [&rows](qint64 i) { return rows[int(i)]; });
        QVariant v;
        feed.First();
        feed.GetValue("isim", v);
        QCOMPARE(v.toString(), QString("Abone 1"));
        feed.Next();
        feed.Next();
        feed.GetValue("ISLEM_ID", v);
        QCOMPARE(v.toInt(), 3);
        feed.Prior();
        feed.GetValue("Kontor", v);
        QCOMPARE(v.toInt(), 50);
        feed.GetValue("NO_SUCH_FIELD", v);
        QCOMPARE(v.toString(), QString("HATA"));
        feed.Next();
        feed.Next();
        QVERIFY(feed.Eof());
        QCOMPARE(TIslemListFeed::FieldNames().size(), 31);

        const TIslemListVariables vars{"Site", "1.1.2024", "2.1.2024", "ali"};
        QCOMPARE(vars.value("sitenin_adi"), std::optional<QString>("Site"));
        QCOMPARE(vars.value("Abone_Ismi"), std::optional<QString>("ali"));
        QVERIFY(!vars.value("SITE_ADI"));
    }

    void pagesAndBands() {
        // 120 rows: 41 on the first page, 51 on the second, 28 and the totals
        // on the third.
        const QList<QVariantList> rows = sampleRows(120);
        TIslemListReport report;
        const QString pdf = exportReport(rows, report);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(report.pages().size(), 3);

        const QList<Word> first = readWords(pdf, 1);
        QCOMPARE(at(first, 0, 0, 190, 11),
                 QString("ORVEXA ÖN ÖDEMELİ SAYAÇ CARİ İŞLEMLER LİSTESİ"));
        QCOMPARE(at(first, 14, 1, 190), QString("Site İsmi: Gül Sitesi"));
        QCOMPARE(at(first, 19, 1, 190), QString("Başlangıç Tarihi: 05.03.2024"));
        QCOMPARE(at(first, 24, 1, 190), QString("Bitiş Tarihi: 06.03.2024"));
        QCOMPARE(at(first, 29, 1, 190), QString("Abone İsmi: abo"));
        QCOMPARE(at(first, 34, 40, 68), QString("12.5"));
        QCOMPARE(at(first, 39, 40, 68), QString("2"));
        // The captions under the title, and on the next page at its top.
        for (const auto& [top, words] : {std::pair{46.0, first}, {0.0, readWords(pdf, 2)}}) {
            QCOMPARE(at(words, top + 3, 0, 10, 9), QString("No"));
            QCOMPARE(at(words, top + 3, 52, 77, 9), QString("Sayaç No"));
            QCOMPARE(at(words, top + 3, 126, 151, 9), QString("Toplam Tahsil Edilen"));
            QCOMPARE(at(words, top + 3, 173, 190, 9), QString("Ödeme"));
        }
        // The first line: values in their cells.
        const qreal y = 61;
        QCOMPARE(at(first, y, 0, 9), QString("1"));
        QCOMPARE(at(first, y, 10, 31), QString("05.03.2024 09:01"));
        QCOMPARE(at(first, y, 31, 52), QString("Abone 1"));
        QCOMPARE(at(first, y, 52, 77), QString("10000001"));
        QCOMPARE(at(first, y, 77, 102), QString("50"));
        QCOMPARE(at(first, y, 102, 125), QString("0 TL"));
        QCOMPARE(at(first, y, 125, 150), QString("100 TL"));
        QCOMPARE(at(first, y, 150, 173), QString("57.5 kWh"));
        QCOMPARE(at(first, y, 173, 190), QString("Peşin"));
        // Line 5, a refund: no credit, the money negative.
        const qreal y5 = y + 4 * 5;
        QCOMPARE(at(first, y5, 77, 102), QString());
        QCOMPARE(at(first, y5, 102, 125), QString("20 TL"));
        QCOMPARE(at(first, y5, 125, 150), QString("-40 TL"));
        QCOMPARE(at(first, y5, 173, 190), QString("Kredi Kartı"));

        // Every page's foot: the print date and "page / pages".
        for (int p = 1; p <= 3; ++p) {
            const QList<Word> words = readWords(pdf, p);
            QCOMPARE(at(words, 271, 157, 187), QString("%1 / 3").arg(p));
            QVERIFY(at(words, 271, 1, 69).startsWith("Çıktı Tarihi:"));
        }
        // The totals after the last line (28 lines on page 3).
        const QList<Word> last = readWords(pdf, 3);
        const qreal ys = 15 + 28 * 5;
        QCOMPARE(at(last, ys - 5, 0, 9), QString("120"));
        // 96 loads of 100 TL, half of them cash; 24 refunds of -40 TL by card.
        QCOMPARE(at(last, ys, 0, 35), QString("Peşin Ödenen: 4800 TL"));
        QCOMPARE(at(last, ys, 35, 61), QString("Kredi Kartı: 3840 TL"));
        QCOMPARE(at(last, ys, 61, 79), QString("TOPLAM:"));
        QCOMPARE(at(last, ys, 79, 102), QString("4800"));
        QCOMPARE(at(last, ys, 102, 126), QString("480 TL"));
        QCOMPARE(at(last, ys, 126, 150), QString("8640 TL"));
    }

    // Odd lines shaded across the band, even ones not.
    void shading() {
        const QList<QVariantList> rows = sampleRows(4);
        TIslemListReport report;
        QVERIFY(!exportReport(rows, report).isEmpty());
        QList<qreal> shaded;
        for (const TReceiptItem& it : report.pages()[0].items)
            if (it.kind == TReceiptItem::Kind::Fill) {
                QCOMPARE(it.color, QColor(240, 240, 240));
                QCOMPARE(it.rect.width(), 190.0);
                shaded << it.rect.top();
            }
        QCOMPARE(shaded, (QList<qreal>{61, 71}));
    }

    // A line that fills the last page exactly sends the totals to a page of
    // their own, with the captions and the foot.
    void totalsOnAPageOfTheirOwn() {
        const QList<QVariantList> rows = sampleRows(TIslemListReport::LinesOnFirstPage());
        TIslemListReport report;
        const QString pdf = exportReport(rows, report);
        QCOMPARE(report.pages().size(), 2);
        const QList<Word> second = readWords(pdf, 2);
        QCOMPARE(at(second, 15, 61, 79), QString("TOPLAM:"));
        QCOMPARE(at(second, 271, 157, 187), QString("2 / 2"));
    }
};

QTEST_MAIN(TestIslemListReport)
#include "tst_islemlistreport.moc"
