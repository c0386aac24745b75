// The operations window on a real database file, driven through its widgets:
// filters, period commands, sums, sorting, grouping, copying, the report in
// its preview, the export to Excel and a receipt's copy.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QSqlError>
#include <QToolButton>
#include <QtTest>
#include <csignal>

#include "capturingprinter.h"
#include "database.h"
#include "databaseschema.h"
#include "filedialogs.h"
#include "guards.h"
#include "islemlerexport.h"
#include "islemlerform.h"
#include "localclock.h"
#include "pdfwords.h"
#include "printpreview.h"
#include "programpath.h"
#include "receiptprinter.h"
#include "scriptedprompts.h"
#include "tdm.h"
#include "testsite.h"

namespace {

// Turkish literals in this file are written as UTF-8 and go through this helper.
QString tr8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The main window's language for the windows made while it lives.
struct MainLanguage {
    explicit MainLanguage(int language) { table.SetActiveLanguage(language); }
    QWidget window;
    TTextTable table{&window, "TMainForm", nullptr};
    TextTableMaster master{table};
};

// Answers the save dialog with a fixed name and keeps what it was asked.
class AnsweringDialogs : public FileDialogs {
  public:
    // Each request is recorded as title, path and filter. init clears answer, so an unanswered
    // request returns an empty name, which the form treats as a cancelled dialog (see
    // exportFailures).
    QString saveFileName(QWidget*, const QString& title, const QString& path,
                         const QString& filter) override {
        asked << QStringList{title, path, filter};
        return answer;
    }
    QString answer;
    QList<QStringList> asked;
};

// Keeps the document instead of showing it.
class CapturingPreview : public PrintPreview {
  public:
    // The document is kept so report() can paint it to a PDF printer and save it.
    void show(QWidget*, const Document& document) override {
        ++shown;
        doc = document;
    }
    int shown = 0;
    Document doc;
};

// Reads an .xls back, one list of cells per line, the sheets one after the
// other: with xls2csv (catdoc; it reads only the first 65,536 shared strings)
// or ssconvert (gnumeric), which writes each sheet to a file of its own.
QList<QStringList> readXls(const QString& path, const QString& reader, int* sheets = nullptr) {
    // xls2csv writes every sheet to standard output, separated by form feeds. ssconvert with -S
    // writes one file per sheet, sheet0.txt, sheet1.txt and so on, and the loop stops at the first
    // missing number. The long timeouts allow for the sheets of about 65,000 rows in exportSheets.
    QStringList texts;
    if (reader == "xls2csv") {
        QProcess p;
        p.start("xls2csv", {"-q0", "-c\t", "-dutf-8", path});
        p.waitForFinished(120000);
        texts = QString::fromUtf8(p.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    } else {
        QTemporaryDir out;
        QProcess p;
        p.start("ssconvert", {"-S", "-T", "Gnumeric_stf:stf_assistant", "-O",
                              "separator=\"\t\" quoting-mode=never eol=unix", path,
                              out.filePath("sheet%n.txt")});
        p.waitForFinished(300000);
        for (int n = 0; QFile::exists(out.filePath(QString("sheet%1.txt").arg(n))); ++n) {
            QFile f(out.filePath(QString("sheet%1.txt").arg(n)));
            f.open(QIODevice::ReadOnly);
            texts << QString::fromUtf8(f.readAll());
        }
    }
    // The sheet count is the number of texts read. Because of SkipEmptyParts, an empty xls2csv
    // sheet is not counted.
    if (sheets) *sheets = int(texts.size());
    QList<QStringList> rows;
    for (const QString& sheet : texts)
        for (const QString& line : sheet.split('\n', Qt::SkipEmptyParts)) {
            QStringList cells = line.split('\t');
            // Empty cells at a line's end may be left out.
            while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
            rows << cells;
        }
    return rows;
}

// Cells as read back: without the empty ones at the end.
QStringList trimmed(QStringList cells) {
    while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
    return cells;
}

// pdftotext writes the text to standard output when "-" is given as the output file.
QString PdfText(const QString& pdf) {
    return runProgram("pdftotext", {pdf, "-"});
}

}  // namespace

class IslemlerFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    Installed<ScriptedPrompts> shown{SetPrompts};
    Installed<AnsweringDialogs> dialogs{SetFileDialogs};
    Installed<CapturingPreview> preview{SetPrintPreview};
    // When the test object is destroyed, the clock is reset to the default.
    ScopeExit clock{[] { SetLocalClock({}); }};
    TestSite site{dir.filePath("orvexa.mdb")};

    TDatabaseSite dbSite() const { return site.site(); }

    // Rows put straight into ISLEMLER, as another program would.
    // A time as another program writes it into the file; the server holds
    // only the program's own form.
    QString stamp(const QString& time) const {
        // Only on a server is a time rewritten, for example "2026-03-10 12:30:00" becomes
        // "2026-03-10T12:30:00.000". A file keeps the text as given.
        if (!site.onServer()) return time;
        return QDateTime::fromString(time, "yyyy-MM-dd HH:mm:ss")
            .toString("yyyy-MM-ddTHH:mm:ss.zzz");
    }
    // Values are bound by position in the column order of the INSERT, ISIM through KWH, while T0
    // and OPERATOR are fixed. Index 1 is YUKLENME_TS and goes through stamp. All rows go into one
    // transaction, committed at the end.
    void insertRows(const TDatabaseSite& at, const QList<QVariantList>& rows) {
        TDbConnection con("raw", at);
        QSqlDatabase db = con.database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            "INSERT INTO ISLEMLER (ISIM, YUKLENME_TS, KONTOR, RKONTOR, TKONTOR, "
            "PESIN_ODEME, SAYAC_NO, ADRES, KWH, T0, OPERATOR) VALUES (?, ?, ?, ?, ?, ?, "
            "?, ?, ?, 2.61, 'Op')");
        for (const QVariantList& r : rows) {
            for (int i = 0; i < r.size(); ++i)
                q.bindValue(i, i == 1 ? QVariant(stamp(r[i].toString())) : r[i]);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY(db.commit());
    }
    // Returns the first column of every result row, or an empty list when the query fails.
    QList<QVariant> column(const QString& sql, const QVariantList& binds = {}) {
        TDbConnection con("check", dbSite());
        QList<QVariant> values;
        QSqlQuery q(con.database());
        q.prepare(sql);
        for (const QVariant& b : binds) q.addBindValue(b);
        if (q.exec())
            while (q.next()) values << q.value(0);
        return values;
    }

    // The raw ISLEM_ID is read through RawRole, not the displayed text.
    static QList<int> shownIds(TIslemlerForm& f) {
        QList<int> ids;
        const QAbstractItemModel& m = f.IslemlerModel;
        for (int row = 0; row < m.rowCount(); ++row)
            ids << m.index(row, TIslemCol::ISLEM_ID).data(TIslemlerModel::RawRole).toInt();
        return ids;
    }
    static QString cell(TIslemlerForm& f, int row, int column) {
        return f.IslemlerModel.index(row, column).data().toString();
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        SetProgramFilePath(dir.filePath("orvexa"));
        ORVEXA_SET_UP_TEST_SITE(site);
        // The rows below go into the template site and get ISLEM_ID 1 to 8 in the order they are
        // listed.
        site.createTemplate("Op", "1");
        // ISLEM_ID 1..8. The period boundaries of 10 March 2026, names in
        // both cases and with Turkish letters, a refund, payments of both
        // kinds and a two-line address.
        insertRows(
            site.templateSite(),
            {
                {tr8("Ayşe Yılmaz"), "2026-03-09 23:59:59", 100, 0, 100, 1, "10482731",
                 tr8("A Blok\nAnkara"), 38.5},
                {tr8("ali şahin"), "2026-03-10 00:00:00", 150, 0, 300, 0, "10483016", "B Blok",
                 57.7},
                {tr8("İbrahim Koç"), "2026-03-10 12:30:00", 200, 0, 200, 1, "10484119",
                 tr8("Çarşı"), 76.6},
                {tr8("Işık Ünal"), "2026-03-10 23:59:59", 0, 40, -80, 0, "10484126", "C Blok",
                 -15.3},
                {tr8("Ali Veli"), "2026-03-11 00:00:00", 50, 0, 50, 1, "10480001", "D", 19.2},
                {tr8("Mehmet Ali"), "2026-03-31 09:00:00", 300, 0, 300, 1, "10480002", "E", 115.0},
                {tr8("ıspanak Işıl"), "2026-04-01 08:00:00", 70, 0, 70, 0, "10480003", "F", 26.8},
                {QVariant(), "2026-04-02 08:00:00", 10, 0, 10, QVariant(), "10480004", "G", 3.8},
            });
    }
    void cleanupTestCase() { SetProgramFilePath(QString()); }
    void init() {
        QString why;
        // Each test starts only after renew succeeds; otherwise its reason is printed.
        QVERIFY2(site.renew(&why), qPrintable(why));
        shown->shown.clear();
        dialogs->asked.clear();
        dialogs->answer.clear();
        preview->shown = 0;
        // The clock is fixed at 15:45 on 10 March 2026. opens() expects this to set the date
        // fields to 10 and 11 March.
        SetLocalClock([] { return QDateTime(QDate(2026, 3, 10), QTime(15, 45)); });
    }

    // Opening: captions, labels and commands in the main window's language,
    // the hidden columns, today and tomorrow in the dates, every row shown
    // with its sums below.
    void opens_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("texts");  // title, name label, a caption, a command
        QTest::newRow("Turkish") << 2
                                 << QStringList{tr8("İşlemler"), tr8("Abone İsmi:"),
                                                tr8("İade Kontör"), tr8("Göster")};
        QTest::newRow("English") << 1
                                 << QStringList{"Operations", "Customer Name:", "Retun Contour",
                                                "Show"};
    }
    void opens() {
        QFETCH(int, language);
        QFETCH(QStringList, texts);
        MainLanguage lang(language);
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        QCOMPARE(f.windowTitle(), texts[0]);
        QCOMPARE(f.cxLabel3->text(), texts[1]);
        QCOMPARE(f.IslemlerModel.headerData(TIslemCol::RKONTOR, Qt::Horizontal).toString(),
                 texts[2]);
        QCOMPARE(f.cxButton1->text(), texts[3]);
        // cxButton1 is the default button, so Enter in the window runs "Göster".
        QVERIFY(f.cxButton1->isDefault());
        QCOMPARE(f.cxDateEdit1->date(), QDate(2026, 3, 10));
        QCOMPARE(f.cxDateEdit2->date(), QDate(2026, 3, 11));
        QCOMPARE(shownIds(f), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        QHeaderView* h = f.cxGrid1->horizontalHeader();
        QVERIFY(h->isSectionHidden(TIslemCol::BAKIYE));
        QVERIFY(h->isSectionHidden(TIslemCol::CARPAN));
        // The test expects 29 visible columns in all.
        QCOMPARE(f.shownColumns().size(), 29);
        // The footer is checked with QTRY_COMPARE, which waits until it is filled. KONTOR:
        // 100+150+200+0+50+300+70+10 = 880. RKONTOR: only row 4 has 40. TKONTOR:
        // 100+300+200-80+50+300+70+10 = 950, shown with " TL".
        QTRY_COMPARE(f.Footer->text(TIslemCol::KONTOR), QString("880"));
        QCOMPARE(f.Footer->text(TIslemCol::RKONTOR), QString("40"));
        QCOMPARE(f.Footer->text(TIslemCol::TKONTOR), QString("950 TL"));
        // The grid's texts.
        QCOMPARE(cell(f, 0, TIslemCol::ADRES), QString("A Blok"));
        // The grid shows only the first line of a two-line address; the whole address is in the
        // tooltip.
        QCOMPARE(f.IslemlerModel.index(0, TIslemCol::ADRES).data(Qt::ToolTipRole).toString(),
                 tr8("A Blok\nAnkara"));
        QCOMPARE(cell(f, 0, TIslemCol::PESIN_ODEME), tr8("Peşin"));
        QCOMPARE(cell(f, 1, TIslemCol::PESIN_ODEME), tr8("Kredi Kartı"));
        // Row 8 has a null PESIN_ODEME and is shown like 0, as card payment.
        QCOMPARE(cell(f, 7, TIslemCol::PESIN_ODEME), tr8("Kredi Kartı"));
        // 38.5 is shown with three digits before the point, as "038.5 kWh".
        QCOMPARE(cell(f, 0, TIslemCol::KWH), QString("038.5 kWh"));
        QCOMPARE(cell(f, 0, TIslemCol::YUKLENME_TS), QString("09.03.2026 23:59:59"));
        QVERIFY(shown->shown.isEmpty());
    }

    // "Göster" with what the fields hold: the rows, in number order, and the
    // sums under them, checked against a plain query.
    void show_data() {
        QTest::addColumn<QString>("from");  // as typed; empty: the field cleared
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("ids");
        // The start is inclusive and the end is exclusive. ID 1 (23:59:59 on the 9th) and ID 5
        // (00:00:00 on the 11th) fall outside, and ID 2 at 00:00:00 on the 10th falls inside.
        QTest::newRow("one day: 23:59 of the day before and 00:00 of the end left out")
            << "10.03.2026"
            << "11.03.2026"
            << "" << QList<int>{2, 3, 4};
        QTest::newRow("two days") << "09.03.2026"
                                  << "11.03.2026"
                                  << "" << QList<int>{1, 2, 3, 4};
        // With an exclusive end, a start equal to the end leaves an empty period.
        QTest::newRow("same day: nothing") << "10.03.2026"
                                           << "10.03.2026"
                                           << "" << QList<int>{};
        QTest::newRow("no start: the period is ignored")
            << ""
            << "11.03.2026"
            << "" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
        // With the end cleared there is no upper bound. "ali" matches IDs 2 and 5, but not "Mehmet
        // Ali", because only the start of the name is compared.
        QTest::newRow("no end, a name") << "10.03.2026"
                                        << ""
                                        << "ali" << QList<int>{2, 5};
        QTest::newRow("name in capitals") << ""
                                          << ""
                                          << "ALİ" << QList<int>{2, 5};
        QTest::newRow("name further in is no match") << ""
                                                     << ""
                                                     << "Veli" << QList<int>{};
        QTest::newRow("the Turkish i's are one letter") << ""
                                                        << "" << tr8("ı") << QList<int>{3, 4, 7};
        QTest::newRow("dotted capital") << ""
                                        << "" << tr8("İB") << QList<int>{3};
        // Within 10 March to 1 April, "a" matches IDs 2 and 5. Ayşe (ID 1, on the 9th) is before
        // the start, and ID 7 (1 April, 08:00) is past the exclusive end.
        QTest::newRow("period and name") << "10.03.2026"
                                         << "01.04.2026"
                                         << "a" << QList<int>{2, 5};
        QTest::newRow("no match") << "01.01.2009"
                                  << "01.01.2099"
                                  << "Zeynep" << QList<int>{};
    }
    void show() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(QList<int>, ids);
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Each field is emptied by select-all and Delete before the text is typed; an empty text
        // leaves the field cleared.
        for (auto [field, text] : {std::pair{f.cxDateEdit1, from}, std::pair{f.cxDateEdit2, to}}) {
            field->edit()->selectAll();
            QTest::keyClick(field->edit(), Qt::Key_Delete);
            QTest::keyClicks(field->edit(), text);
        }
        f.IsimBulEdit->setText(name);
        QTest::keyClick(f.IsimBulEdit, Qt::Key_Return);  // Enter shows

        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        QCOMPARE(shownIds(f), ids);
        // The expected sums come from the database, one query per shown ID, and are compared with
        // the footer texts.
        qint64 kontor = 0, rkontor = 0, tkontor = 0;
        for (int id : ids) {
            kontor += column("SELECT KONTOR FROM ISLEMLER WHERE ISLEM_ID = ?", {id})[0].toInt();
            rkontor += column("SELECT RKONTOR FROM ISLEMLER WHERE ISLEM_ID = ?", {id})[0].toInt();
            tkontor += column("SELECT TKONTOR FROM ISLEMLER WHERE ISLEM_ID = ?", {id})[0].toInt();
        }
        QCOMPARE(f.Footer->text(TIslemCol::KONTOR), QString::number(kontor));
        QCOMPARE(f.Footer->text(TIslemCol::RKONTOR), QString::number(rkontor));
        QCOMPARE(f.Footer->text(TIslemCol::TKONTOR), QString::number(tkontor) + " TL");
        // Ready for the next name.
        QCOMPARE(QApplication::focusWidget(), f.IsimBulEdit);
        QCOMPARE(f.IsimBulEdit->selectedText(), name);
    }

    // Dates that cannot be used are said, and the grid stays as it was.
    void refusedDates_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // No MainLanguage is created here, and the test expects the messages in Turkish.
        QTest::newRow("end before start")
            << "11.03.2026"
            << "10.03.2026"
            << tr8("Bitiş tarihi başlangıç tarihinden önce. Lütfen tarihleri "
                   "düzeltin.");
        QTest::newRow("incomplete") << "10.03.20"
                                    << "11.03.2026"
                                    << tr8("\"10.03.20\" 01.01.2009 ile 01.01.2099 arasında bir "
                                           "tarih değil. Lütfen düzeltin ya da alanı temizleyin.");
        QTest::newRow("no such day") << "10.03.2026"
                                     << "31.02.2026"
                                     << tr8("\"31.02.2026\" 01.01.2009 ile 01.01.2099 arasında "
                                            "bir tarih değil. Lütfen düzeltin ya da alanı "
                                            "temizleyin.");
        QTest::newRow("before 2009") << "31.12.2008"
                                     << "11.03.2026"
                                     << tr8("\"31.12.2008\" 01.01.2009 ile 01.01.2099 arasında "
                                            "bir tarih değil. Lütfen düzeltin ya da alanı "
                                            "temizleyin.");
    }
    void refusedDates() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.cxDateEdit1->edit()->setText(from);
        f.cxDateEdit2->edit()->setText(to);
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QCOMPARE(shown->texts(), QStringList{message});
        // After a refused date, all 8 rows are still shown.
        QCOMPARE(shownIds(f).size(), 8);
    }

    // The period commands on fixed days; the grid changes only by "Göster".
    void periods_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("button");  // 3 Günlük, 4 Haftalık, 5 Aylık
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("daily") << QDate(2026, 3, 10) << 3 << QDate(2026, 3, 10)
                               << QDate(2026, 3, 11);
        // The rows' dates fit this pattern. Daily: today to tomorrow. Weekly: six days before
        // today to tomorrow, so 3 Jan 2026 gives 28 Dec to 4 Jan. Monthly: one month before today
        // plus a day, so 31 Mar 2026 gives 28 Feb + 1 = 1 Mar, and 29 Feb 2024 gives 29 Jan + 1 =
        // 30 Jan.
        QTest::newRow("daily at the year's end")
            << QDate(2025, 12, 31) << 3 << QDate(2025, 12, 31) << QDate(2026, 1, 1);
        QTest::newRow("weekly over the year's start")
            << QDate(2026, 1, 3) << 4 << QDate(2025, 12, 28) << QDate(2026, 1, 4);
        QTest::newRow("monthly on 31 March")
            << QDate(2026, 3, 31) << 5 << QDate(2026, 3, 1) << QDate(2026, 4, 1);
        QTest::newRow("monthly on 31 March, leap year")
            << QDate(2024, 3, 31) << 5 << QDate(2024, 3, 1) << QDate(2024, 4, 1);
        QTest::newRow("monthly on 29 February")
            << QDate(2024, 2, 29) << 5 << QDate(2024, 1, 30) << QDate(2024, 3, 1);
        QTest::newRow("monthly on 15 January")
            << QDate(2026, 1, 15) << 5 << QDate(2025, 12, 16) << QDate(2026, 1, 16);
    }
    void periods() {
        QFETCH(QDate, today);
        QFETCH(int, button);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The clock is set to 23:59:59, so the last second of the day must still count as today.
        SetLocalClock([today] { return QDateTime(today, QTime(23, 59, 59)); });
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        // The start field is cleared first, so the button must fill it in itself.
        f.cxDateEdit1->clear();
        QPushButton* buttons[] = {f.cxButton3, f.cxButton4, f.cxButton5};
        QTest::mouseClick(buttons[button - 3], Qt::LeftButton);
        QCOMPARE(f.cxDateEdit1->date(), from);
        QCOMPARE(f.cxDateEdit2->date(), to);
        // The buttons only set the dates; the grid still shows all 8 rows.
        QCOMPARE(shownIds(f).size(), 8);
    }

    // The date field's menu: clear, now and today.
    void dateMenu() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.cxDateEdit1->clearAction()->trigger();
        QVERIFY(f.cxDateEdit1->isEmpty());
        QVERIFY(!f.cxDateEdit1->date().isValid());
        f.cxDateEdit1->nowAction()->trigger();
        QCOMPARE(f.cxDateEdit1->date(), QDate(2026, 3, 10));
        f.cxDateEdit1->clear();
        f.cxDateEdit1->todayAction()->trigger();
        QCOMPARE(f.cxDateEdit1->date(), QDate(2026, 3, 10));
        QCOMPARE(f.cxDateEdit1->todayAction()->text(), tr8("Bugün"));
    }

    // Only the name's keys reach the field, typed or pasted.
    void nameKeys() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        // Only letters, digits, spaces and dots are kept: %, _, ' and ; are dropped, so "Al%i_';
        // 2.x" becomes "Ali 2.x". Pasted text is filtered the same way.
        QTest::keyClicks(f.IsimBulEdit, "Al%i_'; 2.x");
        QCOMPARE(f.IsimBulEdit->text(), QString("Ali 2.x"));
        f.IsimBulEdit->clear();
        f.IsimBulEdit->insert(tr8("Şİ\"ğ*ü-Ö"));
        QCOMPARE(f.IsimBulEdit->text(), tr8("ŞİğüÖ"));
    }

    // A click on a caption sorts by it, a second one the other way.
    void sorting() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.resize(1600, 600);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QHeaderView* h = f.cxGrid1->horizontalHeader();
        // ISIM is made visible so its width can be checked after the sorts.
        h->setSectionHidden(TIslemCol::ISIM, false);
        // The click point is 10 pixels into the KONTOR caption, at half the header's height.
        const QPoint caption(h->sectionViewportPosition(TIslemCol::KONTOR) + 10, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, caption);
        // Ascending by KONTOR: 0 (4), 10 (8), 50 (5), 70 (7), 100 (1), 150 (2), 200 (3), 300 (6).
        // The second click reverses the order.
        QCOMPARE(shownIds(f), (QList<int>{4, 8, 5, 7, 1, 2, 3, 6}));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, caption);
        QCOMPARE(shownIds(f), (QList<int>{6, 3, 2, 1, 7, 5, 8, 4}));
        // Widths outlive the reset a sort makes.
        QVERIFY(h->sectionSize(TIslemCol::ISIM) >= 170);
        QVERIFY(h->isSectionHidden(TIslemCol::BAKIYE));
    }

    // Grouping by a caption dropped on the group line, and by the code the
    // header's menu runs: the tree's groups with their counts and sums, the
    // group line's buttons, and back to the table.
    void grouping() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.resize(1400, 600);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        QMimeData mime;
        // The column number travels as decimal text under kColumnMimeType.
        mime.setData(kColumnMimeType, QByteArray::number(TIslemCol::PESIN_ODEME));
        QDragEnterEvent enter(QPoint(20, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.GroupPanel, &enter);
        // The panel must accept the drag-enter before the drop is sent.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.GroupPanel, &drop);
        QCOMPARE(f.IslemlerModel.groupColumns(), QList<int>{TIslemCol::PESIN_ODEME});
        QVERIFY(f.GroupGrid->isVisible());
        QVERIFY(!f.cxGrid1->isVisible());
        // While grouped, the table view has no model and the tree shows the data.
        QVERIFY(!f.cxGrid1->model());
        TIslemlerModel& m = f.IslemlerModel;
        QCOMPARE(m.rowCount(), 2);
        // Card (no or null) first, then cash.
        QCOMPARE(m.index(0, 0).data().toString(), tr8("Kredi Kartı (4)"));
        QCOMPARE(m.index(1, 0).data().toString(), tr8("Peşin (4)"));
        const QVariantList card =
            column("SELECT sum(TKONTOR) FROM ISLEMLER WHERE COALESCE(PESIN_ODEME, 0) = 0");
        QCOMPARE(card.size(), 1);
        QCOMPARE(m.index(0, TIslemCol::TKONTOR).data().toString(), card[0].toString());
        QCOMPARE(m.rowCount(m.index(1, 0)), 4);

        // A second level, from the header's menu.
        f.setGroupColumns({TIslemCol::PESIN_ODEME, TIslemCol::YUKLENME_TS});
        // The cash rows fall on four days, 9, 10, 11 and 31 March, with one row each.
        QCOMPARE(m.rowCount(m.index(1, 0)), 4);  // four days with cash payments
        QCOMPARE(m.index(0, 0, m.index(1, 0)).data().toString(), QString("09.03.2026 (1)"));
        QVERIFY(f.GroupPanel->findChild<QToolButton*>("group26"));
        QToolButton* remove = f.GroupPanel->findChild<QToolButton*>("group26");
        // The test expects this group-line button to drop PESIN_ODEME and keep the date level.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(f.IslemlerModel.groupColumns(), QList<int>{TIslemCol::YUKLENME_TS});
        f.setGroupColumns({});
        QVERIFY(f.cxGrid1->isVisible());
        QCOMPARE(shownIds(f).size(), 8);
        // Back in the table, the ID column is at least 90 pixels wide, or its caption's width plus
        // 24 if that is more.
        QCOMPARE(f.cxGrid1->horizontalHeader()->sectionSize(TIslemCol::ISLEM_ID),
                 qMax(90, f.cxGrid1->fontMetrics().horizontalAdvance(tr8("İşlem No")) + 24));
    }

    // Several cells copied as lines of tab-separated texts.
    void copying() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QItemSelectionModel* s = f.cxGrid1->selectionModel();
        const TIslemlerModel& m = f.IslemlerModel;
        // Rows 1 and 2 are selected from ISIM to ADRES, plus KONTOR on row 1 only. The expected
        // text gives each row only its own selected cells, joined by tabs.
        s->select(QItemSelection(m.index(1, TIslemCol::ISIM), m.index(2, TIslemCol::ADRES)),
                  QItemSelectionModel::Select);
        s->select(m.index(1, TIslemCol::KONTOR), QItemSelectionModel::Select);
        f.cxGrid1->setFocus();
        QTest::keySequence(f.cxGrid1, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(),
                 tr8("ali şahin\tB Blok\t150\nİbrahim Koç\tÇarşı"));
    }

    // "Rapor": the rows shown, in their order, in the preview, from which it
    // prints and saves a PDF; nothing at all without rows.
    void report() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        // "zzz" with the start cleared shows no rows, so "Rapor" shows no preview and no prompt.
        f.IsimBulEdit->setText("zzz");
        f.cxDateEdit1->clear();
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QTest::mouseClick(f.cxButton2, Qt::LeftButton);
        QCOMPARE(preview->shown, 0);
        QVERIFY(shown->shown.isEmpty());

        // "al" with no period shows IDs 2 and 5. The cash sum is Ali Veli's 50 and the card sum is
        // ali şahin's 300.
        f.IsimBulEdit->setText("al");
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QTest::mouseClick(f.cxButton2, Qt::LeftButton);
        QCOMPARE(preview->shown, 1);
        QCOMPARE(preview->doc.title, tr8("Cari İşlemler Listesi"));

        // What the printer gets.
        const QString printed = dir.filePath("printed.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        preview->doc.paint(printer);
        const QString text = PdfText(printed);
        QVERIFY2(text.contains(tr8("ali şahin")) && text.contains(tr8("Ali Veli")),
                 qPrintable(text));
        QVERIFY(!text.contains(tr8("Mehmet")));
        // "Peşin Ödenen" sums the cash rows, "Kredi Kartı" the card rows.
        QVERIFY2(text.contains(tr8("Peşin Ödenen: 50 TL")), qPrintable(text));
        QVERIFY2(text.contains(tr8("Kredi Kartı: 300 TL")), qPrintable(text));

        // Saved from the preview.
        const QString saved = dir.filePath("list.pdf");
        // An empty result means the PDF was saved; a failed save returns a message and writes no
        // file.
        QCOMPARE(preview->doc.savePdf(saved), QString());
        QCOMPARE(PdfText(saved), text);
        const QString refused = preview->doc.savePdf(dir.filePath("no/such/folder/list.pdf"));
        QVERIFY(refused.startsWith(tr8("Rapor PDF olarak kaydedilmedi.")));
        QVERIFY(!QFile::exists(dir.filePath("no/such/folder/list.pdf")));
    }

    // "Excele Kaydet": the dialog's title, filter, folder and name; the
    // extension made ".xls"; the grid's texts under its captions; a file of
    // that name replaced.
    void exportToExcel() {
        // The Turkish language is active, so the save dialog's title is Turkish.
        MainLanguage lang(2);
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.IsimBulEdit->setText("al");
        f.cxDateEdit1->clear();
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        const QString target = dir.filePath("out.xls");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // The name is answered with .txt, but the export writes out.xls, replacing the three-byte
        // old file, and no .txt file is made.
        dialogs->answer = dir.filePath("out.txt");
        QTest::mouseClick(f.cxButton6, Qt::LeftButton);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        QCOMPARE(dialogs->asked.size(), 1);
        // The dialog opens on XLS/Islemler inside the program folder, with the filter in
        // "description|pattern" form.
        QCOMPARE(dialogs->asked[0], (QStringList{"Verileri Kaydet", dir.filePath("XLS/Islemler"),
                                                 "Microsoft Excel (*.xls)|*.xls"}));
        QVERIFY(!QFile::exists(dir.filePath("out.txt")));
        // Both readers must give the caption line and the two shown rows, with the same texts as
        // the grid.
        for (const QString reader : {"xls2csv", "ssconvert"}) {
            const QList<QStringList> rows = readXls(target, reader);
            QCOMPARE(rows.size(), 3);
            QCOMPARE(rows[0], f.shownCaptions());
            QCOMPARE(rows[0][0], tr8("İşlem No"));
            for (int r = 0; r < 2; ++r) {
                QStringList texts;
                for (int c : f.shownColumns()) texts << cell(f, r, c);
                QCOMPARE(rows[r + 1], trimmed(texts));
            }
            QCOMPARE(rows[1][TIslemCol::ISIM], tr8("ali şahin"));
        }

        // Grouped: each group's line before its rows.
        f.setGroupColumns({TIslemCol::PESIN_ODEME});
        dialogs->answer = dir.filePath("grouped");
        QTest::mouseClick(f.cxButton6, Qt::LeftButton);
        const QList<QStringList> grouped = readXls(dir.filePath("grouped.xls"), "ssconvert");
        QCOMPARE(grouped.size(), 5);
        QCOMPARE(grouped[1][0], tr8("Kredi Kartı (1)"));
        QCOMPARE(grouped[1][TIslemCol::TKONTOR], QString("300"));
        QCOMPARE(grouped[2][TIslemCol::ISIM], tr8("ali şahin"));
        QCOMPARE(grouped[3][0], tr8("Peşin (1)"));
        QCOMPARE(grouped[4][TIslemCol::ISIM], tr8("Ali Veli"));
    }

    // An export that cannot be written says why and leaves no file; the
    // cancelled dialog does nothing.
    void exportFailures() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        // The answer is empty after init, so this click counts as a cancelled dialog.
        QTest::mouseClick(f.cxButton6, Qt::LeftButton);  // cancelled
        QVERIFY(shown->shown.isEmpty());

        // The message names the missing folder, and the export does not create it.
        dialogs->answer = dir.filePath("missing/out.xls");
        QTest::mouseClick(f.cxButton6, Qt::LeftButton);
        QCOMPARE(shown->texts(),
                 QStringList{tr8("\"%1\" klasörü yok. Lütfen başka bir klasör seçin.")
                                 .arg(dir.filePath("missing"))});
        QVERIFY(!QFile::exists(dir.filePath("missing")));

        // Folder permissions do not stop root, so the read-only folder case runs only for other
        // users.
        if (::geteuid() != 0) {
            QDir().mkpath(dir.filePath("locked"));
            // The folder has only read and search permission, so no file can be created inside it.
            QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
            shown->shown.clear();
            dialogs->answer = dir.filePath("locked/out.xls");
            QTest::mouseClick(f.cxButton6, Qt::LeftButton);
            QCOMPARE(shown->shown.size(), 1);
            QVERIFY(shown->shown[0].text.startsWith(tr8("İşlemler kaydedilmedi")));
            QVERIFY(QDir(dir.filePath("locked")).isEmpty());
        }
    }

    // Past 65,536 lines (the captions included) the rows go on to a further
    // sheet under the captions again; a long text is cut to what a cell
    // holds.
    void exportSheets_data() {
        // 65,535 rows fall on 1 May, row 65,536 on 2 May and row 65,537 on 3 May. Each further day
        // in the period adds one row.
        QTest::addColumn<int>("days");  // rows: 65,535 on the first day, one on each further day
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("sheets");
        QTest::newRow("65,535") << 1 << 65535 << 1;
        QTest::newRow("65,536") << 2 << 65536 << 2;
        QTest::newRow("65,537") << 3 << 65537 << 2;
    }
    void exportSheets() {
        QFETCH(int, days);
        QFETCH(int, rows);
        QFETCH(int, sheets);
        {
            TDbConnection con("many", dbSite());
            QSqlQuery q(con.database());
            // The recursive WITH yields i = 1 to 65,537, one row each, on top of the 8 template
            // rows. The times are written in the form the site stores (see stamp).
            QVERIFY2(q.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 65537) INSERT INTO ISLEMLER (ISIM, ADRES, KONTOR, "
                            "TKONTOR, PESIN_ODEME, YUKLENME_TS) SELECT 'Öztürk Şule ' || i, "
                            "'Çarşı ' || i, i % 500, i % 500, i % 2, CASE WHEN i <= 65535 THEN "
                            "'" +
                            stamp("2026-05-01 10:00:00") + "' WHEN i = 65536 THEN '" +
                            stamp("2026-05-02 10:00:00") + "' ELSE '" +
                            stamp("2026-05-03 10:00:00") + "' END FROM n"),
                     qPrintable(q.lastError().text()));
            // The ADRES of the last row inside the period is set to a 40,000-character text. The
            // "?" is replaced by a literal date; for days = 2 that is '2026-05-03'.
            QVERIFY(q.exec(QString("UPDATE ISLEMLER SET ADRES = '%1' WHERE ISLEM_ID = "
                                   "(SELECT max(ISLEM_ID) FROM ISLEMLER WHERE YUKLENME_TS < ?)")
                               .arg(QString(40000, QChar(0x15F)))
                               .replace("?", QString("'2026-05-0%1'").arg(days + 1))));
        }
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        f.cxDateEdit1->setDate(QDate(2026, 5, 1));
        // The end is exclusive, so the period 1 May to 1 + days holds 65,535 + days - 1 rows.
        f.cxDateEdit2->setDate(QDate(2026, 5, 1 + days));
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QCOMPARE(f.IslemlerModel.rowCount(), rows);
        dialogs->answer = dir.filePath("many.xls");
        QTest::mouseClick(f.cxButton6, Qt::LeftButton);
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('|')));
        int sheetsRead = 0;
        const QList<QStringList> lines =
            readXls(dir.filePath("many.xls"), "ssconvert", &sheetsRead);
        QCOMPARE(sheetsRead, sheets);
        QCOMPARE(lines.size(), rows + sheets);
        QCOMPARE(lines[0], f.shownCaptions());
        QCOMPARE(lines[65536 * (sheets - 1)], f.shownCaptions());
        QStringList last;
        for (int c : f.shownColumns()) last << cell(f, rows - 1, c);
        QCOMPARE(last[TIslemCol::ADRES].size(), 40000);
        // The 40,000-character address is expected back cut to 32,767 characters.
        last[TIslemCol::ADRES].truncate(32767);
        QCOMPARE(lines.last(), trimmed(last));
    }

    // A disk that fills during the export leaves no file and says why.
    void exportDiskFull() {
        TDM dm(nullptr, dbSite());
        dm.dsIslemlerList.open();
        const QString path = dir.filePath("full.xls");
        const TIslemlerExportResult r = ExportIslemler(
            dm.dsIslemlerList, path, {TIslemCol::ISLEM_ID, TIslemCol::ISIM}, {"No", "Ad"}, 600);
        // The test expects this call to fail with a message, leaving neither the file nor any
        // full* or hidden .full* file in the folder.
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList({"full*", ".full*"}, QDir::Files | QDir::Hidden),
                 QStringList());
        // ".xls" is added when the last name has no extension, even if a folder name has a dot.
        // Another extension is replaced, and ".XLS" becomes ".xls".
        QCOMPARE(ExcelFileName("/a/b.c/Islemler"), QString("/a/b.c/Islemler.xls"));
        QCOMPARE(ExcelFileName("/a/rapor.txt"), QString("/a/rapor.xls"));
        QCOMPARE(ExcelFileName("/a/rapor.XLS"), QString("/a/rapor.xls"));
    }

    // A disk that fills while the window exports over an earlier export: the
    // clerk is told, the earlier file stays whole, no part-file is left.
    void exportDiskFullThroughTheWindow() {
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        QTest::mouseClick(f.cxButton1, Qt::LeftButton);
        QVERIFY(f.IslemlerModel.rowCount() > 0);
        QDir().mkpath(dir.filePath("full"));
        const QString path = dir.filePath("full/Islemler.xls");
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("the earlier export");
        }
        dialogs->answer = path;
        // The file size limit is lowered to 1,500 bytes, and SIGXFSZ is ignored so an oversized
        // write fails with an error instead of ending the process. Both are restored right after
        // the click, so the checks below can read files normally.
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1500;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QTest::mouseClick(f.cxButton6, Qt::LeftButton);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
        std::signal(SIGXFSZ, savedSignal);

        QCOMPARE(shown->shown.size(), 1);
        QVERIFY2(shown->shown[0].text.startsWith(tr8("İşlemler kaydedilmedi")),
                 qPrintable(shown->shown[0].text));
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("the earlier export"));
        // Only the earlier 18-byte file is left in the folder: no part-file or hidden file.
        QCOMPARE(QDir(dir.filePath("full")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Islemler.xls"});
    }

    // A receipt's copy of the selected operation: the PDF marked as a copy
    // and two printed copies; a group row has none.
    void receiptAgain() {
        // The capturing printer is installed only for this test.
        Installed<CapturingReceiptPrinter> printer{SetReceiptPrinter};
        TDM dm(nullptr, dbSite());
        TIslemlerForm f(dm);
        // The button stays disabled until a row is current.
        QVERIFY(!f.cxButton7->isEnabled());
        // Row 2 is ISLEM_ID 3 (İbrahim Koç), so the copy is saved as Makbuzlar/3_KOPYA.pdf in the
        // program folder.
        f.cxGrid1->setCurrentIndex(f.IslemlerModel.index(2, TIslemCol::ISIM));
        QVERIFY(f.cxButton7->isEnabled());
        QTest::mouseClick(f.cxButton7, Qt::LeftButton);
        const QString pdf = dir.filePath("Makbuzlar/3_KOPYA.pdf");
        QCOMPARE(shown->texts(),
                 QStringList{
                     tr8("Makbuz kopyası %1 olarak kaydedildi ve yazıcıya gönderildi.").arg(pdf)});
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains("KOPYA") && text.contains(tr8("İbrahim Koç")), qPrintable(text));
        QCOMPARE(printer->jobs.size(), 1);
        // One print job is expected, with two copies.
        QCOMPARE(printer->jobs[0].copies, 2);

        f.setGroupColumns({TIslemCol::ISIM});
        // When grouped by ISIM, a group row disables the button and a row inside the group enables
        // it again.
        f.GroupGrid->setCurrentIndex(f.IslemlerModel.index(0, 0));
        QVERIFY(!f.cxButton7->isEnabled());
        f.GroupGrid->setCurrentIndex(f.IslemlerModel.index(0, 0, f.IslemlerModel.index(0, 0)));
        QVERIFY(f.cxButton7->isEnabled());
    }
};

QTEST_MAIN(IslemlerFormTest)
#include "tst_islemlerform.moc"
