// Operations list figures on a generated site of 1,000,000 operations and
// 100,000 subscribers, against the stock approach measured in the same run
// (QSqlQueryModel over SELECT * FROM ISLEMLER fetched to the end, under a
// QSortFilterProxyModel):
//  first page painted, a filter with its footer sums, grouping by name, the
//  jump to the last row, resident memory with the model open, the walk over
//  one month's rows; then the operations window itself: opened, filtered,
//  grouped, scrolled, exported and reported. Medians of several runs, wall time and the process's
//  processor time (the machine may be shared).
//
// The site is generated once, by "orvexa-db generate" in a process of its
// own, into $ORVEXA_BENCH_CACHE (kept for later runs) or a temporary folder.
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QProcess>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "databaseschema.h"
#include "filedialogs.h"
#include "islemlerexport.h"
#include "islemlerform.h"
#include "islemlermodel.h"
#include "islemlistreport.h"
#include "printpreview.h"
#include "programpath.h"
#include "tdm.h"
#include "xlswriter.h"

namespace {

// Used both for the cached site's file name and as arguments to the generate tool, so a change of
// either size makes a new site. kOperations / 2 is the 500,000th row used for the middle jump.
constexpr qint64 kOperations = 1000000;
constexpr int kSubscribers = 100000;

struct Timing {
    double wall = 0, cpu = 0;  // ms
};

// CLOCK_PROCESS_CPUTIME_ID counts processor time over all threads of the process, so it can exceed
// the wall time. 2 s and 500,000,000 ns give 2500 ms.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The processor clock is read before the wall timer starts and after f returns, so both spans
// cover the same call.
Timing timeIt(const std::function<void()>& f) {
    QElapsedTimer t;
    const double c0 = cpuMs();
    t.start();
    f();
    return {t.nsecsElapsed() / 1e6, cpuMs() - c0};
}

// Wall and processor times are sorted apart, so the two medians can come from different runs.
// Index size/2 is the middle for odd counts: 5 gives index 2. For 4 it takes the upper of the two
// middle values. At least one timing is needed.
Timing median(std::vector<Timing> v) {
    std::vector<double> w, c;
    for (const Timing& t : v) w.push_back(t.wall), c.push_back(t.cpu);
    std::sort(w.begin(), w.end());
    std::sort(c.begin(), c.end());
    return {w[w.size() / 2], c[c.size() / 2]};
}

// setUp, when given, runs untimed before each timed call, so every run starts from the same state.
Timing runs(int n, const std::function<void()>& setUp, const std::function<void()>& f) {
    std::vector<Timing> v;
    for (int i = 0; i < n; ++i) {
        if (setUp) setUp();
        v.push_back(timeIt(f));
    }
    return median(v);
}

// VmRSS and VmHWM of this process, in MB.
QPair<double, double> memoryMb() {
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    double rss = 0, hwm = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        if (parts[0] == "VmRSS:") rss = parts[1].toDouble() / 1024;
        if (parts[0] == "VmHWM:") hwm = parts[1].toDouble() / 1024;
    }
    return {rss, hwm};
}

// A zero Timing stands for "not measured for the stock approach" and prints a dash. The ratio is
// stock wall over ours: 2400 ms against 120 ms prints 20.0.
void line(const char* what, Timing ours, Timing stock, const char* goal) {
    if (stock.wall == 0 && stock.cpu == 0)  // not measured for the stock approach
        std::printf(
            "  %-40s ours %8.1f ms (cpu %7.1f) | stock        -                           %s\n",
            what, ours.wall, ours.cpu, goal);
    else
        std::printf(
            "  %-40s ours %8.1f ms (cpu %7.1f) | stock %9.1f ms (cpu %8.1f) | stock/ours "
            "%7.1f  %s\n",
            what, ours.wall, ours.cpu, stock.wall, stock.cpu, stock.wall / ours.wall, goal);
    // Flushed after each line so progress shows at once when stdout is a pipe or a file.
    std::fflush(stdout);
}

// Lays the view out (its scroll range included) and paints it now, into a
// picture, as a screen would show it.
void paint(QAbstractItemView& view) {
    // doItemsLayout() runs the view's pending layout now, so the scroll range is current before
    // grab() paints.
    view.doItemsLayout();
    view.grab();
}

// The row at the top of the view.
int topRow(QAbstractItemView& view) {
    // A point just inside the viewport's top-left corner. indexAt gives row -1 when no row is
    // there.
    return view.indexAt(QPoint(2, 2)).row();
}

// With ORVEXA_BENCH_CACHE set, the site is kept in that folder across runs. Otherwise it lives in
// the temporary folder and is made anew each run.
QString sitePath(QTemporaryDir& tmp) {
    const QString cache = qEnvironmentVariable("ORVEXA_BENCH_CACHE");
    const QString folder = cache.isEmpty() ? tmp.path() : cache;
    QDir().mkpath(folder);
    const QString path = folder + QString("/islemler-%1-%2.mdb").arg(kOperations).arg(kSubscribers);
    if (QFileInfo::exists(path)) {
        std::printf("site: %s (cached)\n", qPrintable(path));
        return path;
    }
    std::printf("site: generating %s ...\n", qPrintable(path));
    std::fflush(stdout);
    // Generated under a ".part" name and renamed only on success, so an interrupted generation
    // never leaves a file under the final name that a later run would take as cached.
    const QString part = path + ".part";
    RemoveDatabaseFiles(part);
    // The tool is looked for in ../bin next to this program's folder.
    const QString tool = QCoreApplication::applicationDirPath() + "/../bin/orvexa-db";
    const Timing t = timeIt([&] {
        QProcess p;
        // Only stdout is forwarded. stderr stays captured, so a failure can carry it in the
        // DatabaseError.
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        p.start(tool, {"generate", part, "--operations", QString::number(kOperations),
                       "--subscribers", QString::number(kSubscribers)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            throw DatabaseError("orvexa-db generate failed: " + p.readAllStandardError());
    });
    // Checkpointed into one file before it is renamed.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "checkpoint");
        db.setDatabaseName(part);
        db.open();
        // TRUNCATE moves the write-ahead log into the main file and empties it. The log is named
        // after the .part file, so it would not follow the rename.
        QSqlQuery(db).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        db.close();
    }
    QSqlDatabase::removeDatabase("checkpoint");
    QFile::rename(part, path);
    RemoveDatabaseFiles(part);
    std::printf("site: generated in %.1f s\n", t.wall / 1000);
    return path;
}

// The stock way to get footer sums: every row of the model is visited and its cells read through
// data(). Null cells add 0.
TIslemSums sumRows(const QAbstractItemModel& m) {
    TIslemSums s;
    for (int r = 0, n = m.rowCount(); r < n; ++r) {
        const qint64 kontor = m.index(r, TIslemCol::KONTOR).data().toLongLong();
        ++s.count;
        s.kontor += kontor;
        s.rkontor += m.index(r, TIslemCol::RKONTOR).data().toLongLong();
        s.tkontor += m.index(r, TIslemCol::TKONTOR).data().toLongLong();
    }
    return s;
}

// The stock filter: a period on the time text and a name prefix, case
// ignored as Qt ignores it.
class StockFilter : public QSortFilterProxyModel {
  public:
    QString from, to, prefix;
    void set(const TIslemlerFilter& f) {
        // Both ends are set or both are left empty, so checking from alone in filterAcceptsRow is
        // enough.
        from = f.hasPeriod() ? f.from.toString(Qt::ISODate) : QString();
        to = f.hasPeriod() ? f.to.toString(Qt::ISODate) : QString();
        prefix = f.isimPrefix;
        // Makes the proxy test every source row again under the new values.
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const QAbstractItemModel* m = sourceModel();
        if (!from.isEmpty()) {
            const QString ts = m->index(row, TIslemCol::YUKLENME_TS, parent).data().toString();
            if (ts < from || ts >= to) return false;
        }
        return prefix.isEmpty() || m->index(row, TIslemCol::ISIM, parent)
                                       .data()
                                       .toString()
                                       .startsWith(prefix, Qt::CaseInsensitive);
    }
};

// The report's preview and the export's dialog, answered without a screen.
class KeptPreview : public PrintPreview {
  public:
    void show(QWidget*, const Document&) override { ++shown; }
    int shown = 0;
};
class FixedDialogs : public FileDialogs {
  public:
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return answer;
    }
    QString answer;
};

// The stock approach's row `row` of the proxy, as the report's feed takes it.
QVariantList stockRow(const QAbstractItemModel& m, int row) {
    QVariantList r;
    // Reads every column up to TIslemCol::Count, in order, as one row for the report feed.
    for (int c = 0; c < TIslemCol::Count; ++c) r << m.index(row, c).data();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so views can paint without a display. A platform set by
    // the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    try {
        const QString path = sitePath(tmp);
        // The last whole month and the whole span of the site.
        QDate first, last;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "span");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q("SELECT min(YUKLENME_TS), max(YUKLENME_TS) FROM ISLEMLER", db);
            q.next();
            // Only the first ten characters, the ISO date, are kept from each timestamp.
            first = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
            last = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("span");
        // The month before the one holding the newest row, so it is complete. A newest row on
        // 2025-06-17 gives 2025-05-01.
        const QDate kMonth = QDate(last.year(), last.month(), 1).addMonths(-1);
        const int n = 5;
        // Each filter is {from, to, name prefix}. "Every day" runs to the day after the last one,
        // so a period covers every row. The stock filter's index matters: the window lines below
        // reuse entries 0 (the month) and 2.
        const QList<QPair<const char*, TIslemlerFilter>> filters = {
            {"filter: one month + sums", {kMonth, kMonth.addMonths(1), ""}},
            {"filter: name \"ça\" + sums", {{}, {}, "ça"}},
            {"filter: name \"mehmet\" + sums", {{}, {}, "mehmet"}},
            {"filter: a year and \"a\" + sums", {kMonth.addYears(-1), kMonth, "a"}},
            {"filter: every day + sums", {first, last.addDays(1), ""}},
            {"no filter + sums", {}},
        };

        // ---- ours ----
        const auto before = memoryMb();
        std::printf("process before opening: VmRSS %.1f MB\n", before.first);
        int opened = 0;
        std::unique_ptr<TDbConnection> con;
        std::unique_ptr<TIslemlerList> list;
        std::unique_ptr<TIslemlerModel> model;
        QTableView table;
        table.resize(1400, 900);
        table.show();
        // The view drops the model first, then the model, list and connection go in reverse order
        // of building, since each is built on the one before. The new connection is built while
        // the old one still exists, so each gets its own name from the counter.
        auto openOurs = [&] {
            table.setModel(nullptr);
            model.reset();
            list.reset();
            con = std::make_unique<TDbConnection>(QString("bench-%1").arg(++opened), path);
            list = std::make_unique<TIslemlerList>(*con);
            list->open();
            model = std::make_unique<TIslemlerModel>(*list);
            table.setModel(model.get());
            paint(table);
        };
        // Tears everything down untimed, so each timed open starts with no connection at all.
        const Timing oursFirst = runs(
            n,
            [&] {
                table.setModel(nullptr);
                model.reset();
                list.reset();
                con.reset();
            },
            openOurs);
        if (model->rowCount() != kOperations) std::fprintf(stderr, "unexpected row count\n");

        // Each filter run starts from a cleared filter. The count kept is the last run's
        // sums.count, printed beside the filter's name.
        std::vector<Timing> oursFilter;
        std::vector<qint64> counts;
        for (const auto& [what, f] : filters) {
            TIslemSums s;
            oursFilter.push_back(runs(
                n, [&] { model->setFilter({}); },
                [&] {
                    model->setFilter(f);
                    s = model->sums();
                    paint(table);
                }));
            counts.push_back(s.count);
        }
        model->setFilter({});

        // The grouped model is shown in a tree view. Its top-level rowCount is taken as the number
        // of groups.
        QTreeView tree;
        tree.resize(1400, 900);
        tree.show();
        tree.setModel(model.get());
        int groups = 0;
        const Timing oursGroup = runs(
            n, [&] { model->setGroupColumns({}); },
            [&] {
                model->setGroupColumns({TIslemCol::ISIM});
                groups = model->rowCount();
                paint(tree);
            });
        // The tree lets go of the model before grouping is undone, so only the table repaints for
        // the flat list.
        tree.setModel(nullptr);
        model->setGroupColumns({});

        int oursLastTop = 0, oursMiddleTop = 0;
        // Reopened before each run, so the jump starts from the top of a fresh model. The top row
        // is printed so a reader can check that the view really reached the end.
        const Timing oursLast = runs(n, openOurs, [&] {
            table.scrollToBottom();
            paint(table);
            oursLastTop = topRow(table);
        });
        const Timing oursMiddle = runs(n, openOurs, [&] {
            table.scrollTo(model->index(kOperations / 2, 0), QAbstractItemView::PositionAtTop);
            paint(table);
            oursMiddleTop = topRow(table);
        });
        // Three runs, each on a fresh model. The middle jump after sorting shows the rows in their
        // new order.
        const Timing oursSort = runs(3, openOurs, [&] {
            model->sort(TIslemCol::KONTOR, Qt::DescendingOrder);
            paint(table);
            table.scrollTo(model->index(kOperations / 2, 0), QAbstractItemView::PositionAtTop);
            paint(table);
        });
        // Put back in ISLEM_ID order and painted before memory is read, so the memory figure is
        // taken on the plain list.
        model->sort(TIslemCol::ISLEM_ID);
        paint(table);
        const auto oursMemory = memoryMb();

        qint64 walked = 0;
        TIslemSums walkedSums;
        // setUp resets only the row count, so walked holds one run's rows.
        const Timing oursWalk = runs(
            n, [&] { walked = 0; },
            [&] {
                list->setFilter({kMonth, kMonth.addMonths(1), ""});
                TIslemlerWalk w;
                w.row = [&](const TIslemRecord& r) {
                    ++walked;
                    walkedSums.kontor += r[TIslemCol::KONTOR].toLongLong();
                    return true;
                };
                list->walk(w);
            });
        // Everything is released before the window part, so that part opens its own connection
        // through TDM.
        list->setFilter({});
        table.setModel(nullptr);
        model.reset();
        list.reset();
        con.reset();

        // ---- the operations window, as the clerk opens and uses it ----
        SetProgramFilePath(tmp.filePath("orvexa"));
        KeptPreview preview;
        SetPrintPreview(&preview);
        FixedDialogs dialogs;
        SetFileDialogs(&dialogs);
        // The export's period: the last days that hold at least 65,536 rows.
        QDate exportFrom;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "export");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(
                "SELECT YUKLENME_TS FROM ISLEMLER ORDER BY YUKLENME_TS DESC LIMIT 1 "
                "OFFSET 65535",
                db);
            q.next();
            exportFrom = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("export");
        // Runs to the day after the newest row, so the last day is included.
        const TIslemlerFilter exportFilter{exportFrom, last.addDays(1), ""};
        TDM dm(nullptr, path);
        std::unique_ptr<TIslemlerForm> form;
        auto show = [&](const TIslemlerFilter& f) {
            form->cxDateEdit1->setDate(f.from);
            form->cxDateEdit2->setDate(f.to);
            form->IsimBulEdit->setText(f.isimPrefix);
            form->cxButton1Click();
            form->grab();
        };
        // Each run destroys the previous form before timing the building of a new one.
        const Timing winOpen = runs(
            n, [&] { form.reset(); },
            [&] {
                form = std::make_unique<TIslemlerForm>(dm);
                form->resize(1400, 900);
                form->show();
                form->grab();
            });
        // Timed once, after the last opening. It covers the work queued behind the first paint,
        // printed as the sums of every row.
        const Timing winSums = timeIt([&] { QCoreApplication::processEvents(); });
        // Each run starts from no filter, so the time covers going from the whole list to the
        // month.
        const Timing winMonth = runs(
            n, [&] { show({}); },
            [&] {
                show({kMonth, kMonth.addMonths(1), ""});
            });
        const Timing winName = runs(
            n, [&] { show({}); },
            [&] {
                show({{}, {}, "mehmet"});
            });
        show({});
        const Timing winGroup = runs(
            n, [&] { form->setGroupColumns({}); },
            [&] {
                form->setGroupColumns({TIslemCol::ISIM});
                form->grab();
            });
        form->setGroupColumns({});
        // The jump is timed from the top each run. The reset to the top, and its paint, stay out
        // of the time.
        const Timing winLast = runs(
            n,
            [&] {
                form->cxGrid1->scrollToTop();
                form->grab();
            },
            [&] {
                form->cxGrid1->scrollToBottom();
                form->grab();
            });
        const auto winMemory = memoryMb();
        show(exportFilter);
        // Read after the export period is applied, for the printed row count.
        const qint64 exported = dm.dsIslemlerList.count();
        dialogs.answer = tmp.filePath("islemler.xls");
        const Timing winExport = runs(3, nullptr, [&] { form->cxButton6Click(); });
        // The size, in bytes, of the file the last export run wrote. It is printed in MB as bytes
        // / 1e6.
        const qint64 exportedBytes = QFileInfo(dialogs.answer).size();
        show({kMonth, kMonth.addMonths(1), ""});
        const qint64 reported = dm.dsIslemlerList.count();
        const Timing winReport = runs(3, nullptr, [&] { form->cxButton2Click(); });
        // The window is gone before the stock part starts, so its memory doesn't add to the stock
        // figures.
        form.reset();

        // ---- stock ----
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stock");
        db.setDatabaseName(path);
        db.open();
        std::unique_ptr<QSqlQueryModel> source;
        std::unique_ptr<StockFilter> proxy;
        // QSqlQueryModel fetches in batches. Fetching to the end makes the proxy see all 1,000,000
        // rows, as the stock approach needs for filtering and sums.
        auto openStock = [&] {
            table.setModel(nullptr);
            proxy.reset();
            source = std::make_unique<QSqlQueryModel>();
            source->setQuery(QSqlQuery("SELECT * FROM ISLEMLER", db));
            while (source->canFetchMore()) source->fetchMore();
            proxy = std::make_unique<StockFilter>();
            proxy->setSourceModel(source.get());
            table.setModel(proxy.get());
            paint(table);
        };
        const Timing stockFirst = runs(
            3,
            [&] {
                table.setModel(nullptr);
                proxy.reset();
                source.reset();
            },
            openStock);
        const auto stockMemory = memoryMb();
        std::vector<Timing> stockFilter;
        for (const auto& [what, f] : filters) {
            stockFilter.push_back(runs(
                3, [&] { proxy->set({}); },
                [&] {
                    proxy->set(f);
                    sumRows(*proxy);
                    paint(table);
                }));
        }
        proxy->set({});
        int stockGroups = 0;
        // Grouping the stock way: one pass over the source rows, with the sums kept in a map keyed
        // by name.
        const Timing stockGroup = runs(3, nullptr, [&] {
            QMap<QString, TIslemSums> g;
            for (int r = 0, rows = source->rowCount(); r < rows; ++r) {
                TIslemSums& s = g[source->index(r, TIslemCol::ISIM).data().toString()];
                ++s.count;
                s.kontor += source->index(r, TIslemCol::KONTOR).data().toLongLong();
                s.rkontor += source->index(r, TIslemCol::RKONTOR).data().toLongLong();
                s.tkontor += source->index(r, TIslemCol::TKONTOR).data().toLongLong();
            }
            stockGroups = int(g.size());
        });
        int stockLastTop = 0;
        const Timing stockLast = runs(
            3,
            [&] {
                table.scrollToTop();
                paint(table);
            },
            [&] {
                table.scrollToBottom();
                paint(table);
                stockLastTop = topRow(table);
            });
        // Timed once. sort(-1) then puts the proxy back in source order for the steps that follow.
        const Timing stockSort = runs(1, nullptr, [&] {
            proxy->sort(TIslemCol::KONTOR, Qt::DescendingOrder);
            paint(table);
        });
        proxy->sort(-1);
        // Writes the columns before BAKIYE, with the list's headers, for every proxy row under the
        // export period.
        const Timing stockExport = runs(1, nullptr, [&] {
            proxy->set(exportFilter);
            const QString file = tmp.filePath("stock.xls");
            QStringList header;
            for (int c = 0; c < TIslemCol::BAKIYE; ++c) header << IslemlerListColumns()[c];
            TXlsWriter xls(file, header);
            for (int r = 0, rows = proxy->rowCount(); r < rows; ++r) {
                QStringList cells;
                for (int c = 0; c < TIslemCol::BAKIYE; ++c)
                    cells << proxy->index(r, c).data().toString();
                xls.addRow(cells);
            }
            xls.finish();
        });
        const Timing stockReport = runs(1, nullptr, [&] {
            proxy->set({kMonth, kMonth.addMonths(1), ""});
            // The feed reads each row from the proxy through stockRow, so the report sees the
            // month filter just set.
            TIslemListFeed feed(proxy->rowCount(),
                                [&](qint64 row) { return stockRow(*proxy, int(row)); });
            TIslemListReport report;
            report.Prepare(feed, {}, QDateTime::currentDateTime());
        });
        qint64 stockWalked = 0;
        // Visits the month's rows and reads KONTOR through data(), to compare with the walk over
        // our list.
        const Timing stockWalk = runs(
            3, [&] { stockWalked = 0; },
            [&] {
                proxy->set({kMonth, kMonth.addMonths(1), ""});
                for (int r = 0, rows = proxy->rowCount(); r < rows; ++r) {
                    proxy->index(r, TIslemCol::KONTOR).data();
                    ++stockWalked;
                }
            });

        std::printf("\n1,000,000 operations, 100,000 subscribers; medians of %d runs (stock: 3)\n",
                    n);
        line("open: first page painted", oursFirst, stockFirst, "(goal <= 100 ms)");
        for (int i = 0; i < filters.size(); ++i) {
            // The counts shown come from our filters' last runs.
            const QString what = QString("%1 (%2 rows)").arg(filters[i].first).arg(counts[i]);
            line(qPrintable(what), oursFilter[i], stockFilter[i], "(goal <= 200 ms)");
        }
        line(
            qPrintable(QString("group by name (%1 groups; stock %2)").arg(groups).arg(stockGroups)),
            oursGroup, stockGroup, "(goal <= 1000 ms)");
        line(qPrintable(QString("jump to the last row (top %1; stock %2)")
                            .arg(oursLastTop)
                            .arg(stockLastTop)),
             oursLast, stockLast, "(goal <= 100 ms)");
        line(qPrintable(QString("jump to row 500,000 (top %1)").arg(oursMiddleTop)), oursMiddle,
             Timing{}, "");
        line("sort by KONTOR, row 500,000 painted", oursSort, stockSort, "");
        line(qPrintable(QString("walk one month (%1 rows; stock %2)").arg(walked).arg(stockWalked)),
             oursWalk, stockWalk, "(goal <= 1000 ms)");
        std::printf(
            "  %-40s ours VmRSS %6.1f MB (VmHWM %6.1f) | stock VmRSS %7.1f MB | stock/ours %5.1f  "
            "(goal <= 100 MB)\n",
            "memory with the model open", oursMemory.first, oursMemory.second, stockMemory.first,
            stockMemory.first / oursMemory.first);
        std::printf("  (the process held %.1f MB before opening anything)\n", before.first);

        std::printf("\nThe operations window on the same site (medians of %d runs)\n", n);
        // The window's steps are put beside the stock figures measured above on the bare model,
        // since there is no stock window.
        line("window: opened, first paint", winOpen, stockFirst, "(goal <= 100 ms)");
        line("window: then the sums of every row", winSums, Timing{}, "");
        line("window: Göster one month, sums, paint", winMonth, stockFilter[0], "(goal <= 200 ms)");
        line("window: Göster \"mehmet\", sums, paint", winName, stockFilter[2], "(goal <= 200 ms)");
        line("window: group by name, paint", winGroup, stockGroup, "(goal <= 1000 ms)");
        line("window: scroll to the last row", winLast, stockLast, "(goal <= 100 ms)");
        line(qPrintable(QString("window: export %1 rows (%2 MB)")
                            .arg(exported)
                            .arg(exportedBytes / 1e6, 0, 'f', 1)),
             winExport, stockExport, "(goal <= 2000 ms)");
        line(qPrintable(QString("window: report of one month (%1 rows)").arg(reported)), winReport,
             stockReport, "(goal <= 1000 ms)");
        std::printf("  %-40s ours VmRSS %6.1f MB (VmHWM %6.1f)  (goal <= 100 MB)\n",
                    "memory with the window open", winMemory.first, winMemory.second);
        // The view drops the proxy, and then the models go, before the connection is closed.
        table.setModel(nullptr);
        proxy.reset();
        source.reset();
        db.close();
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QSqlDatabase::removeDatabase("stock");
    return 0;
}
