// The loading form and the card reading view, drawn offscreen and used as a
// clerk would, against the loader simulator on a pseudo-terminal, a real
// database file and receipts read back from their PDF files.
#include <QSqlQuery>
#include <QtTest>

#include "appsettings.h"
#include "capturingprinter.h"
#include "cardformat.h"
#include "databaseschema.h"
#include "guards.h"
#include "link.h"
#include "okuform.h"
#include "pdfwords.h"
#include "programpath.h"
#include "receiptdata.h"
#include "scriptedprompts.h"
#include "simprocess.h"
#include "tdm.h"
#include "testsite.h"
#include "yukleform.h"

namespace {
// Kontor 250, meter 123, invoice A1234, prices 0.25 0.30 0.20 0.15 0.22, tariff
// 1, alarm 10, place 0001, written 5 March 2024 09:07.
QByteArray cardImage(int kontor, int meter) {
    // Kontor goes in as four upper-case hex digits and the meter as eight zero-padded decimal
    // digits, followed by the invoice, a NUL byte and a fixed tail; cardImage(250, 123) begins
    // "00FA00000123A1234". QString::arg pads but never cuts, so a kontor above 0xFFFF would give
    // five digits.
    return QStringLiteral("%1").arg(kontor, 4, 16, QChar('0')).toUpper().toLatin1() +
           QStringLiteral("%1").arg(meter, 8, 10, QChar('0')).toLatin1() + "A1234" + '\0' +
           "0019001E0014000F0016010A00012403050907";
}

// Types text as keys, Turkish letters included.
void typeText(QWidget* w, const QString& text) {
    // Each character is sent as its own click carrying Qt::Key_unknown plus the character as text,
    // so letters such as ş or ç reach the widget as typed text even without a key code of their
    // own.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs `check` once while the command started by `start` is under way, as
// soon as `when` holds; the command itself runs in start().
void during(const std::function<void()>& start, const std::function<bool()>& when,
            const std::function<void()>& check) {
    // The timer can fire only while start() lets the event loop run, which happens through the
    // idle callback that init() sets to call processEvents.
    QTimer poll;
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The done flag keeps check from running a second time; when() is asked on every 20 ms
        // tick until it first holds.
        if (done || !when()) return;
        done = true;
        check();
    });
    poll.start(20);
    start();
    poll.stop();
    // If the command ended before when() ever held, check never ran, and the test fails here
    // instead of passing without having checked anything.
    QVERIFY2(done, "the command ended before the moment came");
}
}  // namespace

// Each test function gets a fresh temporary directory, database site, data module and simulator
// from init(), and cleanup() takes them down after it.
class TestCardWindows : public QObject {
    Q_OBJECT

    QTemporaryDir* dir = nullptr;
    TestSite* site = nullptr;
    SimProcess* sim = nullptr;
    TDM* dm = nullptr;
    // Every prompt the code shows is recorded in shown.shown, and replies come from shown.answers,
    // which the tests queue ahead of time.
    ScriptedPrompts shown;
    // Receipt print jobs are collected in printer.jobs rather than sent to a printer.
    CapturingReceiptPrinter printer;

    // The state file sits inside the temporary directory, so every test begins from the card image
    // that init() writes.
    QString statePath() const { return dir->filePath("card.state"); }
    // Looks the key up in the window class's string table in language 2, the same value init()
    // gives AppSettings.Dil, and fills in args; this lets the expected texts follow the table.
    QString t(const char* windowClass, const char* key, const QStringList& args = {}) {
        return FormatMessage(TableText(windowClass, TextSection::stStrings, key, 2), args);
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& s : shown.shown) out << s.text;
        return out;
    }
    // The card image and a fixed serial are written first and the simulator is then started on
    // port 1, matching AppSettings.PortNum; false is returned if either step fails.
    bool startSim(const QByteArray& image) {
        if (!WriteSimState(statePath(), image, "0A1B2C3D4E")) return false;
        return sim->start(dir->path(), {"--state", statePath(), "--port", "1"});
    }
    void addAbone(const QString& isim, const QString& sayacNo, double bakiye, double carpan) {
        QVERIFY(dm->dbAboneEkle(isim, "Çınar Sok. 4", "(0232) 555 12 34", "", sayacNo, "B Blok",
                                "3", "12", bakiye, carpan));
    }
    // The simulator's current "Kontor" value, that is, the credit on the card right now.
    int simKontor() { return sim->shown("Kontor").toInt(); }
    // KONTOR, RKONTOR, TKONTOR of every operation row.
    QList<QList<int>> moneyRows() {
        // Ordering by ISLEM_ID means a list comparison also checks the order in which operations
        // were recorded.
        QSqlQuery q(dm->adoCon.database());
        q.exec("SELECT KONTOR, RKONTOR, TKONTOR FROM ISLEMLER ORDER BY ISLEM_ID");
        QList<QList<int>> rows;
        while (q.next())
            rows << QList<int>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
        return rows;
    }
    // The form with the subscriber found by name, as a clerk does it.
    void findByName(TYukleForm& form, const QString& name) {
        // Focus comes first so that the typed keys and Return land in the name box, as they would
        // for a clerk.
        form.IsimBulEdit->setFocus();
        typeText(form.IsimBulEdit, name);
        QTest::keyClick(form.IsimBulEdit, Qt::Key_Return);
    }
    void typeKontor(TYukleForm& form, const QString& sum) {
        // Ctrl+A selects the prefilled value so the typed sum replaces it rather than being
        // appended; Tab then commits the editor.
        QWidget* editor = form.vgKontorRow->editor();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, sum);
        QTest::keyClick(editor, Qt::Key_Tab);
    }

  private slots:
    // Qt Test calls init before every test function, so no test sees the database rows, card state
    // or settings left by another.
    void init() {
        dir = new QTemporaryDir;
        SetProgramFilePath(dir->filePath("orvexa"));
        site = new TestSite(dir->filePath("orvexa.mdb"));
        ORVEXA_SET_UP_TEST_SITE(*site);
        site->create("Yönetici", "1234");
        dm = new TDM(nullptr, site->site());
        // Ayşe's meter 00000123 is the meter written into the card image below, which is why
        // reading the card finds her; Mehmet has balance 20 and multiplier 10.
        addAbone("Ayşe Çınar", "00000123", 0, 1);
        addAbone("Mehmet Öz", "00000456", 20, 10);
        sim = new SimProcess;
        // A failing QVERIFY here stops the current test before it can use a simulator that is not
        // running.
        QVERIFY(startSim(cardImage(250, 123)));
        SetLinkPort(dm->Com.get());
        // While the link waits, the callback keeps pumping events, so widgets repaint and the
        // polling timer in during() can fire in the middle of a command.
        SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });
        // AppSettings is global, so it is reset here; otherwise a value stored by an earlier test,
        // such as Kontor 70, would carry over.
        AppSettings = TAppSettings{};
        AppSettings.PortNum = 1;
        AppSettings.Dil = 2;
        AppSettings.SiteIsmi = "Gül Sitesi";
        // This is the credit the loading form shows prefilled, 100, as
        // formOpensPrefilledAndStoresOnClose checks.
        AppSettings.Param.Kontor = 100;
        AppSettings.Param.T0 = 0.5;
        AppSettings.Param.T1 = AppSettings.Param.T2 = AppSettings.Param.T3 = AppSettings.Param.T4 =
            25;
        AppSettings.Param.DusukAlarm = 10;
        OperatorName = "Yönetici";
        // The members live across test functions, so earlier prompts, answers, hooks and print
        // jobs are cleared here.
        shown.shown.clear();
        shown.answers.clear();
        shown.onShow = nullptr;
        printer.jobs.clear();
        SetPrompts(&shown);
        SetReceiptPrinter(&printer);
    }
    void cleanup() {
        // The global hooks are unset before dm and the site are deleted, in the reverse of the
        // order init() set them up.
        SetPrompts(nullptr);
        SetReceiptPrinter(nullptr);
        SetIdleCallback({});
        SetLinkPort(nullptr);
        delete dm;
        dm = nullptr;
        delete site;
        site = nullptr;
        delete sim;
        SetProgramFilePath({});
        // Deleting the QTemporaryDir removes the directory together with the database, the card
        // state file and the receipt PDFs.
        delete dir;
    }

    void formOpensPrefilledAndStoresOnClose() {
        {
            // The form lives in an inner scope, so it has been destroyed before AppSettings is
            // checked after the block.
            TYukleForm form(*dm);
            form.show();
            QCOMPARE(form.windowTitle(), QString("Kart Yükleme Formu"));
            QCOMPARE(form.vgKontorRow->value().toLongLong(), 100);
            QCOMPARE(form.vgFaturaNoRow->text(), QString("XXXXXX"));
            QCOMPARE(form.vgTarifeYapisiRow->text(), QString("1"));
            QCOMPARE(form.vgTahsilatYeriRow->text(), QString("YNTM"));
            QVERIFY(form.vgPesinOdeme->value().toBool());
            // Multi-tariff off: T1 to T4 hidden, still holding their values.
            QVERIFY(!form.vgT1Row->isRowVisible());
            // A click inside the multi-tariff checkbox turns it on, which brings the T1 to T4 rows
            // back into view.
            QTest::mouseClick(form.vgCokluTarifeRow->editor(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(5, 5));
            QVERIFY(form.vgT1Row->isRowVisible());
            QCOMPARE(form.cxLabel1->text(), t("TYukleForm", "CUSTOMER_NAME"));
            form.vgFaturaNoRow->setValue("ZZ9");
            typeKontor(form, "70");
            // cxButton2 closes the form, and closing stores the edited kontor, invoice number and
            // multi-tariff flag into AppSettings.
            form.cxButton2->click();
            QVERIFY(!form.isVisible());
        }
        QCOMPARE(AppSettings.Param.Kontor, quint16(70));
        QCOMPARE(AppSettings.Param.FaturaNo, QString("ZZ9"));
        QVERIFY(AppSettings.Param.CokluTarifeAktif);
        // The next opening starts from XXXXXX again.
        TYukleForm again(*dm);
        again.show();
        QCOMPARE(again.vgFaturaNoRow->text(), QString("XXXXXX"));
    }

    void searches() {
        TYukleForm form(*dm);
        form.show();
        // The lower-case "ayşe" still finds "Ayşe Çınar", so the name search ignores case, Turkish
        // letters included.
        findByName(form, "ayşe");
        QCOMPARE(dm->dsAboneBul.recordCount(), 1);
        QCOMPARE(form.cxDBVerticalGrid1->row("cxDBVerticalGrid1ISIM")->text(),
                 QString("Ayşe Çınar"));
        // The subscriber ID is shown padded to eight digits.
        QCOMPARE(form.cxDBVerticalGrid1->row("cxDBVerticalGrid1ID")->text(), QString("00000001"));
        // The serial box takes digits and "." only; 456 looks for 00000456.
        form.SeriNoBulEdit->setFocus();
        // The quote and the x are dropped as they are typed, leaving "456".
        QTest::keyClicks(form.SeriNoBulEdit, "4'x56");
        QCOMPARE(form.SeriNoBulEdit->text(), QString("456"));
        QTest::keyClick(form.SeriNoBulEdit, Qt::Key_Return);
        // A serial search empties the name box, so only one search criterion stays on screen.
        QVERIFY(form.IsimBulEdit->text().isEmpty());
        QCOMPARE(form.cxDBVerticalGrid1->row("cxDBVerticalGrid1ISIM")->text(),
                 QString("Mehmet Öz"));
        QVERIFY(form.isVisible());  // Enter searched; it pressed no command
        QVERIFY(shown.shown.isEmpty());
        // The name box swallows quotes and wildcards; a long text finds nobody.
        form.IsimBulEdit->clear();
        QTest::keyClicks(form.IsimBulEdit, "%_'\"a;");
        QCOMPARE(form.IsimBulEdit->text(), QString("a"));
        // setText skips the key filter that keyClicks goes through, so the full 10000-character
        // name reaches the search.
        form.IsimBulEdit->setText(QString(10000, 'x'));
        QTest::keyClick(form.IsimBulEdit, Qt::Key_Return);
        QCOMPARE(dm->dsAboneBul.recordCount(), 0);
        QVERIFY(form.cxDBVerticalGrid1->row("cxDBVerticalGrid1ISIM")->text().isEmpty());
        // Blanks only: the list closes, no query.
        form.SeriNoBulEdit->setText("   ");
        QTest::keyClick(form.SeriNoBulEdit, Qt::Key_Return);
        // A serial of blanks only closes the result set instead of running a query.
        QVERIFY(!dm->dsAboneBul.isOpen());
    }

    // A whole load as a clerk does it: the buttons are off and the status
    // line speaks while the device works, Cancel waits for the end.
    void loadThenRefundThenPrint() {
        TYukleForm form(*dm);
        form.show();
        findByName(form, "Ayşe");
        typeKontor(form, "30");
        // The category caption follows the sum as soon as Tab commits it: 30 shows as 60.0 kWh
        // under the settings set in init().
        QVERIFY(form.cxVerticalGrid1->row("cxVerticalGrid1CategoryRow1")
                    ->caption()
                    .endsWith("60.0 kWh"));
        // cxButton3 starts the load; the check runs while the status line shows the write step,
        // which is the middle of the device exchange.
        during([&] { form.cxButton3->click(); },
               [&] { return form.StatusLabel->text() == t("TYukleForm", "STEP_WRITE"); },
               [&] {
                   QVERIFY(!form.cxButton3->isEnabled());
                   QVERIFY(!form.cxButton5->isEnabled());
                   QVERIFY(!form.cxButton4->isEnabled());
                   QVERIFY(!form.IsimBulEdit->isEnabled());
                   QVERIFY(!form.SeriNoBulEdit->isEnabled());
                   // The click on the disabled refund button has no effect, and the port still
                   // being connected shows the command was not cut short.
                   form.cxButton5->click();  // disabled: nothing happens
                   QVERIFY(LinkPort()->isConnected());
               });
        QCOMPARE(texts().size(), 3);
        QVERIFY(texts()[0].endsWith(t("TYukleForm", "IDS_1")));
        // The credit already on the card is reported along with the new total: 250 before, 280
        // after, that is 250 + 30.
        QCOMPARE(texts()[1], t("TYukleForm", "KONTOR_EXISTS", {"250", "280"}));
        QCOMPARE(texts()[2], t("TYukleForm", "IDS_11"));
        QCOMPARE(simKontor(), 280);
        QVERIFY(form.cxButton3->isEnabled());
        QVERIFY(form.StatusLabel->text().isEmpty());
        QVERIFY(!LinkPort()->isConnected());
        QCOMPARE(form.ReturnKontorEdit->text(), QString("30"));

        // The receipt's values stand in their cells.
        const QString id = Makbuz().FATURA_NO;
        const QList<Word> words = readWords(dir->filePath("Makbuzlar/" + id + ".pdf"));
        // Cell bounds are offsets from a 10-unit margin; cell(60, 104, 54.1, 5) looks inside
        // QRectF(70, 64.1, 44, 5).
        auto cell = [&](double left, double right, double top, double height) {
            return joined(wordsIn(words, QRectF(10 + left, 10 + top, right - left, height)));
        };
        QCOMPARE(cell(10, 180, 0.1, 14),
                 QString("ÖN ÖDEMELİ ELEKTRİK SAYACI KONTÖR TAHSİLAT MAKBUZU"));
        QCOMPARE(cell(140, 180, 14.1, 5), id);
        QCOMPARE(cell(60, 180, 24.1, 5), QString("Ayşe Çınar"));
        QCOMPARE(cell(60, 104, 54.1, 5), QString("123"));
        QCOMPARE(cell(60, 104, 59.1, 5), QString("30"));
        QCOMPARE(cell(135, 180, 59.1, 5), QString("60.0 kWh"));
        QVERIFY(cell(10, 180, 77.1, 9).contains("30 (OTUZ) TL tahsil edilmiştir."));

        // cxButton1 prints the current receipt, and it is captured as one job.
        form.cxButton1->click();
        QCOMPARE(printer.jobs.size(), 1);

        shown.shown.clear();
        // cxButton5 refunds the whole credit on the card, taking it from 280 down to 0.
        form.cxButton5->click();
        QCOMPARE(texts(), QStringList({t("TYukleForm", "IDS_16"),
                                       t("TYukleForm", "KONTOR_EXISTS", {"280", "0"}),
                                       t("TYukleForm", "IDS_11")}));
        QCOMPARE(simKontor(), 0);
        QCOMPARE(form.ReturnKontorEdit->text(), QString("0"));
        const QList<Word> refund =
            readWords(dir->filePath("Makbuzlar/" + Makbuz().FATURA_NO + ".pdf"));
        // These are absolute coordinates and equal cell(10, 180, 0.1, 14); the one below equals
        // cell(60, 104, 59.1, 5).
        QCOMPARE(joined(wordsIn(refund, QRectF(20, 10.1, 170, 14))),
                 QString("ÖN ÖDEMELİ ELEKTRİK SAYACI KONTÖR İADE MAKBUZU"));
        QCOMPARE(joined(wordsIn(refund, QRectF(70, 69.1, 44, 5))), QString("280"));
        form.cxButton1->click();
        QCOMPARE(printer.jobs.size(), 2);
        // There is one row per operation: the load records KONTOR 30 and TKONTOR 30, and the
        // refund records RKONTOR 280 and TKONTOR -280.
        QCOMPARE(moneyRows(), (QList<QList<int>>{{30, 0, 30}, {0, 280, -280}}));
    }

    void closeDuringACommandWaitsForItsEnd() {
        TYukleForm form(*dm);
        form.show();
        findByName(form, "Ayşe");
        // The first answer confirms the load.
        shown.answers = {QMessageBox::Yes, QMessageBox::No};  // no to the card's credit
        during([&] { form.cxButton3->click(); },
               [&] { return form.StatusLabel->text() == t("TYukleForm", "STEP_READ"); },
               [&] {
                   // Close is pressed while the card is being read; the form stays open until the
                   // command has finished and only then closes.
                   form.cxButton2->click();
                   QVERIFY(form.isVisible());
               });
        QVERIFY(!form.isVisible());
        // Because the answer to the card's credit was No, nothing was written and the card keeps
        // 250.
        QCOMPARE(simKontor(), 250);
    }

    void readCardFindsItsSubscriber() {
        TYukleForm form(*dm);
        form.show();
        // "kept" shows that reading the card leaves the name box alone and searches only by
        // serial.
        form.IsimBulEdit->setText("kept");
        form.cxButton4->click();
        // The meter from the card image fills the serial box, and the card's 250 goes into
        // ReturnKontorEdit.
        QCOMPARE(form.SeriNoBulEdit->text(), QString("00000123"));
        QCOMPARE(form.ReturnKontorEdit->text(), QString("250"));
        QCOMPARE(form.IsimBulEdit->text(), QString("kept"));
        QCOMPARE(form.cxDBVerticalGrid1->row("cxDBVerticalGrid1ISIM")->text(),
                 QString("Ayşe Çınar"));
        QVERIFY(shown.shown.isEmpty());
    }

    // Each fault of the device at the step where it bites: its message, the
    // port closed, the commands usable again, the card as it was.
    void deviceFaults_data() {
        // Each row names a simulator fault and the message key the form is expected to show for
        // it.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("silent") << "silent"
                                << "IDS_3";
        QTest::newRow("garbled") << "garbled"
                                 << "IDS_3";
        QTest::newRow("no card") << "nocard"
                                 << "IDS_4";
        QTest::newRow("serial one short") << "wronglength"
                                          << "IDS_5";
        QTest::newRow("write refused") << "refusewrite"
                                       << "IDS_12";
        // This row has no simulator fault command; the simulator process is killed during the
        // write instead.
        QTest::newRow("killed while writing") << "kill"
                                              << "DEVICE_LOST_PENDING";
    }
    void deviceFaults() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TYukleForm form(*dm);
        form.show();
        findByName(form, "Ayşe");
        typeKontor(form, "30");
        // Yes to the confirmation and the card's credit, No to the restore.
        shown.answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
        if (fault == "kill") {
            during([&] { form.cxButton3->click(); },
                   [&] { return form.StatusLabel->text() == t("TYukleForm", "STEP_WRITE"); },
                   [&] {
                       // The 300 ms wait lets the write step reach the device before the process
                       // is killed.
                       QTest::qWait(300);
                       sim->kill();
                   });
        } else {
            // Every other fault is switched on in the simulator before the load starts, and the
            // simulator's reply must begin with "ok".
            QVERIFY(sim->command("fault " + fault).value(0).startsWith("ok"));
            form.cxButton3->click();
        }
        // The text up to its first number in brackets, or up to the pending
        // entry's number.
        const QString expected = t("TYukleForm", qPrintable(message), {"COM1", "\x01"});
        // "\x01" is passed as the second argument to act as a marker; the two section calls keep
        // only the fixed leading words before the first '(' and before that marker.
        const QString prefix = expected.section('(', 0, 0).section('\x01', 0, 0);
        const QStringList said = texts();
        // Any of the shown prompts may match; if none does, every shown text is printed with the
        // failure.
        QVERIFY2(std::any_of(said.cbegin(), said.cend(),
                             [&](const QString& s) { return s.startsWith(prefix); }),
                 qPrintable(said.join('\n')));
        QVERIFY(!LinkPort()->isConnected());
        QVERIFY(form.cxButton3->isEnabled());
        QVERIFY(form.IsimBulEdit->isEnabled());
        QVERIFY(!QGuiApplication::overrideCursor());
        // A fault at any step leaves no operation row in ISLEMLER.
        QVERIFY(moneyRows().isEmpty());
        // After a kill the simulator can no longer be asked about the card, so the credit is
        // checked only for the other faults.
        if (fault != "kill") {
            QVERIFY(sim->command("fault none").value(0).startsWith("ok"));
            QCOMPARE(simKontor(), 250);
        }
    }

    // An error the read does not expect (here the database's stored query is
    // gone) restores the view and shows the fixed warning.
    void readingViewUnexpectedError() {
        QSqlQuery q(dm->adoCon.database());
        // Removing the stored query that the read depends on makes the read fail in a way it does
        // not expect.
        QVERIFY(q.exec("DELETE FROM ORVEXA_QUERIES WHERE NAME = 'sqlAboneListeleSeriNoIle'"));
        dm->adoCon.close();
        TOkuForm form(*dm);
        form.show();
        form.cxButton1->click();
        // The expected text is given literally instead of through t().
        QCOMPARE(texts(), QStringList({"Önce abone tanımlama yapılmalıdır"}));
        QCOMPARE(shown.shown[0].kind, Prompts::Kind::Warning);
        // The title is present but empty, which is not the same as having no title.
        QCOMPARE(shown.shown[0].title, std::optional<QString>(QString()));
        QVERIFY(form.cxButton1->isEnabled());
        QVERIFY(!LinkPort()->isConnected());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void readingView_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // With an empty message this row expects a successful read, the view filled from
        // cardImage(250, 123).
        QTest::newRow("read") << "late"
                              << "";
        QTest::newRow("device off") << "silent"
                                    << "IDS_1";
        QTest::newRow("no card") << "nocard"
                                 << "IDS_2";
        QTest::newRow("read one short") << "wronglength"
                                        << "IDS_3";
        // This row sets no simulator fault; readingView points PortNum at 9 instead.
        QTest::newRow("port missing") << "port"
                                      << "IDS_0";
    }
    void readingView() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TOkuForm form(*dm);
        form.show();
        if (fault == "port")
            AppSettings.PortNum = 9;
        else
            QVERIFY(sim->command("fault " + fault).value(0).startsWith("ok"));
        form.cxButton1->click();
        auto row = [&](const char* name) { return form.cxVerticalGrid1->row(name); };
        if (message.isEmpty()) {
            QVERIFY(shown.shown.isEmpty());
            QCOMPARE(row("vgKontorRow")->text(), QString("250"));
            QCOMPARE(row("vgFaturaNoRow")->text(), QString("A1234"));
            QCOMPARE(row("vgT1Row")->text(), QString("0.25"));
            // 0.3 appears without a trailing zero.
            QCOMPARE(row("vgT2Row")->text(), QString("0.3"));
            QCOMPARE(row("vgTarifeYapisiRow")->text(), QString("1"));
            QCOMPARE(row("vgYuklenmeTarihiRow")->text(),
                     DateTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7)), true));
            QCOMPARE(form.cxDBVerticalGrid1->row("cxDBVerticalGrid1ISIM")->text(),
                     QString("Ayşe Çınar"));
        } else {
            // Only the one message is shown, and with Kind::Plain, not as a warning.
            QCOMPARE(texts(), QStringList({t("TOkuForm", qPrintable(message))}));
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Plain);
            QVERIFY(row("vgKontorRow")->text().isEmpty());
            QVERIFY(form.cxDBVerticalGrid1->row("cxDBVerticalGrid1ISIM")->text().isEmpty());
        }
        QVERIFY(form.cxButton1->isEnabled());
        QVERIFY(!LinkPort()->isConnected());
        // A second read starts from an emptied view.
        QVERIFY(sim->command("fault nocard").value(0).startsWith("ok") || fault == "port");
        // PortNum goes back to 1 so the second read reaches the simulator, fails on the missing
        // card, and must leave the view empty.
        AppSettings.PortNum = 1;
        form.cxButton1->click();
        QVERIFY(row("vgKontorRow")->text().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCardWindows)
#include "tst_cardwindows.moc"
