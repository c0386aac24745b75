// Spreadsheet export figures: writing the operations list as an .xls file,
// 31 columns of the texts the grid shows, (a) 65,536 rows (one full sheet:
// the header and 65,535 operations) and (b) 1,000,000 operations (16 sheets).
// Prints the median wall time of several runs, the file size and the peak
// resident memory of a run (VmHWM, reset before each run); beside it the
// time the same rows take to make without the writer, which is in the first.
//
//   bench_xls [runs of (a), default 5] [runs of (b), default 3] [folder]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "xlswriter.h"

namespace {

// Takes the element at size/2 after sorting, which is the true median for the default odd run
// counts (index 2 of 5, index 1 of 3). An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Peak resident memory in kB since the last reset.
qint64 peakKb() {
    // A status line such as "VmHWM:   52344 kB" becomes 52344: mid(6) drops the tag, trimmed drops
    // the padding, and the first space-separated field is parsed. It returns -1 when the file
    // cannot be read or has no such line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Processor time of this process so far, user and system, in seconds.
double cpuSeconds() {
    // Adds user and system time, each split by getrusage into seconds and microseconds.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// On Linux, writing "5" to clear_refs resets VmHWM to the current resident size. If the file
// cannot be opened, the peak that follows still covers earlier runs.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// These tables are picked by remainder: names by subscriber % 12, sites by subscriber % 4, and
// operators by i % 3.
const char* const kNames[] = {"Ayşe Yılmaz",  "Çağrı Öztürk", "İsmail Şahin", "Gülşen Ağaoğlu",
                              "Mehmet Demir", "Ümit Işık",    "Zeynep Kaya",  "Hüseyin Çelik",
                              "Fatma Doğan",  "Oğuz Aydın",   "Şükrü Arslan", "Elif Koç"};
const char* const kSites[] = {"Gül Sitesi", "Papatya Evleri", "Çamlık Konutları",
                              "Şirinevler Blokları"};
const char* const kOperators[] = {"Demo", "Yönetici", "Kasiyer 2"};

// Holds 31 titles, one for each cell that row() returns, in the same order.
QStringList header() {
    return {QStringLiteral("İşlem No"),
            QStringLiteral("Tarih"),
            QStringLiteral("Saat"),
            QStringLiteral("Abone İsmi"),
            QStringLiteral("Adres"),
            QStringLiteral("Tel 1"),
            QStringLiteral("Tel 2"),
            QStringLiteral("Sayaç No"),
            QStringLiteral("Apartman"),
            QStringLiteral("Kat"),
            QStringLiteral("Daire No"),
            QStringLiteral("Kontör"),
            QStringLiteral("İade Kontör"),
            QStringLiteral("Tutar (TL)"),
            QStringLiteral("Fatura No"),
            QStringLiteral("T0"),
            QStringLiteral("T1"),
            QStringLiteral("T2"),
            QStringLiteral("T3"),
            QStringLiteral("T4"),
            QStringLiteral("Tahsilat Yeri"),
            QStringLiteral("Çoklu Tarife"),
            QStringLiteral("Düşük Alarm"),
            QStringLiteral("Tarife Yapısı"),
            QStringLiteral("Kart Seri No"),
            QStringLiteral("Cihaz"),
            QStringLiteral("Site Adı"),
            QStringLiteral("Ödeme"),
            QStringLiteral("Operatör"),
            QStringLiteral("kWh"),
            QStringLiteral("İşlem")};
}

// Operation i as the grid shows it.
QStringList row(int i, const QDateTime& start) {
    // The locale is built once for all rows. It gives the Turkish comma as the decimal separator,
    // so 125 units at 2.6 become "325,00".
    static const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // The product is taken in 64 bits because i * 7919 passes the int range once i exceeds about
    // 271,000. For example, i = 1 gives 7919 % 5000 = 2919.
    const int subscriber = int(qint64(i) * 7919 % 5000);
    // Every 17th operation, starting with i = 0, is a refund: 0 units, 100 in the refund column
    // and an amount of -260.
    const bool refund = i % 17 == 0;
    // Units run from 50 to 525 in steps of 25 over each 20 operations; i = 3 gives 125.
    const int units = refund ? 0 : 50 + (i % 20) * 25;
    // Operations are 97 s apart, so the million-row run spans about 97,000,000 s, some 1,123 days
    // from 1 January 2024.
    const QDateTime at = start.addSecs(qint64(i) * 97);
    const QString name = QString::fromUtf8(kNames[subscriber % 12]);
    // The second phone is empty unless subscriber % 3 is 0. The invoice number is zero-padded to
    // six digits (i = 42 gives "000042"). The card serial is "04A1" plus a six-digit upper-case
    // hex value, taken from an unsigned product that wraps modulo 2^32 before the % 0xFFFFFF.
    return {
        QString::number(i + 1),
        at.toString(QStringLiteral("dd.MM.yyyy")),
        at.toString(QStringLiteral("HH:mm:ss")),
        name + QStringLiteral(" (%1)").arg(subscriber),
        QStringLiteral("Gül Sok. No: %1\nÇankaya / Ankara").arg(subscriber % 90 + 1),
        QStringLiteral("(0312) 555 %1 %2").arg(10 + subscriber % 89).arg(10 + i % 89),
        subscriber % 3 ? QString() : QStringLiteral("(0532) 411 20 %1").arg(10 + subscriber % 89),
        QString::number(10482731 + subscriber),
        QStringLiteral("%1 Blok").arg(QChar(u'A' + subscriber % 6)),
        QString::number(subscriber % 12),
        QString::number(subscriber % 40 + 1),
        QString::number(units),
        QString::number(refund ? 100 : 0),
        tr.toString(refund ? -260.0 : units * 2.6, 'f', 2),
        QStringLiteral("%1").arg(i % 1000000, 6, 10, QChar(u'0')),
        tr.toString(2.6, 'f', 2),
        tr.toString(0.0, 'f', 2),
        tr.toString(0.0, 'f', 2),
        tr.toString(0.0, 'f', 2),
        tr.toString(0.0, 'f', 2),
        QStringLiteral("0001"),
        QStringLiteral("Hayır"),
        QString::number(10),
        QString::number(0),
        QStringLiteral("04A1%1")
            .arg(subscriber * 2654435761u % 0xFFFFFF, 6, 16, QChar(u'0'))
            .toUpper(),
        QString::number(1),
        QString::fromUtf8(kSites[subscriber % 4]),
        i % 5 ? QStringLiteral("Peşin") : QStringLiteral("Kredi Kartı"),
        QString::fromUtf8(kOperators[i % 3]),
        tr.toString(units * 0.385, 'f', 2),
        refund ? QStringLiteral("İade") : QStringLiteral("Yükleme")};
}

// Figures for one export: wall seconds, processor seconds, peak resident kB (-1 if unreadable) and
// the file size in bytes.
struct Run {
    double seconds;
    double cpu;
    qint64 peakKb;
    qint64 bytes;
};

// Builds the same cells as the export and sums their lengths, so that making the texts is measured
// on its own. The "no rows" line appears only when rows is 0 or less, since every row has a
// non-empty first cell.
double makeRowsOnly(int rows) {
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    QElapsedTimer t;
    t.start();
    qsizetype chars = 0;
    for (int i = 0; i < rows; ++i)
        for (const QString& cell : row(i, start)) chars += cell.size();
    if (chars == 0) std::printf("no rows\n");
    return t.nsecsElapsed() / 1e9;
}

// The peak is reset first so VmHWM covers only this export. Adding rows stops at the first failed
// addRow, and finish() then reports the error and the process exits. The file is deleted after its
// size is read, so each run starts without it.
Run exportRows(const QString& path, int rows) {
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    resetPeak();
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    TXlsWriter w(path, header());
    for (int i = 0; i < rows; ++i) {
        if (!w.addRow(row(i, start))) break;
    }
    if (!w.finish()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(w.error()));
        std::exit(1);
    }
    Run r{t.nsecsElapsed() / 1e9, cpuSeconds() - cpu0, peakKb(), QFileInfo(path).size()};
    QFile::remove(path);
    return r;
}

// The peak reported is the largest over all runs, and the size is the last run's. The rows-only
// timing runs after each export, outside the export's own figures.
void bench(const char* what, const QString& folder, int rows, int runs) {
    std::vector<double> times, cpu, making;
    qint64 peak = 0, bytes = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = exportRows(folder + QStringLiteral("/bench.xls"), rows);
        times.push_back(r.seconds);
        cpu.push_back(r.cpu);
        peak = std::max(peak, r.peakKb);
        bytes = r.bytes;
        making.push_back(makeRowsOnly(rows));
    }
    std::printf(
        "%s, %d runs:\n"
        "  export    median %7.2f s (min %.2f, max %.2f), processor time median %.2f s\n"
        "  rows only median %7.2f s (making the texts, no writer)\n"
        "  file %.1f MB, peak RSS %.1f MB\n",
        what, runs, median(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()), median(cpu), median(making),
        bytes / 1048576.0, peak / 1024.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A non-numeric argument reads as 0, which skips that benchmark through the runs > 0 checks
    // below.
    const int smallRuns = args.value(1, QStringLiteral("5")).toInt();
    const int bigRuns = args.value(2, QStringLiteral("3")).toInt();
    // QTemporaryDir replaces XXXXXX with random characters and removes the folder and its files on
    // exit. The folder is made under the third argument if one is given, otherwise under the
    // working folder.
    QTemporaryDir dir(args.size() > 3 ? args[3] + QStringLiteral("/bench_xls-XXXXXX")
                                      : QDir::currentPath() + QStringLiteral("/bench_xls-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no folder for the files\n");
        return 1;
    }
    // This gives the memory used before any writer runs, for comparison with the peaks that
    // follow; a failed read prints about -0.0.
    std::printf("peak RSS before any export: %.1f MB\n", peakKb() / 1024.0);
    if (smallRuns > 0)
        bench("65,536 rows x 31 columns (one full sheet)", dir.path(), TXlsWriter::kSheetRows - 1,
              smallRuns);
    if (bigRuns > 0) bench("1,000,000 rows x 31 columns (16 sheets)", dir.path(), 1000000, bigRuns);
    return 0;
}
