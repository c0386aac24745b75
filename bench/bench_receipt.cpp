// Fills and exports one receipt PDF, repeated; prints the median time and its
// ratio to a bare QPdfWriter page with one line of the same font.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "programpath.h"
#include "receipt.h"
#include "receiptdata.h"
#include "sayi2str.h"

namespace {

// Sorts a copy and takes the element at size/2, with no averaging: for the 50 runs here that is
// index 25, the upper of the two middle values. It needs at least one value.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Writes every field of the shared Makbuz record. Only KONTOR, FATURA_NO and the amount vary with
// i, so each run exports under its own invoice number; for example i = 3 gives KONTOR "103",
// FATURA_NO "1003" and an amount of 515.
void fill(int i) {
    MakbuzData& m = Makbuz();
    m.SITE_ISMI = QStringLiteral("Çamlıca Evleri Sitesi");
    m.KONTOR = QString::number(100 + i);
    m.KWH = QStringLiteral("40.0 kWh");
    m.UnitePrice = QStringLiteral("2.50");
    m.ABONE_ISMI = QStringLiteral("Şükrü Güneş");
    m.APARTMAN = QStringLiteral("C Blok");
    m.KAT = QStringLiteral("4");
    m.DAIRE = QStringLiteral("16");
    m.ADRES = QStringLiteral("Işıklar Cad. No 12 Çankaya");
    m.TEL1 = QStringLiteral("0312 555 66 77");
    m.TEL2 = QStringLiteral("0532 111 22 33");
    m.SAYAC_SERINO = QStringLiteral("12345678");
    m.YUKLENME_TARIHI = QStringLiteral("05.03.2025 14:22:07");
    m.FATURA_NO = QString::number(1000 + i);
    m.Odeme = QStringLiteral("Peşin");
    m.Carpan = 5;
    // The amount is the unit count times the multiplier Carpan set just above: i = 0 gives 100 * 5
    // = 500.
    const qint64 amount = (100 + i) * 5;
    // The four placeholders take the load time, the kWh text, the amount in digits and the amount
    // as Sayi2Str renders it.
    m.TAHSIL_EDILEN_PARA =
        QStringLiteral(" %1 tarihinde, %2 karşılığı, %3 (%4) TL tahsil edilmiştir.")
            .arg(m.YUKLENME_TARIHI, m.KWH, QString::number(amount), Sayi2Str(amount));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramFilePath(dir.path() + QStringLiteral("/orvexa"));
    const int runs = 50;
    TReceiptDocument doc(TReceiptKind::Makbuz);

    // Warm-up: fonts loaded, folder created.
    fill(0);
    doc.Prepare();
    (void)doc.ExportPdf(MakbuzPdfPath(Makbuz().FATURA_NO), QStringLiteral("t"),
                        QStringLiteral("s"));

    // Milliseconds for each run, in three series: the bare one-line page, fill plus prepare, and
    // fill plus prepare plus export.
    std::vector<double> base, prep, full;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QByteArray bytes;
        {
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            QPdfWriter w(&buf);
            w.setPageLayout(ReceiptPageLayout());
            QPainter p(&w);
            // The baseline uses the receipt's font family and page layout, so the ratio printed
            // below compares like with like.
            QFont f(ReceiptFontFamily());
            f.setPointSizeF(10);
            p.setFont(f);
            p.drawText(QPointF(100, 100), Makbuz().ABONE_ISMI);
        }
        base.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        fill(i);
        doc.Prepare();
        prep.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        // Fill and prepare are repeated inside this timing, so the full figure contains the
        // prepare-only work measured just above.
        fill(i);
        doc.Prepare();
        const auto r = doc.ExportPdf(MakbuzPdfPath(Makbuz().FATURA_NO),
                                     Makbuz().ABONE_ISMI + QStringLiteral(": Tahsilat Makbuzu"),
                                     Makbuz().TAHSIL_EDILEN_PARA);
        full.push_back(t.nsecsElapsed() / 1e6);
        // The result is checked only after the time is recorded. The first failed export ends the
        // benchmark with exit code 1.
        if (!r.ok) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(r.error));
            return 1;
        }
    }
    // With BENCH_KEEP set, it prints the path of the last exported PDF and keeps the temporary
    // folder so that file can be opened afterwards.
    if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
        std::printf("%s\n", qPrintable(MakbuzPdfPath(Makbuz().FATURA_NO)));
        dir.setAutoRemove(false);
    }
    const double b = median(base), p = median(prep), f = median(full);
    std::printf("receipt fill+prepare+export PDF, %d runs\n", runs);
    std::printf("  baseline (bare QPdfWriter page, one line): median %.2f ms\n", b);
    std::printf("  prepare only:                              median %.2f ms\n", p);
    std::printf("  fill+prepare+export+rename:                median %.2f ms (goal <= 30 ms)\n", f);
    std::printf("  ratio receipt / baseline: %.2f\n", f / b);
    return 0;
}
