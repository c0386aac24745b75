// The two engines side by side, in one run on one machine:
//  (a) appending an operation (AppendIslem, its own transaction) on the
//      SQLite file and on a PostgreSQL server on this machine;
//  (b) copying a site of 1,000,000 operations onto the server
//      (orvexa-db copy), and the operations list's figures on both engines:
//      first page with the footer sums, one month with sums, a name with
//      sums, grouping by subscriber name, exporting one month.
//
//   bench_engines --server HOST:PORT --user USER [--site FILE]
//
// The password comes from the server's password file (PGPASSFILE). FILE is a
// site made by `orvexa-db generate` (without it, (b) is left out). Medians of
// five runs; the server's database is made and dropped by the benchmark.
#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "benchtools.h"
#include "databasecopy.h"
#include "databasepostgres.h"
#include "databaseschema.h"
#include "islemlerexport.h"
#include "tdm.h"

namespace {

void dropDatabase(const TDatabaseSite& server, const QString& name) {
    TDatabaseSite admin = server;
    admin.name = QStringLiteral("postgres");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "drop");
        ConnectPostgres(db, admin);
        QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        db.close();
    }
    QSqlDatabase::removeDatabase("drop");
}

double appendMedian(const TDatabaseSite& site) {
    TDM dm(nullptr, site);
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) dm.AppendIslem(sampleRow(i));  // warm
    for (int i = 0; i < 101; ++i) t.push_back(timeMs([&] { dm.AppendIslem(sampleRow(i)); }));
    return median(t);
}

struct ListFigures {
    double first = 0, month = 0, name = 0, group = 0, exportMonth = 0;
    qint64 monthRows = 0, groups = 0;
};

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
        f.monthRows = l.count();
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
        l.setFilter({});
        group.push_back(timeMs([&] {
            l.setGroupColumns({TIslemCol::ISIM});
            f.groups = l.groups().size();
        }));
        l.close();
    }
    return {median(first), median(month), median(name), median(group),
            median(exp),   f.monthRows,   f.groups};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString serverArg, user, siteFile;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--server")
            serverArg = args[++i];
        else if (args[i] == "--user")
            user = args[++i];
        else if (args[i] == "--site")
            siteFile = args[++i];
    }
    if (serverArg.isEmpty()) {
        std::fprintf(stderr, "bench_engines --server HOST:PORT --user USER [--site FILE]\n");
        return 2;
    }
    QTemporaryDir dir;
    const TDatabaseSite server =
        TDatabaseSite::Server(serverArg.section(':', 0, 0), serverArg.section(':', 1).toInt(),
                              QStringLiteral("orvexa_bench_append"), user);
    try {
        dropDatabase(server, server.name);
        CreateDatabase(server, "Yönetici", "1234");
        const TDatabaseSite file = TDatabaseSite::File(dir.filePath("append.mdb"));
        CreateDatabase(file, "Yönetici", "1234");
        const double onFile = appendMedian(file), onServer = appendMedian(server);
        std::printf(
            "(a) append one operation, median of 101: SQLite %.2f ms, PostgreSQL %.2f ms "
            "(%.2fx)\n",
            onFile, onServer, onServer / onFile);
        dropDatabase(server, server.name);

        if (siteFile.isEmpty()) return 0;
        TDatabaseSite big = server;
        big.name = QStringLiteral("orvexa_bench_site");
        dropDatabase(big, big.name);
        TSiteCopyReport copied;
        const double copyMs = timeMs([&] { copied = CopySiteToServer(siteFile, big); });
        std::printf(
            "(b) copy of %lld operations and %lld subscribers onto the server: %.1f s; "
            "sums equal: %s\n",
            qlonglong(copied.islemler), qlonglong(copied.aboneler), copyMs / 1000,
            copied.file == copied.server ? "yes" : "NO");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "analyze");
            ConnectPostgres(db, big);
            QSqlQuery(db).exec(QStringLiteral("VACUUM ANALYZE"));
            db.close();
        }
        QSqlDatabase::removeDatabase("analyze");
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
        dropDatabase(big, big.name);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "bench_engines: %s\n", e.what());
        return 1;
    }
    return 0;
}
