// Subscriber registry on 100,000 subscribers, offscreen:
//  (a) opening the window: made, shown and drawn once, against the reading
//      of the rows alone and the data module's dsAboneList;
//  (b) sorting the grid by name (Turkish collation) and by balance;
//  (c) storing a new subscriber with "Tamam" (insert and the list read again);
//  (d) closing the window.
// Two registries: three-line addresses throughout, and one in ten with a
// second line (those rows get their own height).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "aboneform.h"
#include "benchtools.h"
#include "database.h"
#include "databaseabone.h"
#include "databaseschema.h"
#include "prompts.h"
#include "tdm.h"

namespace {
constexpr int kSubscribers = 100000;
constexpr int kRuns = 7;

// `multiLine`: every address has three lines; else one in ten has two.
void fill(const QString& path, bool multiLine) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        must(db.transaction(), q);
        const QString address =
            multiLine ? "'Gül Bahçesi Sitesi ' || (x % 7) || ' Blok' || char(10) || 'Atatürk "
                        "Bulvarı No: ' || x || char(10) || 'Çankaya / Ankara'"
                      : "CASE WHEN x % 10 = 0 THEN 'Gül Sok. No: ' || x || char(10) || 'Ankara' "
                        "ELSE 'Gül Sok. No: ' || x END";
        must(q.exec(QString("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE "
                            "x < %1) INSERT INTO ABONE (ISIM, ADRES, TEL1, TEL2, SAYAC_NO, "
                            "APARTMAN, KAT, DAIRE_NO, BAKIYE, CARPAN) SELECT "
                            "substr('ÇŞĞÜÖİIABCDEFZ', x % 14 + 1, 1) || 'bone ' || x, %2, "
                            "'(0312) 555 12 34', '', printf('%08d', x * 7), 'A Blok', x % 12, "
                            "x % 40, (x % 1000) / 4.0, 1 FROM c")
                        .arg(kSubscribers)
                        .arg(address)),
             q);
        must(db.commit(), q);
    }
    QSqlDatabase::removeDatabase("fill");
}

// Every message box answered at once: the bench must never wait.
class SilentPrompts : public Prompts {
  public:
    QMessageBox::StandardButton show(QWidget*, const Message& m) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return QMessageBox::Yes;
    }
};

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void bench(const QString& path, const char* title) {
    std::printf("\n%s\n", title);
    TDM dm(nullptr, path);
    std::vector<double> list, dataset, open, sortName, sortBalance, save, close;
    for (int run = 0; run < kRuns; ++run) {
        dm.adoCon.open();
        std::vector<TAboneRecord> rows;
        list.push_back(timeMs([&] { rows = TAboneler(dm.adoCon).List(); }));
        if (int(rows.size()) < kSubscribers) std::exit(1);
        rows = {};
        dataset.push_back(timeMs([&] {
            dm.dsAboneList.open();
            dm.dsAboneList.close();
        }));
        dm.adoCon.close();  // the window opens on a closed connection, as at run time

        std::unique_ptr<TAboneForm> form;
        open.push_back(timeMs([&] {
            form = std::make_unique<TAboneForm>(dm);
            form->show();
            settle();
        }));
        QHeaderView* header = form->cxGrid1->horizontalHeader();
        sortName.push_back(timeMs([&] {
            header->setSortIndicator(TAboneRecord::ISIM, Qt::AscendingOrder);
            settle();
        }));
        sortBalance.push_back(timeMs([&] {
            header->setSortIndicator(TAboneRecord::BAKIYE, Qt::DescendingOrder);
            settle();
        }));
        form->Isim->setText("Bench");
        form->SayacSeriNo->setText(QString::number(90000000 + run));
        save.push_back(timeMs([&] {
            form->cxButton1Click();
            settle();
        }));
        close.push_back(timeMs([&] {
            form->close();
            form.reset();
            settle();
        }));
        // Back to the registry's size for the next run.
        QSqlQuery q(dm.adoCon.database());
        must(q.exec("DELETE FROM ABONE WHERE ISIM = 'Bench'"), q);
        q.finish();
        dm.adoCon.close();
    }
    const auto line = [](const char* what, const std::vector<double>& v, const char* note = "") {
        std::printf("    %-46s median %7.1f ms%s\n", what, median(v), note);
    };
    line("(a) open the window (made, shown, drawn)", open, "  (goal <= 300)");
    line("    the rows alone, connection open", list);
    line("    dsAboneList open + close", dataset);
    line("(b) sort by name (Turkish collation)", sortName);
    line("    sort by balance, descending", sortBalance);
    line("(c) \"Tamam\": insert, list read again", save);
    line("(d) close the window", close);
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentPrompts prompts;
    SetPrompts(&prompts);
    QTemporaryDir dir;
    std::printf("Subscriber registry, %d subscribers, %d runs each\n", kSubscribers, kRuns);
    const QString three = dir.filePath("three-lines.mdb"), mixed = dir.filePath("mixed.mdb");
    CreateDatabase(three, "Demo", "demo");
    CreateDatabase(mixed, "Demo", "demo");
    fill(three, true);
    fill(mixed, false);
    bench(three, "Three-line addresses throughout");
    bench(mixed, "One address in ten with a second line");
    SetPrompts(nullptr);
    return 0;
}
