// The two engines side by side, in one run on one machine:
//  (a) appending an operation (AppendIslem, its own transaction) on the
//      SQLite file and on a PostgreSQL server on this machine;
//  (b) copying a site of 1,000,000 operations onto the server
//      (orvexa-db copy), and the operations list's figures on both engines:
//      first page with the footer sums, one month with sums, a name with
//      sums, grouping by subscriber name, exporting one month;
//  (c) the operations window itself on both engines, painted offscreen:
//      opened with its first page, Göster of one month and of a name with
//      their sums, grouping by name, the jump to the last row, the export of
//      the month.
//
//   bench_engines --server HOST:PORT --user USER [--site FILE]
//
// The password comes from the server's password file (PGPASSFILE). FILE is a
// site made by `orvexa-db generate` (without it, (b) and (c) are left out).
// Medians of five runs; the server's database is made and dropped by the
// benchmark (kept for the next run with ORVEXA_BENCH_KEEP=1).
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "aboneform.h"
#include "benchtools.h"
#include "databasecopy.h"
#include "databasepostgres.h"
#include "databaseschema.h"
#include "filedialogs.h"
#include "islemlerexport.h"
#include "islemlerform.h"
#include "printpreview.h"
#include "programpath.h"
#include "tdm.h"

namespace {

// Drops the named database by connecting to the server's postgres database, because PostgreSQL
// refuses to drop the database a session is connected to. WITH (FORCE) ends other sessions still
// on it. IF EXISTS lets the first run, with nothing to drop, go through. The name is pasted into
// the statement as it stands, so callers pass a plain identifier.
void dropDatabase(const TDatabaseSite& server, const QString& name) {
    TDatabaseSite admin = server;
    admin.name = QStringLiteral("postgres");
    {
        // The handle lives only in this inner block, so no QSqlDatabase copy is left when the
        // connection named "drop" is removed below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "drop");
        ConnectPostgres(db, admin);
        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        db.close();
    }
    QSqlDatabase::removeDatabase("drop");
}

// Five appends go untimed first, so opening the connection and the first statements don't weigh on
// the figure. Then 101 appends are timed one by one. With an odd count, the median is the 51st
// value once sorted.
double appendMedian(const TDatabaseSite& site) {
    TDM dm(nullptr, site);
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) dm.AppendIslem(sampleRow(i));  // warm
    for (int i = 0; i < 101; ++i) t.push_back(timeMs([&] { dm.AppendIslem(sampleRow(i)); }));
    return median(t);
}

// The five times are the medians printed in ms. The two counts come from the last of the five
// runs.
struct ListFigures {
    double first = 0, month = 0, name = 0, group = 0, exportMonth = 0;
    qint64 monthRows = 0, groups = 0;
};

// Each of the five runs builds its own TDM, so every run opens and closes its own connection. The
// steps share one list whose filter carries over: the export reads the month filter set just
// before it, and the filter is cleared before grouping.
ListFigures listFigures(const TDatabaseSite& site, const QString& folder) {
    ListFigures f;
    std::vector<double> first, month, name, group, exp;
    for (int run = 0; run < 5; ++run) {
        TDM dm(nullptr, site);
        TIslemlerList& l = dm.dsIslemlerList;
        first.push_back(timeMs([&] {
            l.open();
            l.rows(0, 50);
            l.sums();
        }));
        TIslemlerFilter m;
        m.from = QDate(2025, 3, 1);
        m.to = QDate(2025, 4, 1);
        month.push_back(timeMs([&] {
            l.setFilter(m);
            l.rows(0, 50);
            l.sums();
        }));
        // Read after the month filter, and overwritten in each run, so the figure kept is the last
        // run's.
        f.monthRows = l.count();
        // Each run writes over the same month.xls in the folder. Only the five columns given, with
        // their five headers, go into the file.
        exp.push_back(timeMs([&] {
            ExportIslemler(l, folder + QStringLiteral("/month.xls"),
                           {TIslemCol::ISLEM_ID, TIslemCol::ISIM, TIslemCol::KONTOR,
                            TIslemCol::TKONTOR, TIslemCol::YUKLENME_TS},
                           {"No", "Ad", "Kontör", "TL", "Tarih"});
        }));
        TIslemlerFilter n;
        n.isimPrefix = QStringLiteral("mehmet");
        name.push_back(timeMs([&] {
            l.setFilter(n);
            l.rows(0, 50);
            l.sums();
        }));
        // With the filter cleared, the grouping covers every row and not only the name prefix's
        // rows.
        l.setFilter({});
        group.push_back(timeMs([&] {
            l.setGroupColumns({TIslemCol::ISIM});
            // groups() is asked for inside the timed step, so the time includes working out every
            // group.
            f.groups = l.groups().size();
        }));
        l.close();
    }
    // Filled in the order the members are declared: first, month, name, group, exportMonth, then
    // the two counts.
    return {median(first), median(month), median(name), median(group),
            median(exp),   f.monthRows,   f.groups};
}

// The export's dialog answered without a screen.
class FixedDialogs : public FileDialogs {
  public:
    // Gives back the stored answer whatever the title, folder or filter passed in, so the export
    // writes there at once.
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return answer;
    }
    QString answer;
};

// The report's preview, counted instead of shown.
class KeptPreview : public PrintPreview {
  public:
    // Only counts the calls, so the report button returns without a window waiting for input.
    void show(QWidget*, const Document&) override { ++shown; }
    int shown = 0;
};

// VmRSS (or VmHWM, the peak) of this process, in MB.
double residentMb(const char* which = "VmRSS:") {
    // Lines look like "VmRSS:   204800 kB". simplified() squeezes the spaces, field 1 is the kB
    // number, and dividing by 1024 gives MB, here 200. The result is 0 when the file can't be read
    // or has no such line.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(which)) return line.simplified().split(' ').value(1).toDouble() / 1024;
    return 0;
}

// Times are in ms and memory in MB. exportedRows is the row count of the period that holds at
// least 65,536 operations.
struct WindowFigures {
    double open = 0, month = 0, name = 0, group = 0, last = 0, exportMonth = 0, export65536 = 0,
           report = 0, abone = 0, residentMb = 0, peakMb = 0;
    qint64 exportedRows = 0;
};

// The operations window as the clerk uses it, each step until painted.
WindowFigures windowFigures(const TDatabaseSite& site, const QString& folder) {
    // The fakes are installed before any form exists, so the export and report buttons never open
    // a dialog or a preview offscreen.
    FixedDialogs dialogs;
    SetFileDialogs(&dialogs);
    dialogs.answer = folder + QStringLiteral("/window.xls");
    KeptPreview preview;
    SetPrintPreview(&preview);
    std::vector<double> open, month, name, group, last, exp, exp65536, report, abone;
    WindowFigures f;
    TDM dm(nullptr, site);
    // The last days that hold at least 65,536 operations.
    QDate exportFrom;
    {
        // DESC with OFFSET 65535 gives the 65,536th newest timestamp. Its first ten characters,
        // the ISO date, become the start day. Since that whole day and every later one are taken,
        // the period holds at least 65,536 rows.
        QSqlQuery q(dm.adoCon.database());
        q.exec(
            QStringLiteral("SELECT YUKLENME_TS FROM ISLEMLER ORDER BY YUKLENME_TS DESC LIMIT 1 "
                           "OFFSET 65535"));
        q.next();
        exportFrom = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
    }
    // One TDM, and so one connection, serves all five runs. Each run builds a new form on it.
    for (int run = 0; run < 5; ++run) {
        std::unique_ptr<TIslemlerForm> form;
        // grab() paints the form into a pixmap, so the time covers the first paint and not just
        // building the widgets.
        open.push_back(timeMs([&] {
            form = std::make_unique<TIslemlerForm>(dm);
            form->resize(1400, 900);
            form->show();
            form->grab();
        }));
        QCoreApplication::processEvents();  // the sums that follow the first paint
        // Taken once the first sums have been processed, with the form open. The highest value
        // over the five runs is kept.
        f.residentMb = std::max(f.residentMb, residentMb());
        // Fills the two date edits and the name edit, then runs the Göster button's handler and
        // paints, as a clerk's click would.
        auto show = [&](QDate from, QDate to, const QString& prefix) {
            form->cxDateEdit1->setDate(from);
            form->cxDateEdit2->setDate(to);
            form->IsimBulEdit->setText(prefix);
            form->cxButton1Click();
            form->grab();
        };
        // Untimed, so that the export timed next acts on the period found above. Its row count is
        // read from the shared list.
        show(exportFrom, QDate(2100, 1, 1), {});
        f.exportedRows = dm.dsIslemlerList.count();
        // Export runs on whatever filter is current, so the order of these steps decides what each
        // one exports or reports.
        exp65536.push_back(timeMs([&] { form->cxButton6Click(); }));
        month.push_back(timeMs([&] { show(QDate(2025, 3, 1), QDate(2025, 4, 1), {}); }));
        exp.push_back(timeMs([&] { form->cxButton6Click(); }));
        // The report is built from the month filter set just before. The fake preview only counts
        // it.
        report.push_back(timeMs([&] { form->cxButton2Click(); }));
        name.push_back(timeMs([&] { show({}, {}, QStringLiteral("mehmet")); }));
        // Clears both period and name, so the grouping covers every operation.
        show({}, {}, {});
        group.push_back(timeMs([&] {
            form->setGroupColumns({TIslemCol::ISIM});
            form->grab();
        }));
        // Grouping is undone and painted untimed, so the jump below is timed on the flat list.
        form->setGroupColumns({});
        form->grab();
        last.push_back(timeMs([&] {
            form->cxGrid1->scrollToBottom();
            form->grab();
        }));
    }
    // The subscriber window, opened on a closed connection as at run time.
    for (int run = 0; run < 5; ++run) {
        dm.adoCon.close();
        std::unique_ptr<TAboneForm> form;
        abone.push_back(timeMs([&] {
            form = std::make_unique<TAboneForm>(dm);
            form->show();
            QCoreApplication::processEvents();
            form->grab();
        }));
    }
    // The fakes are locals of this function, so the global hooks are cleared before those objects
    // are destroyed.
    SetFileDialogs(nullptr);
    SetPrintPreview(nullptr);
    f.open = median(open);
    f.month = median(month);
    f.name = median(name);
    f.group = median(group);
    f.last = median(last);
    f.exportMonth = median(exp);
    f.export65536 = median(exp65536);
    f.report = median(report);
    f.abone = median(abone);
    // VmHWM is the process's peak so far, so it includes the exports and the report.
    f.peakMb = residentMb("VmHWM:");
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so windows can be built and painted without a display. A
    // platform set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString serverArg, user, siteFile, database;
    bool window = false;
    const QStringList args = app.arguments();
    // --window takes no value. Every other argument is read as an option followed by its value. An
    // argument in last place, other than --window, ends the loop, because it has no value after
    // it. An unknown option is stepped over one word at a time.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--window")
            window = true;
        else if (i + 1 == args.size())
            break;
        else if (args[i] == "--server")
            serverArg = args[++i];
        else if (args[i] == "--user")
            user = args[++i];
        else if (args[i] == "--site")
            siteFile = args[++i];
        else if (args[i] == "--database")
            database = args[++i];
    }
    // Child mode: started by windowOf below. Without --server it opens the SQLite file given by
    // --site. "host:5432" splits into host and port 5432. A missing port reads as 0.
    if (window) {  // one engine's window figures, for the run that started this one
        QTemporaryDir dir;
        SetProgramFilePath(dir.filePath(QStringLiteral("orvexa")));
        try {
            const WindowFigures w = windowFigures(
                serverArg.isEmpty()
                    ? TDatabaseSite::File(siteFile)
                    : TDatabaseSite::Server(serverArg.section(':', 0, 0),
                                            serverArg.section(':', 1).toInt(), database, user),
                dir.path());
            // The parent reads exactly 12 fields after "window ": 11 decimals, then the row count.
            // The order here must match its pointer table.
            std::printf("window %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %lld\n",
                        w.open, w.month, w.name, w.group, w.last, w.exportMonth, w.export65536,
                        w.report, w.abone, w.residentMb, w.peakMb, qlonglong(w.exportedRows));
        } catch (const DatabaseError& e) {
            std::fprintf(stderr, "bench_engines: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    // A server is needed for part (a), so without one only the usage is printed, with exit code 2.
    if (serverArg.isEmpty()) {
        std::fprintf(stderr, "bench_engines --server HOST:PORT --user USER [--site FILE]\n");
        return 2;
    }
    QTemporaryDir dir;
    const TDatabaseSite server =
        TDatabaseSite::Server(serverArg.section(':', 0, 0), serverArg.section(':', 1).toInt(),
                              QStringLiteral("orvexa_bench_append"), user);
    try {
        // Dropped before creating, so every run starts from a freshly made server database, even
        // after an interrupted run.
        dropDatabase(server, server.name);
        CreateDatabase(server, "Yönetici", "1234");
        const TDatabaseSite file = TDatabaseSite::File(dir.filePath("append.mdb"));
        CreateDatabase(file, "Yönetici", "1234");
        // The ratio is server over file: 0.40 ms on SQLite and 2.00 ms on PostgreSQL print as
        // 5.00x.
        const double onFile = appendMedian(file), onServer = appendMedian(server);
        std::printf(
            "(a) append one operation, median of 101: SQLite %.2f ms, PostgreSQL %.2f ms "
            "(%.2fx)\n",
            onFile, onServer, onServer / onFile);
        dropDatabase(server, server.name);

        // Without a site file the run ends after part (a).
        if (siteFile.isEmpty()) return 0;
        TDatabaseSite big = server;
        big.name = QStringLiteral("orvexa_bench_site");
        // Keeping is on only when the variable is exactly "1".
        const bool keep = qEnvironmentVariable("ORVEXA_BENCH_KEEP") == QLatin1String("1");
        bool kept = false;
        if (keep) {
            // A site database kept by an earlier run is detected by opening a connection to it. A
            // DatabaseError means it isn't there, so it is copied afresh. The probe connection
            // closes at the end of this block.
            try {
                TDbConnection probe(QStringLiteral("kept"), big);
                probe.open();
                kept = true;
            } catch (const DatabaseError&) {
            }
        }
        if (kept) {
            std::printf("(b) the site copied by an earlier run is used\n");
        } else {
            dropDatabase(big, big.name);
            TSiteCopyReport copied;
            // The copy report holds the counts printed here and two sets of sums, one read from
            // the file and one from the server. "yes" is printed only when the two compare equal.
            const double copyMs = timeMs([&] { copied = CopySiteToServer(siteFile, big); });
            std::printf(
                "(b) copy of %lld operations and %lld subscribers onto the server: %.1f s; "
                "sums equal: %s\n",
                qlonglong(copied.islemler), qlonglong(copied.aboneler), copyMs / 1000,
                copied.file == copied.server ? "yes" : "NO");
        }
        {
            // VACUUM ANALYZE runs whether the site was just copied or kept, so the server's query
            // planner has current statistics before the list figures are taken.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "analyze");
            ConnectPostgres(db, big);
            QSqlQuery(db).exec(QStringLiteral("VACUUM ANALYZE"));
            db.close();
        }
        QSqlDatabase::removeDatabase("analyze");
        // SQLite is measured first, then PostgreSQL. Both write their exports into the same
        // temporary folder.
        const ListFigures a = listFigures(TDatabaseSite::File(siteFile), dir.path());
        const ListFigures b = listFigures(big, dir.path());
        std::printf("    operations list (model, median of 5)      SQLite    PostgreSQL\n");
        std::printf("    open, first 50 rows and the sums      %9.1f ms %9.1f ms\n", a.first,
                    b.first);
        std::printf("    one month (%lld rows) with sums     %9.1f ms %9.1f ms\n",
                    qlonglong(a.monthRows), a.month, b.month);
        std::printf("    name \"mehmet\" with sums               %9.1f ms %9.1f ms\n", a.name,
                    b.name);
        std::printf("    group by name (%lld groups)           %9.1f ms %9.1f ms\n",
                    qlonglong(a.groups), a.group, b.group);
        std::printf("    export of the month (.xls)            %9.1f ms %9.1f ms\n", a.exportMonth,
                    b.exportMonth);
        // Each engine's window in a process of its own, so that the memory
        // figures are its own.
        auto windowOf = [&](const QStringList& where) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), QStringList{"--window"} + where);
            child.waitForFinished(-1);
            WindowFigures w;
            for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
                if (line.startsWith("window ")) {
                    // mid(7) drops the seven characters of "window ".
                    const QList<QByteArray> v = line.mid(7).split(' ');
                    if (v.size() != 12) break;
                    double* d[] = {&w.open,  &w.month,       &w.name,        &w.group,
                                   &w.last,  &w.exportMonth, &w.export65536, &w.report,
                                   &w.abone, &w.residentMb,  &w.peakMb};
                    for (int i = 0; i < 11; ++i) *d[i] = v[i].toDouble();
                    w.exportedRows = v[11].toLongLong();
                }
            return w;
        };
        // Without --server the child opens the SQLite file.
        const WindowFigures wa = windowOf({"--site", siteFile});
        // --database points the child at the copied site instead of the name given to
        // TDatabaseSite::Server in the parent.
        const WindowFigures wb =
            windowOf({"--server", serverArg, "--user", user, "--database", big.name});
        // The label uses the file child's count. Both children find their period with the same
        // query.
        const QString exported = QString("export of %1 rows (.xls)").arg(wa.exportedRows);
        const struct {
            QString what;
            double file, server;
            const char* unit;
            const char* goal;
        } lines[] = {
            {"opened, first page", wa.open, wb.open, "ms", "<= 100 ms"},
            {"Göster one month, sums", wa.month, wb.month, "ms", "<= 200 ms"},
            {"Göster name \"mehmet\", sums", wa.name, wb.name, "ms", "<= 200 ms"},
            {"group by name", wa.group, wb.group, "ms", "<= 1 s"},
            {"jump to the last row", wa.last, wb.last, "ms", "<= 100 ms"},
            {"export of the month (.xls)", wa.exportMonth, wb.exportMonth, "ms", ""},
            {exported, wa.export65536, wb.export65536, "ms", "<= 2 s"},
            {"report of the month prepared", wa.report, wb.report, "ms", "<= 1 s"},
            {"subscriber window, 100,000 subscribers", wa.abone, wb.abone, "ms", "<= 300 ms"},
            {"VmRSS with the window open", wa.residentMb, wb.residentMb, "MB", "<= 100 MB"},
            {"VmHWM at the end (exports included)", wa.peakMb, wb.peakMb, "MB", ""},
        };
        // The goal column is printed text only; no figure is checked against it.
        std::printf("(c) windows, painted (median of 5)            SQLite    PostgreSQL  goal\n");
        for (const auto& l : lines)
            std::printf("    %s %9.1f %s %9.1f %s  %s\n", qPrintable(l.what.leftJustified(38)),
                        l.file, l.unit, l.server, l.unit, l.goal);
        // The copied site is dropped only when it isn't to be kept for the next run.
        if (!keep) dropDatabase(big, big.name);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "bench_engines: %s\n", e.what());
        return 1;
    }
    return 0;
}
