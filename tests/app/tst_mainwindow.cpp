// Start-up and the main window, drawn offscreen, on real files.
#include <unistd.h>

#include <QSqlQuery>
#include <QStringEncoder>
#include <QtTest>

#include "aboneform.h"
#include "appsettings.h"
#include "bekleyenform.h"
#include "comportform.h"
#include "databasebackup.h"
#include "databaseschema.h"
#include "filefaults.h"
#include "guards.h"
#include "link.h"
#include "localclock.h"
#include "mainform.h"
#include "portnames.h"
#include "programpath.h"
#include "prompts.h"
#include "scriptedprompts.h"
#include "sessionmark.h"
#include "startup.h"
#include "tdm.h"
#include "userform.h"

namespace {
const char* const kTitleTr = "ORVEXA Ön Ödemeli Sayaç Yönetim Programı v1.77";
const char* const kTitleEn = "ORVEXA Prepayment Meter Management Program v1.77";

// Reads the file as UTF-8 and splits it on LF or CR LF, dropping empty lines, so
// "[ORVEXA]\r\nCOM=3\r\n\r\n" gives {"[ORVEXA]", "COM=3"}. A file that cannot be opened gives an
// empty list, and any comparison against expected lines then fails.
QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
}

// Truncates before writing, so the file holds exactly these bytes. QVERIFY returns only from this
// helper, so the caller goes on after a failed open while the failure is still recorded against
// the test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Counts ABONE rows through a connection of its own named "count", so the program's connection is
// left alone. The result is -1 when the file cannot be opened or the query fails.
int aboneCount(const QString& path) {
    int n = -1;
    {
        // The database and query live in this inner scope so that both are gone before
        // removeDatabase below; Qt warns about a connection removed while handles to it still
        // exist.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec("SELECT count(*) FROM ABONE") && q.next()) n = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase("count");
    return n;
}

// Returns the first top-level TMainForm, or null when none exists. Start-up tests use this to
// check that no main window was left open.
TMainForm* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TMainForm*>(w)) return m;
    return nullptr;
}

// Closes each modal window as soon as it shows, keeping their names.
class ModalCloser {
  public:
    // A 20 ms timer polls for the active modal window. This works because a modal window runs its
    // own event loop, which keeps the timer firing. Polling ends when the closer is destroyed
    // together with its timer member.
    ModalCloser() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                // The login's operator combo is counted before the login closes. A later login
                // overwrites the count, so the value always comes from the last one.
                if (auto* login = qobject_cast<TUserForm*>(m)) loginNames = login->cxName->count();
                closed << m->objectName();
                m->close();
            }
        });
        timer_.start();
    }
    // The object names of the closed windows, in the order they were closed.
    QStringList closed;
    int loginNames = -1;  // the operators the last login offered

  private:
    QTimer timer_;
};

// A program folder of its own with a copy of the sound database, which
// cause() then makes unusable for a while as a site's machine does; the
// program's path points there while it lives.
class TroubledSite {
  public:
    // When the small disk is wanted it is set up first, given the site folder. If that fails, the
    // constructor stops before copying anything, and failure() tells the test to skip.
    TroubledSite(const QString& soundDatabase, bool onSmallDisk, const QString& programBefore)
        : programBefore_(programBefore) {
        if (onSmallDisk) {
            disk_.emplace(folder());
            if (!disk_->failure().isEmpty()) {
                failure_ = disk_->failure();
                return;
            }
        }
        QDir().mkpath(folder());
        QFile::copy(soundDatabase, db());
        // From here on, code that finds its files through the program path works in the site
        // folder. The tests that build TDM without a path rely on this.
        SetProgramFilePath(folder() + "/orvexa");
    }
    // release() runs first, so the lock, read-only mark and full disk are lifted while the site
    // folder still exists. Only then is the earlier program path put back.
    ~TroubledSite() {
        release();
        SetProgramFilePath(programBefore_);
    }

    QString folder() const { return dir_.filePath("site"); }
    QString db() const { return folder() + "/orvexa.mdb"; }
    QString ini() const { return folder() + "/orvexa.ini"; }
    // Why the machine cannot make the cause; empty when it could.
    QString failure() const { return failure_; }

    // "held": the sqlite3 shell holds the file for itself; "folder", "file":
    // read-only; "full": the disk is full (on the small disk).
    void cause(const QString& what) {
        // Each branch stores the helper's failure, so the caller checks failure() again after
        // cause(). "full" does nothing without the small disk, and any other word does nothing at
        // all.
        if (what == "held") {
            shell_.emplace(db());
            failure_ = shell_->failure();
        }
        if (what == "folder" || what == "file") {
            readOnly_.emplace(what == "folder" ? folder() : db());
            failure_ = readOnly_->failure();
        }
        if (what == "full" && disk_) disk_->fill();
    }
    // Resetting the optionals destroys the helpers, which undoes what each of them set up. The
    // small disk is kept but given room again.
    void release() {
        shell_.reset();
        readOnly_.reset();
        if (disk_) disk_->makeRoom();
    }

  private:
    // Declared first, so it is destroyed last: the disk, read-only and lock helpers are torn down
    // before the temporary folder is deleted.
    QTemporaryDir dir_;
    QString programBefore_;
    std::optional<FullDisk> disk_;
    std::optional<ReadOnlyPath> readOnly_;
    std::optional<LockingShell> shell_;
    QString failure_;
};

// A message that would send the clerk to a backup for a sound file.
bool saysDamaged(const QString& text) {
    // Any one of the English or Turkish words, in any case, counts as a damaged-file message.
    for (const char* word : {"damaged", "restore", "bozuk", "geri yükle"})
        if (text.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return true;
    return false;
}
}  // namespace

// All slots share one temporary folder holding the database, its settings file and its Yedek
// backups. Every message the program shows goes to shown instead of a dialog. init() resets both
// between slots.
class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Records each message the program shows (kind and text) and supplies scripted answers. It is
    // installed in initTestCase and emptied before each slot.
    ScriptedPrompts shown;
    QString ini() const { return dir.filePath("orvexa.ini"); }
    QString db() const { return dir.filePath("orvexa.mdb"); }
    QString yedek() const { return dir.filePath("Yedek"); }
    // File names only. QDir's default order is by name, and that equals date order because
    // backupName pads every date field.
    QStringList backups() const { return QDir(yedek()).entryList(QDir::Files); }
    // Builds the backup file name for a day with zero-padded year, month and day. Tests compare
    // directory listings against these names.
    static QString backupName(const QDate& day) {
        return day.toString("'orvexa-'yyyy-MM-dd'.mdb'");
    }

    // Opens the main window on the database and closes it, as the clerk does.
    void openAndClose() {
        // Builds the database module on this test's database file, so the program path plays no
        // part here. Both the close and the hidden window are checked.
        TDM dm(nullptr, db());
        TMainForm w(dm);
        w.show();
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }

    // Replaces the whole settings file with just the section and the Language key, so every other
    // setting starts at its default.
    void withLanguage(int dil) {
        writeFile(ini(), QByteArray("[ORVEXA]\nLanguage=") + QByteArray::number(dil) + "\n");
    }

  private slots:
    // The program path is set before the database is created. The database gets the one operator
    // Demo with password demo, which the full start-up test logs in with.
    void initTestCase() {
        QVERIFY(dir.isValid());
        SetProgramFilePath(dir.filePath("orvexa"));
        CreateDatabase(db(), "Demo", "demo");
        SetPrompts(&shown);
    }
    // Yedek is removed both as a folder and as a plain file, since a slot may leave a file in its
    // place. The global settings go back to their defaults so one slot's values cannot leak into
    // the next.
    void init() {
        QFile::remove(ini());
        QDir(yedek()).removeRecursively();
        QFile::remove(yedek());
        shown.shown.clear();
        AppSettings = TAppSettings{};
    }
    // Unhooks the recorder before the test object, and shown with it, is destroyed.
    void cleanupTestCase() { SetPrompts(nullptr); }

    // The zero-delay timer fires inside the login's modal loop and closes the login. A cancelled
    // login must end start-up with 0, no operator, no main window and no settings file.
    void loginCancelledLeavesNoSettings() {
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        QCOMPARE(StartOrvexa(), 0);
        QVERIFY(OperatorName.isEmpty());
        QVERIFY(!QFile::exists(ini()));
        QVERIFY(!mainWindow());
    }

    // A damaged database file is said before anybody logs in, with the
    // backups beside it, and the program ends without opening it.
    void damagedDatabaseStopsStartUp() {
        // A sound copy is kept so the ScopeExit can put the database back and remove Yedek, even
        // when a QVERIFY returns early.
        const QString copy = dir.filePath("sound.mdb");
        QFile::remove(copy);
        QVERIFY(QFile::copy(db(), copy));
        const ScopeExit restore([&] {
            RemoveDatabaseFiles(db());
            QFile::copy(copy, db());
            QDir(dir.filePath("Yedek")).removeRecursively();
        });
        // The database files are replaced by 8192 'x' bytes, which are no database. A backup is
        // placed in Yedek for the message to list.
        RemoveDatabaseFiles(db());
        writeFile(db(), QByteArray(8192, 'x'));
        QVERIFY(QDir().mkpath(dir.filePath("Yedek")));
        QVERIFY(QFile::copy(copy, dir.filePath("Yedek/orvexa-2026-12-11.mdb")));
        bool loginShown = false;
        // The timers end with the test: one that has not fired must not
        // reach into a later one.
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            // Whatever shows first; a login still open is closed.
            if (qobject_cast<TUserForm*>(QApplication::activeModalWidget())) loginShown = true;
        });
        // A fallback: after three seconds any modal window still open is closed, so a start-up
        // that shows a login cannot hang the test.
        QTimer::singleShot(3000, &scope, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        // Start-up must return 1 without showing the login. Exactly one message is expected: it
        // starts with the native database path and the Turkish damaged-file wording, and it names
        // the backup.
        QCOMPARE(StartOrvexa(), 1);
        QVERIFY(!loginShown);
        QVERIFY(OperatorName.isEmpty());
        QVERIFY(!mainWindow());
        QCOMPARE(shown.shown.size(), 1);
        const QString text = shown.shown[0].text;
        QVERIFY2(text.startsWith(QDir::toNativeSeparators(db()) +
                                 QString::fromUtf8(" veritabanı dosyası bozuk:\n")),
                 qPrintable(text));
        QVERIFY2(text.contains("orvexa-2026-12-11.mdb"), qPrintable(text));
        QVERIFY(!QFile::exists(ini()));
    }

    // A sound database that cannot be used now is not said damaged at
    // start-up: the login tells the cause and what to do, in the language of
    // the start (Turkish: the settings are not read before the login), and
    // opens empty; closing it ends the program. The file keeps every byte
    // and no settings are written.
    void soundDatabaseNotUsableAtStartUp_data() {
        // Each row pairs a cause understood by TroubledSite::cause with the Turkish sentence the
        // login must contain for it.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::newRow("held by another program")
            << "held"
            << "Veritabanı başka bir program tarafından kullanılıyor.";
        QTest::newRow("its folder read-only") << "folder"
                                              << "Veritabanı dosyasına yazılamıyor.";
        QTest::newRow("the file read-only") << "file"
                                            << "Veritabanı dosyasına yazılamıyor.";
        QTest::newRow("the disk full") << "full"
                                       << "Veritabanının bulunduğu disk dolu.";
    }
    void soundDatabaseNotUsableAtStartUp() {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        // Only the disk-full row needs the small disk. Either step can report that this machine
        // cannot make the cause, and the row is then skipped instead of failing.
        TroubledSite site(db(), cause == "full", dir.filePath("orvexa"));
        if (!site.failure().isEmpty()) QSKIP(qPrintable(site.failure()));
        // The database bytes are taken before the cause, so the comparison after release() proves
        // that start-up wrote nothing to the file.
        const QByteArray before = FileBytes(site.db());
        site.cause(cause);
        if (!site.failure().isEmpty()) QSKIP(qPrintable(site.failure()));
        int result = -1;
        {
            // The closer lives only in this scope, so its timer stops before the assertions. It
            // must have closed the login and nothing else, and that login must have offered no
            // operators.
            ModalCloser closer;
            result = StartOrvexa();
            QCOMPARE(closer.closed, QStringList{"TUserForm"});
            QCOMPARE(closer.loginNames, 0);
        }
        QCOMPARE(result, 0);
        QVERIFY(!mainWindow());
        QCOMPARE(shown.shown.size(), 1);
        const QString text = shown.shown[0].text;
        QVERIFY2(text.contains(said) && !saysDamaged(text), qPrintable(text));
        // Lifting the cause first lets the file be read back in full before its bytes are
        // compared.
        site.release();
        QVERIFY(FileBytes(site.db()) == before);
        QVERIFY(!QFile::exists(site.ini()));
    }

    // The same when the main window opens: it tells the cause in its
    // language as it shows, with the database's words on a detail line; the
    // next command that needs the database tells it again; nothing calls the
    // file damaged and the file keeps every byte.
    void soundDatabaseNotUsableInTheMainWindow_data() {
        // dil 1 is English and 2 is Turkish. The row names say which language the said sentence is
        // in.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("dil");
        QTest::addColumn<QString>("said");
        QTest::newRow("held by another program, English")
            << "held" << 1
            << "The database is in use by another program. Close that program or wait a moment, "
               "then try again.";
        QTest::newRow("its folder read-only, Turkish")
            << "folder" << 2
            << "Veritabanı dosyasına yazılamıyor. Dosya ve klasörü bu kullanıcı için yazılabilir "
               "olmalıdır; site yöneticisine başvurun.";
        QTest::newRow("the file read-only, English")
            << "file" << 1
            << "The database file cannot be written. The file and its folder must be writable "
               "for this user; ask the site's administrator.";
        QTest::newRow("the disk full, Turkish")
            << "full" << 2
            << "Veritabanının bulunduğu disk dolu. Diskte yer açın, sonra yeniden deneyin.";
    }
    void soundDatabaseNotUsableInTheMainWindow() {
        QFETCH(QString, cause);
        QFETCH(int, dil);
        QFETCH(QString, said);
        TroubledSite site(db(), cause == "full", dir.filePath("orvexa"));
        if (!site.failure().isEmpty()) QSKIP(qPrintable(site.failure()));
        // The language goes into the site's own settings file, since TDM and the settings work in
        // the site folder while the site lives.
        writeFile(site.ini(), "[ORVEXA]\nLanguage=" + QByteArray::number(dil) + "\n");
        const QByteArray before = FileBytes(site.db());
        site.cause(cause);
        if (!site.failure().isEmpty()) QSKIP(qPrintable(site.failure()));
        {
            TDM dm;
            dm.adoCon.setBusyTimeoutMs(300);
            TMainForm w(dm);
            // Building the window shows nothing. The cause is told only when the window shows, as
            // exactly one Error with two lines: the sentence, then a detail line whose prefix
            // follows the language.
            QVERIFY(shown.shown.isEmpty());  // told once the window shows
            w.show();
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Error);
            const QStringList lines = shown.shown[0].text.split('\n');
            QCOMPARE(lines[0], said);
            QVERIFY2(lines.size() == 2 && lines[1].startsWith(dil == 1 ? "Detail: " : "Ayrıntı: "),
                     qPrintable(shown.shown[0].text));
            // cxButton3 opens the operations list, which needs the database. The closer shuts any
            // window it opens, and every message after the first must repeat the cause.
            ModalCloser closer;
            w.cxButton3->click();
            QVERIFY(shown.shown.size() >= 2);
            for (const auto& m : shown.shown.mid(1))
                QVERIFY2(m.text.contains(said), qPrintable(m.text));
            w.close();
        }
        // shown.texts() covers every message of the run, not only those checked above, so no
        // damaged-file wording can pass unseen.
        for (const QString& text : shown.texts()) QVERIFY2(!saysDamaged(text), qPrintable(text));
        site.release();
        QVERIFY(FileBytes(site.db()) == before);
    }

    // Without the receipt font's files the clerk is warned; with them, not.
    void receiptFontWarning() {
        // With no argument the machine's own font files are looked up, so this row expects them to
        // be installed. An empty folder must produce a warning naming both font files and the
        // package that supplies them.
        QCOMPARE(ReceiptFontWarning(), QString());
        QTemporaryDir empty;
        const QString warning = ReceiptFontWarning(empty.path());
        QVERIFY2(warning.contains("LiberationSans-Regular.ttf") &&
                     warning.contains("LiberationSans-Bold.ttf") &&
                     warning.contains("fonts-liberation2"),
                 qPrintable(warning));
    }

    // The zero-delay timer drives the login from inside its modal loop. QVERIFY there returns only
    // from the lambda, so a missing login shows up as a failure while start-up keeps waiting.
    void fullStartUpWritesSettingsInOrder() {
        bool sawMain = false;
        QTimer::singleShot(0, [&] {
            auto* login = qobject_cast<TUserForm*>(QApplication::activeModalWidget());
            QVERIFY(login);
            login->cxName->setCurrentIndex(login->cxName->findText("Demo"));
            QTest::keyClicks(login->PassEdit, "demo");
            // The OK button is enabled only after the password is checked, so QTRY polls instead
            // of clicking at once.
            QTRY_VERIFY(login->cxButton1->isEnabled());  // once the password is checked
            QTest::mouseClick(login->cxButton1, Qt::LeftButton);
            // This inner timer runs 50 ms after the login, once the main window is up. It checks
            // that the idle callback and the link port are installed, then closes the window,
            // which lets StartOrvexa return.
            QTimer::singleShot(50, [&] {
                TMainForm* m = mainWindow();
                QVERIFY(m);
                sawMain = m->isVisible();
                QVERIFY(InstalledIdleCallback());
                QVERIFY(LinkPort());
                m->close();
            });
        });
        QCOMPARE(StartOrvexa(), 0);
        QVERIFY(sawMain);
        QCOMPARE(OperatorName, QString("Demo"));
        // The settings file is written in exactly this key order: the section, then sixteen keys
        // with their defaults, Language 1 and YedekGun 30 included.
        QCOMPARE(fileLines(ini()),
                 QStringList({"[ORVEXA]", "COM=1", "Kontor=100", "SeriNo=0", "FaturaNo=AB1234",
                              "T1=25", "T2=25", "T3=25", "T4=25", "T0=25", "CokluTarifeAktif=1",
                              "TarifeYapisi=1", "DusukAlarm=10", "TahsilatYeri=ABCD", "SITE=-",
                              "Language=1", "YedekGun=30"}));
        QVERIFY(shown.shown.isEmpty());
        // The day's backup of the database.
        QCOMPARE(backups(), QStringList{backupName(QDate::currentDate())});
    }

    // The saved language at the first showing, and what the menu marks.
    void savedLanguage_data() {
        // Values 1 to 3 are accepted; only 2 checks the Turkish menu entry, though 3 also gets the
        // Turkish title. 7 and 0 are refused, fall back to English with one warning, and leave the
        // English entry checked.
        QTest::addColumn<int>("dil");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("turkishChecked");
        QTest::addColumn<bool>("refused");
        QTest::newRow("English") << 1 << kTitleEn << false << false;
        QTest::newRow("Turkish") << 2 << kTitleTr << true << false;
        QTest::newRow("third column") << 3 << kTitleTr << false << false;
        // Refused when read: English, the default.
        QTest::newRow("out of range") << 7 << kTitleEn << false << true;
        QTest::newRow("zero") << 0 << kTitleEn << false << true;
    }
    void savedLanguage() {
        QFETCH(int, dil);
        QFETCH(QString, title);
        QFETCH(bool, turkishChecked);
        QFETCH(bool, refused);
        withLanguage(dil);
        {
            TDM dm(nullptr, db());
            TMainForm w(dm);
            w.show();
            QCOMPARE(w.windowTitle(), title);
            QCOMPARE(w.dxBarButton3->isChecked(), turkishChecked);
            QCOMPARE(w.dxBarButton4->isChecked(), !turkishChecked);
            // A refused value leaves Dil at 1 and yields a single Warning that quotes the value
            // and the allowed range. The active language is then checked to be 1 as well.
            QCOMPARE(AppSettings.Dil, refused ? 1 : dil);
            QCOMPARE(shown.shown.size(), refused ? 1 : 0);
            if (refused) {
                QCOMPARE(shown.shown[0].kind, Prompts::Kind::Warning);
                const QString text = shown.shown[0].text;
                QVERIFY2(text.contains(QString("Language = \"%1\": allowed is a whole number from "
                                               "1 to 3; the default 1 is used.")
                                           .arg(dil)),
                         qPrintable(text));
                QCOMPARE(w.siLang1.ActiveLanguage(), 1);
            }
            w.close();
        }
        // A refused value stays in the file as it was.
        QVERIFY(fileLines(ini()).contains(QString("Language=%1").arg(dil)));
    }

    // The values the settings file holds beyond what their fields take are
    // told once at each start, in one message in the language of the
    // settings; their lines stay until the clerk changes the setting.
    void refusedSettingsAreTold() {
        // The file has a comment line, CR LF endings and four refused values. COM 999 is above
        // 255, Kontor 70000 above 65535, T0 uses a decimal comma, and SITE is 3000 characters
        // long.
        const QByteArray site(3000, 's');
        const QByteArray file =
            "; eski\r\n[ORVEXA]\r\nLanguage=2\r\nCOM=999\r\nKontor=70000\r\n"
            "T0=12,5\r\nSITE=" +
            site + "\r\n";
        writeFile(ini(), file);
        // Two starts on the same file: the refused lines stay, so each start must report them
        // again in one Turkish message.
        for (int start = 0; start < 2; ++start) {
            shown.shown.clear();
            {
                TDM dm(nullptr, db());
                TMainForm w(dm);
                w.show();
                QCOMPARE(w.windowTitle(), QString(kTitleTr));
                QCOMPARE(AppSettings.PortNum, quint8(1));
                QCOMPARE(AppSettings.Param.Kontor, quint16(100));
                QCOMPARE(AppSettings.Param.T0, 25.0);
                QCOMPARE(AppSettings.SiteIsmi, QString("-"));
                QCOMPARE(shown.shown.size(), 1);
                QCOMPARE(shown.shown[0].kind, Prompts::Kind::Warning);
                const QStringList lines = shown.shown[0].text.split('\n');
                // A header naming the file, then one line per refused key in file order. The long
                // SITE value is cut and its length noted, keeping the line under 400 characters.
                QCOMPARE(lines.size(), 5);
                QVERIFY2(lines[0].startsWith(ini() + " ayar dosyasındaki"), qPrintable(lines[0]));
                QVERIFY2(lines[1].startsWith("COM = \"999\": izin verilen 1 ile 255"),
                         qPrintable(lines[1]));
                QVERIFY2(lines[2].startsWith("Kontor = \"70000\": izin verilen 0 ile 65535"),
                         qPrintable(lines[2]));
                QVERIFY2(lines[3].startsWith("T0 = \"12,5\""), qPrintable(lines[3]));
                QVERIFY2(lines[4].contains("(3000 karakter, burada kısaltıldı)"),
                         qPrintable(lines[4]));
                QVERIFY(lines[4].size() < 400);
                w.close();
            }
            QCOMPARE(shown.shown.size(), 1);  // nothing more at the close
            // Nothing changed in the run: every byte kept, the keys the file
            // lacked added after its last key.
            const QByteArray after = [this] {
                QFile f(ini());
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            QVERIFY2(after.startsWith(file), after.left(200).constData());
            QVERIFY(!after.mid(file.size()).contains("COM=") &&
                    !after.mid(file.size()).contains("SITE="));
        }
    }

    // A refused setting that the clerk sets during the run is written.
    void refusedSettingChangedIsWritten_data() {
        // Each row lists lines the file must hold after the close. A setting the clerk changes
        // replaces its refused line; the other refused line stays.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("lines");  // lines of the file after the close
        QTest::newRow("nothing done") << "none" << QStringList{"COM=999", "Language=7"};
        QTest::newRow("English chosen, the default")
            << "english" << QStringList{"COM=999", "Language=1"};
        QTest::newRow("Turkish chosen") << "turkish" << QStringList{"COM=999", "Language=2"};
        QTest::newRow("a port chosen") << "port" << QStringList{"COM=5", "Language=7"};
    }
    void refusedSettingChangedIsWritten() {
        QFETCH(QString, action);
        QFETCH(QStringList, lines);
        // The device folder is redirected to an empty temporary one, and a ports folder beside the
        // program gets a com5 entry linked to /dev/null. The ScopeExit undoes both even when a
        // check fails.
        QTemporaryDir devices;
        SetDeviceFolder(devices.path());
        const ScopeExit restore([this] {
            SetDeviceFolder(QString());
            QDir(dir.filePath("ports")).removeRecursively();
        });
        QVERIFY(QDir(dir.path()).mkdir("ports"));
        QVERIFY(QFile::link("/dev/null", dir.filePath("ports/com5")));
        // Both values are refused, so the window opens with one warning. That count is checked
        // before anything is changed.
        writeFile(ini(), "[ORVEXA]\nCOM=999\nLanguage=7\n");
        {
            TDM dm(nullptr, db());
            TMainForm w(dm);
            w.show();
            QCOMPARE(shown.shown.size(), 1);
            if (action == "english") w.dxBarButton4->trigger();
            if (action == "turkish") w.dxBarButton3->trigger();
            if (action == "port") {
                // Fires inside the port window's modal loop, picks COM5 and presses OK. If some
                // other window is active it does nothing, and the PortNum check then fails.
                QTimer::singleShot(0, [] {
                    auto* f = qobject_cast<TComPortForm*>(QApplication::activeModalWidget());
                    if (!f) return;
                    f->ComCombo->setCurrentIndex(f->ComCombo->findText("COM5"));
                    QTest::mouseClick(f->btOK, Qt::LeftButton);
                });
                w.dxBarButton1->trigger();
                QCOMPARE(AppSettings.PortNum, quint8(5));
            }
            w.close();
        }
        const QStringList file = fileLines(ini());
        for (const QString& line : lines) QVERIFY2(file.contains(line), qPrintable(file.join('|')));
        // Exactly one COM line and one Language line: a changed value overwrites its line rather
        // than adding a second.
        QCOMPARE(file.filter(QRegularExpression("^(COM|Language)=")).size(), 2);
    }

    // A settings file that cannot be read faithfully is said at the start,
    // the program runs on the defaults and never writes the file.
    void unreadableSettingsAreLeftAlone() {
        // UTF-16LE without a byte-order mark cannot be told apart from other text. The settings
        // must fall back to defaults with English title, port 1 and SITE "-", plus one Warning
        // saying why.
        QStringEncoder wide(QStringEncoder::Utf16LE);  // no byte-order mark
        const QByteArray file = wide(QString("[ORVEXA]\r\nCOM=3\r\nLanguage=2\r\nSITE=Güneş\r\n"));
        writeFile(ini(), file);
        {
            TDM dm(nullptr, db());
            TMainForm w(dm);
            w.show();
            QCOMPARE(w.windowTitle(), QString(kTitleEn));
            QCOMPARE(AppSettings.PortNum, quint8(1));
            QCOMPARE(AppSettings.SiteIsmi, QString("-"));
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Warning);
            QVERIFY2(shown.shown[0].text.startsWith(
                         "The settings file " + ini() +
                         " cannot be read: it is written in UTF-16 or UTF-32 without a byte-order "
                         "mark. The program runs on its default settings"),
                     qPrintable(shown.shown[0].text));
            // Choosing Turkish would normally be saved. The file must still come back byte for
            // byte, and no second message may appear at close.
            w.dxBarButton3->trigger();
            w.close();
        }
        QCOMPARE(shown.shown.size(), 1);
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
    }

    // Notepad's "Unicode": UTF-16 with its byte-order mark, CR LF, is read
    // and written back so.
    void utf16SettingsKeepTheirEncoding() {
        // Builds the same UTF-16LE file with byte-order mark and CR LF, varying only the Language
        // value, so what is written back can be compared with what was read.
        const auto file = [](const char* language) {
            QStringEncoder le(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
            return QByteArray(le(QString("; Şube ayarları\r\n[ORVEXA]\r\nSITE=Güneş Sitesi İş "
                                         "Merkezi\r\nLanguage=%1\r\nCOM=1\r\nKontor=100\r\n"
                                         "SeriNo=0\r\nFaturaNo=AB1234\r\nT1=25\r\nT2=25\r\n"
                                         "T3=25\r\nT4=25\r\nT0=25\r\nCokluTarifeAktif=1\r\n"
                                         "TarifeYapisi=1\r\nDusukAlarm=10\r\nTahsilatYeri=ABCD\r\n"
                                         "YedekGun=30\r\n")
                                     .arg(language)));
        };
        writeFile(ini(), file("2"));
        {
            TDM dm(nullptr, db());
            TMainForm w(dm);
            w.show();
            QCOMPARE(w.windowTitle(), QString(kTitleTr));
            QCOMPARE(AppSettings.SiteIsmi, QString("Güneş Sitesi İş Merkezi"));
            QVERIFY(shown.shown.isEmpty());
            // Switching to English and closing must yield the builder's output for "1". Encoding,
            // mark, comment, key order and line endings are all kept; only Language changes.
            w.dxBarButton4->trigger();
            w.close();
        }
        QVERIFY(shown.shown.isEmpty());
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file("1"));
    }

    // Every caption of the window in both languages, as the user sees them.
    void captions_data() {
        // Each row names a window element and its English and Turkish captions. A ".hint" suffix
        // means the action's tooltip; the cxButton3 English caption keeps its trailing space.
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("turkish");
        QTest::newRow("title") << "TMainForm" << kTitleEn << kTitleTr;
        QTest::newRow("cxButton1") << "cxButton1"
                                   << "Define Subscriber"
                                   << "Abone Tanımla";
        QTest::newRow("cxButton4") << "cxButton4"
                                   << "Read the Card"
                                   << "Kart Oku";
        QTest::newRow("cxButton2") << "cxButton2"
                                   << "Write to the Card"
                                   << "Kart Yükle";
        QTest::newRow("cxButton3") << "cxButton3"
                                   << "Current Account "
                                   << "Cari Hesap";
        QTest::newRow("System") << "dxBarSubItem1"
                                << "System"
                                << "Sistem";
        QTest::newRow("Language") << "dxBarSubItem2"
                                  << "Language"
                                  << "Dil Seçimi";
        QTest::newRow("dxBarButton1") << "dxBarButton1"
                                      << "Com Port Settings"
                                      << "Com Port Seçimi";
        QTest::newRow("dxBarButton2") << "dxBarButton2"
                                      << "User Settings"
                                      << "Kullanıcı Tanımları";
        QTest::newRow("dxBarButton3") << "dxBarButton3"
                                      << "Turkish"
                                      << "Türkçe";
        QTest::newRow("dxBarButton4") << "dxBarButton4"
                                      << "English"
                                      << "İngilizce";
        QTest::newRow("hint 1") << "dxBarButton1.hint"
                                << "Choose COM Port"
                                << "Com Port Seçimi";
        QTest::newRow("hint 2") << "dxBarButton2.hint"
                                << "User definition"
                                << "Kullanıcı Tanımları";
        // Their Turkish hints are empty: English stays after switching back.
        QTest::newRow("hint 3") << "dxBarButton3.hint"
                                << "Turkish"
                                << "Turkish";
        QTest::newRow("hint 4") << "dxBarButton4.hint"
                                << "English"
                                << "English";
    }
    void captions() {
        QFETCH(QString, element);
        QFETCH(QString, english);
        QFETCH(QString, turkish);
        withLanguage(2);
        TDM dm(nullptr, db());
        TMainForm w(dm);
        w.show();
        // The part before the first dot is the object name. Lookup tries the title, then a button,
        // then a menu, then an action. "<missing>" makes the compare fail and show which element
        // was not found.
        auto text = [&] {
            const QString name = element.section('.', 0, 0);
            const bool hint = element.endsWith(".hint");
            if (name == "TMainForm") return w.windowTitle();
            if (auto* b = w.findChild<QPushButton*>(name)) return b->text();
            if (auto* m = w.findChild<QMenu*>(name)) return m->title();
            if (auto* a = w.findChild<QAction*>(name)) return hint ? a->toolTip() : a->text();
            return QString("<missing>");
        };
        // A button's caption fits on it in either language.
        auto fits = [&] {
            auto* b = w.findChild<QPushButton*>(element);
            return !b || b->fontMetrics().horizontalAdvance(b->text()) + 12 <= b->width();
        };
        // The window starts in Turkish. Switching to English and back checks that each switch
        // reapplies every caption and updates Dil and the menu marks.
        w.dxBarButton4->trigger();
        QCOMPARE(text(), english);
        QVERIFY(fits());
        QCOMPARE(AppSettings.Dil, 1);
        w.dxBarButton3->trigger();
        QCOMPARE(text(), turkish);
        QVERIFY(fits());
        QCOMPARE(AppSettings.Dil, 2);
        QVERIFY(w.dxBarButton3->isChecked() && !w.dxBarButton4->isChecked());
    }

    // Choosing English in a Turkish start must leave Language=1 in the file after close.
    void switchedLanguageIsSaved() {
        withLanguage(2);
        {
            TDM dm(nullptr, db());
            TMainForm w(dm);
            w.show();
            w.dxBarButton4->trigger();
            w.close();
        }
        QVERIFY(fileLines(ini()).contains("Language=1"));
    }

    // An error that a command leaves unhandled is shown; the program goes on.
    void unhandledErrorIsShown() {
        // The exception leaves a slot. The test relies on the TApplication built in main to turn
        // it into an Error message with the exception's text. A second click must give a second
        // message, so the program keeps handling events.
        QPushButton button("boom");
        QObject::connect(&button, &QPushButton::clicked,
                         [] { throw std::runtime_error("Disk gone"); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown.shown.size(), 1);
        QCOMPARE(shown.shown[0].kind, Prompts::Kind::Error);
        QCOMPARE(shown.shown[0].text, QString("Disk gone"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown.shown.size(), 2);
    }

    // While a device exchange waits, the installed callback handles events.
    void idleCallbackProcessesEvents() {
        TDM dm(nullptr, db());
        TMainForm w(dm);
        // Building the main window installs the database module's port as the link port.
        QCOMPARE(LinkPort(), dm.Com.get());
        bool ran = false;
        // The callback must run the queued zero-delay timer before it returns, and must leave the
        // abort flag false.
        QTimer::singleShot(0, [&] { ran = true; });
        bool abort = false;
        InstalledIdleCallback()(abort);
        QVERIFY(ran);
        QVERIFY(!abort);
    }

    // The buttons open their windows; an operation a crash left pending is
    // offered as soon as the main window shows.
    void buttonsAndPendingOperations() {
        QString opened;
        // Each click opens a modal window and blocks, so the closer is queued just before each
        // click and runs inside that window's loop.
        auto closeModal = [&opened] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                opened = m->objectName();
                m->close();
            }
        };
        TDM dm(nullptr, db());
        {
            TMainForm w(dm);
            w.show();
            // Waiting 50 ms gives anything pending a chance to show before the check that no modal
            // window is open.
            QTest::qWait(50);
            QVERIFY(!QApplication::activeModalWidget());  // nothing pending
            QTimer::singleShot(0, closeModal);
            w.cxButton2->click();
            QCOMPARE(opened, QString("TYukleForm"));
            QTimer::singleShot(0, closeModal);
            w.cxButton4->click();
            QCOMPARE(opened, QString("TOkuForm"));
            w.close();
        }
        // A pending operation is left in the database. The next main window must offer it by
        // showing TBekleyenForm, and QTRY waits for that. It is discarded afterwards so later
        // slots see none.
        TPendingIslem p;
        p.row.ISIM = "Ali";
        const qint64 id = dm.BeginPending(p);
        opened.clear();
        {
            TMainForm w(dm);
            QTimer::singleShot(100, closeModal);
            w.show();
            QTRY_COMPARE(opened, QString("TBekleyenForm"));
            w.close();
        }
        dm.DiscardPending(id);
    }

    // Mended: an operation recorded when the entries are settled at start-up
    // was recorded before the session's mark began, so a crash right after
    // lost its receipt for good. It is in the mark like every other.
    void settlementAtStartIsInTheSessionMark() {
        TDM dm(nullptr, db());
        TPendingIslem p;
        p.row.ISIM = "Ali";
        // A fixed creation time keeps the pending operation independent of the clock.
        p.created = QDateTime(QDate(2024, 1, 2), QTime(9, 0));
        dm.BeginPending(p);
        int recorded = 0;
        QList<int> marked;
        {
            TMainForm w(dm);
            // Runs once the pending window has shown. The scripted Yes and reason answer the
            // window's questions, the operation is recorded by hand, and the newest operation id
            // and the session mark's unfinished ids are taken right away.
            QTimer::singleShot(100, [&] {
                auto* form = qobject_cast<TBekleyenForm*>(QApplication::activeModalWidget());
                QVERIFY(form);
                shown.answers = {QMessageBox::Yes};
                shown.textAnswers = {"Kart kayboldu; abone yüklendiğini gösterdi"};
                form->cxButton2Click();  // recorded by hand; the window closes, none left
                recorded = dm.FindIslemlerMaxId();
                marked = TSessionMark(SessionMarkPath()).Unfinished().value_or(QList<int>());
            });
            w.show();
            QTRY_VERIFY(recorded > 0);
            QVERIFY(!QApplication::activeModalWidget());
            w.close();
        }
        // The operation recorded at start-up must be among the session mark's unfinished ids, and
        // no pending operation may remain.
        QVERIFY2(marked.contains(recorded), qPrintable(QString::number(recorded)));
        QVERIFY(dm.PendingIslemler().isEmpty());
    }

    // "Abone Tanımla" opens the subscriber registry, "Cari Hesap" the
    // operations.
    void recordsOpen_data() {
        // The button number picks cxButton1 or cxButton3; window is the object name of the modal
        // window it must open.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("Abone Tanımla") << 1 << "TAboneForm";
        QTest::newRow("Cari Hesap") << 3 << "TIslemlerForm";
    }
    void recordsOpen() {
        QFETCH(int, button);
        QFETCH(QString, window);
        TDM dm(nullptr, db());
        TMainForm w(dm);
        w.show();
        QString opened;
        // Queued before the click so it runs inside the opened window's modal loop, records the
        // window's name and closes it.
        QTimer::singleShot(0, [&opened] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                opened = m->objectName();
                m->close();
            }
        });
        (button == 1 ? w.cxButton1 : w.cxButton3)->click();
        QCOMPARE(opened, window);
        QVERIFY(shown.shown.isEmpty());
        w.close();
    }

    // "Com Port Seçimi": a port chosen with OK is the setting; closed, or
    // the ports unreadable (shown), the setting stays.
    void portChoice_data() {
        // portNum is the setting expected after the dialog. The test sets 3 first, so only OK with
        // COM5 changes it.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("portNum");
        QTest::newRow("chosen") << "ok" << 5;
        QTest::newRow("closed") << "close" << 3;
        QTest::newRow("ports unreadable") << "unreadable" << 3;
    }
    void portChoice() {
        QFETCH(QString, how);
        QFETCH(int, portNum);
        QTemporaryDir devices;
        SetDeviceFolder(devices.path());
        // The ports entry may be a folder or a plain file, so both removals run.
        const ScopeExit restore([this] {
            SetDeviceFolder(QString());
            QDir(dir.filePath("ports")).removeRecursively();
            QFile::remove(dir.filePath("ports"));
        });
        // A plain file named ports stands where the port folder should be, so the port list cannot
        // be read.
        if (how == "unreadable") {
            QFile f(dir.filePath("ports"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir(dir.path()).mkdir("ports"));
            for (const char* n : {"com3", "com5"})
                QVERIFY(QFile::link("/dev/null", dir.filePath("ports/") + n));
        }
        TDM dm(nullptr, db());
        TMainForm w(dm);
        w.show();
        // Set after the window shows, so the dialog's preselected port comes from this value:
        // COM3.
        AppSettings.PortNum = 3;
        QString opened;
        QString preselected;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TComPortForm*>(QApplication::activeModalWidget());
            if (!f) return;
            opened = f->objectName();
            preselected = f->ComCombo->currentText();
            // COM5 is picked in every row, but only OK keeps it; closing the window leaves the
            // setting at 3.
            f->ComCombo->setCurrentIndex(f->ComCombo->findText("COM5"));
            if (how == "ok")
                QTest::mouseClick(f->btOK, Qt::LeftButton);
            else
                f->close();
        });
        w.dxBarButton1->trigger();
        QCOMPARE(AppSettings.PortNum, quint8(portNum));
        // When the ports are unreadable the window never opens, and one Error names the ports
        // path.
        if (how == "unreadable") {
            QVERIFY(opened.isEmpty());
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Error);
            QVERIFY2(shown.shown[0].text.contains(dir.filePath("ports")),
                     qPrintable(shown.shown[0].text));
        } else {
            QCOMPARE(opened, QString("TComPortForm"));
            QCOMPARE(preselected, QString("COM3"));
            QVERIFY(shown.shown.isEmpty());
        }
        w.close();
    }

    void windowIsFixedAndMinimisable() {
        TDM dm(nullptr, db());
        TMainForm w(dm);
        w.show();
        // Equal minimum and maximum sizes fix the window. It must offer a minimise button but no
        // maximise button.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The four buttons must sit left to right in this order: 1, 4, 2, 3.
        const QList<QPushButton*> row = {w.cxButton1, w.cxButton4, w.cxButton2, w.cxButton3};
        for (int i = 1; i < row.size(); ++i) QVERIFY(row[i - 1]->x() < row[i]->x());
        w.close();
    }

    // A missing database is reported at start-up, and the window still opens.
    void missingDatabaseIsShown() {
        QTemporaryDir other;
        // The program path points into an empty folder. The ScopeExit restores the shared path
        // even if a check fails.
        SetProgramFilePath(other.filePath("orvexa"));
        const ScopeExit restore([this] { SetProgramFilePath(dir.filePath("orvexa")); });
        {
            TDM dm;
            TMainForm w(dm);
            w.show();
            // One message about the missing database, while the window still opens and stays
            // visible. The database must not be created in that folder.
            QCOMPARE(shown.shown.size(), 1);
            QVERIFY(shown.shown[0].text.contains("orvexa-db"));
            QVERIFY(w.isVisible());
            w.close();
        }
        QVERIFY(!QFile::exists(other.filePath("orvexa.mdb")));
    }

    // Each close keeps the day's backup in Yedek/ beside the database and the
    // newest YedekGun of them; 0 turns backups off.
    void closeBacksUp_data() {
        // before and after hold ages in days of the backups in Yedek.
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QList<int>>("before");  // backups of so many days ago
        QTest::addColumn<QList<int>>("after");
        // Example: 30 backups aged 1 to 30 plus today's make 31. The newest 30 are kept, aged 0 to
        // 29, so the one aged 30 is removed.
        QList<int> month, month0;
        for (int d = 1; d <= 30; ++d) month << d;
        for (int d = 0; d < 30; ++d) month0 << d;
        QTest::newRow("first close") << QByteArray() << QList<int>{} << QList<int>{0};
        QTest::newRow("the 31st oldest removed") << QByteArray() << month << month0;
        // With YedekGun 2, backups aged 1, 2 and 3 plus today's leave ages 0 and 1. With YedekGun
        // 0 no backup is made and none is removed.
        QTest::newRow("YedekGun 2")
            << QByteArray("YedekGun=2\n") << QList<int>{1, 2, 3} << QList<int>{0, 1};
        QTest::newRow("YedekGun 0 makes none")
            << QByteArray("YedekGun=0\n") << QList<int>{1, 2} << QList<int>{1, 2};
    }
    void closeBacksUp() {
        QFETCH(QByteArray, setting);
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        const QDate today(2026, 12, 12);
        // A fixed local clock makes the backup names predictable. The ScopeExit restores the real
        // clock even when a check fails.
        SetLocalClock([today] { return QDateTime(today, QTime(18, 30)); });
        const ScopeExit clock([] { SetLocalClock({}); });
        writeFile(ini(), "[ORVEXA]\n" + setting);
        if (!before.isEmpty()) {
            QVERIFY(QDir().mkpath(yedek()));
            const QString sample = dir.filePath("sample.mdb");
            QFile::remove(sample);
            // One real backup is made to a sample file and then copied under each older name. This
            // gives valid database files without a backup per day.
            BackupDatabase(db(), sample);
            for (int d : before)
                QVERIFY(QFile::copy(sample, yedek() + "/" + backupName(today.addDays(-d))));
        }
        openAndClose();
        QStringList expected;
        for (int d : after) expected << backupName(today.addDays(-d));
        // Sorted to match the name order of backups(). The newest date sorts last, so
        // expected.last() is today's backup whenever age 0 is expected.
        expected.sort();
        QCOMPARE(backups(), expected);
        QVERIFY(shown.shown.isEmpty());
        if (after.contains(0))
            QVERIFY(CheckDatabaseIntegrity(yedek() + "/" + expected.last()).ok());
        // YedekGun is written at close: 30 when the file had none, otherwise the line as given.
        QVERIFY(fileLines(ini()).contains(
            setting.isEmpty() ? QString("YedekGun=30") : QString::fromLatin1(setting.trimmed())));
    }

    // A second close the same day leaves the first backup as it was.
    void secondCloseSameDayMakesNone() {
        SetLocalClock([] { return QDateTime(QDate(2026, 5, 4), QTime(9, 0)); });
        const ScopeExit clock([] { SetLocalClock({}); });
        const QString backup = yedek() + "/" + backupName(QDate(2026, 5, 4));
        openAndClose();
        QVERIFY(QFile::exists(backup));
        // The first close makes today's backup. Its row count is taken before a subscriber is
        // added through a separate database module.
        const int abone = aboneCount(backup);
        {
            TDM dm(nullptr, db());
            QVERIFY(dm.dbAboneEkle("Gün İçinde", "", "", "", "55500011", "", "", "", 0, 1));
        }
        openAndClose();
        // After the second close the same day there is still one backup with its old count, while
        // the database has one more row.
        QCOMPARE(backups(), QStringList{backupName(QDate(2026, 5, 4))});
        QCOMPARE(aboneCount(backup), abone);
        QCOMPARE(aboneCount(db()), abone + 1);
    }

    // A backup that cannot be made is told in the window's language: that it
    // failed, its cause and what to do, then the failure's own words on a
    // line of their own; the window closes and the settings are written all
    // the same. A sound database is never called damaged there.
    void failedBackupIsToldAndClosingGoesOn_data() {
        // said holds the headline and the cause line, in the row's language. %1 is replaced by the
        // site's Yedek path before comparing.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("dil");
        QTest::addColumn<QStringList>("said");  // the lines before the detail; %1: Yedek
        const QString failedEn =
            "The daily backup of the database could not be made. The program closes all the "
            "same; tell the site's administrator.";
        const QString failedTr =
            "Veritabanının günlük yedeği alınamadı. Program yine de kapanıyor; site yöneticisine "
            "bildirin.";
        QTest::newRow("a file where the backup folder goes, English")
            << "blocked" << 1
            << QStringList{failedEn,
                           "The backup folder %1, or the database's folder, cannot be written. "
                           "Both must be writable for this user; ask the site's administrator."};
        QTest::newRow("a file where the backup folder goes, Turkish")
            << "blocked" << 2
            << QStringList{failedTr,
                           "%1 yedek klasörüne ya da veritabanının klasörüne yazılamıyor. İkisi "
                           "de bu kullanıcı için yazılabilir olmalıdır; site yöneticisine "
                           "başvurun."};
        QTest::newRow("held by another program, Turkish")
            << "held" << 2
            << QStringList{failedTr,
                           "Veritabanı dosyasını başka bir program tutuyor, bu yüzden "
                           "kopyalanamadı. O programı kapatın; yedek ORVEXA bir sonraki "
                           "kapanışında alınır."};
        QTest::newRow("the disk full, English")
            << "full" << 1
            << QStringList{failedEn,
                           "The disk is full. Make room on it; the backup is made when ORVEXA "
                           "next closes."};
    }
    void failedBackupIsToldAndClosingGoesOn() {
        QFETCH(QString, cause);
        QFETCH(int, dil);
        QFETCH(QStringList, said);
        TroubledSite site(db(), cause == "full", dir.filePath("orvexa"));
        if (!site.failure().isEmpty()) QSKIP(qPrintable(site.failure()));
        const QString yedek = site.folder() + "/Yedek";
        writeFile(site.ini(), "[ORVEXA]\nLanguage=" + QByteArray::number(dil) + "\n");
        // "blocked" is made here by a file standing where the Yedek folder goes;
        // TroubledSite::cause has no branch for it.
        if (cause == "blocked") writeFile(yedek, "a file where the folder should be");
        {
            TDM dm;
            TMainForm w(dm);
            w.show();
            QTest::qWait(50);  // the session begins
            // Between commands the program keeps the file closed: another
            // program may take it for itself.
            dm.adoCon.close();
            // The other causes are applied only after the session began, so the window opened
            // normally and only the close meets the cause.
            if (cause != "blocked") site.cause(cause);
            if (!site.failure().isEmpty()) QSKIP(qPrintable(site.failure()));
            QVERIFY(w.close());
        }
        // The cause is lifted before the checks so that Yedek and the settings file can be read
        // back.
        site.release();
        const QString headline = said[0];
        // The backup message is searched for by its headline, since in the full-disk row another
        // message comes first.
        const auto failure =
            std::find_if(shown.shown.cbegin(), shown.shown.cend(),
                         [&](const auto& m) { return m.text.startsWith(headline); });
        QVERIFY2(failure != shown.shown.cend(), qPrintable(shown.texts().join("\n--\n")));
        QCOMPARE(failure->kind, Prompts::Kind::Error);
        const QStringList lines = failure->text.split('\n');
        QStringList expected = said;
        expected.replaceInStrings("%1", yedek);
        QCOMPARE(lines.mid(0, said.size()), expected);
        // Exactly one detail line follows the said lines. No backup is left in Yedek, and the
        // message never calls the file damaged.
        QCOMPARE(lines.size(), said.size() + 1);
        QVERIFY2(lines.last().startsWith(dil == 1 ? "Detail: " : "Ayrıntı: "),
                 qPrintable(lines.last()));
        QVERIFY(!saysDamaged(failure->text));
        QVERIFY(!QDir(yedek).exists() || QDir(yedek).isEmpty());
        // In the full-disk row the settings write failed too and was told first. Otherwise it is
        // the only message, and the file holds the language and YedekGun 30.
        if (cause == "full") {
            // The settings could not be written either, and that was said first.
            QCOMPARE(shown.shown.size(), 2);
            QCOMPARE(shown.shown[0].text, "Unable to write to " + site.ini());
        } else {
            QCOMPARE(shown.shown.size(), 1);
            QVERIFY(fileLines(site.ini()).contains(QString("Language=%1").arg(dil)));
            QVERIFY(fileLines(site.ini()).contains("YedekGun=30"));
        }
    }

    // A settings file that is read but cannot be written when the window
    // closes: the settings' message names it.
    void unwritableSettingsAreReported() {
        TroubledSite site(db(), false, dir.filePath("orvexa"));
        writeFile(site.ini(), "[ORVEXA]\nCOM=3\n");
        // The settings file is made read-only after it was written. The row is skipped when this
        // machine cannot do that.
        ReadOnlyPath readOnly(site.ini());
        if (!readOnly.failure().isEmpty()) QSKIP(qPrintable(readOnly.failure()));
        {
            TDM dm;
            TMainForm w(dm);
            w.show();
            // COM=3 was read. Changing the port and marking COM as chosen makes the close try to
            // write the file.
            QCOMPARE(AppSettings.PortNum, quint8(3));
            AppSettings.PortNum = 4;
            AppSettings.Chose("COM");
            w.close();
        }
        QCOMPARE(shown.shown.size(), 1);
        // The only message is the write failure naming the file. After write access is restored
        // the file still holds its original two lines.
        QCOMPARE(shown.shown[0].text, QString("Unable to write to %1").arg(site.ini()));
        readOnly.undo();
        QCOMPARE(fileLines(site.ini()), QStringList({"[ORVEXA]", "COM=3"}));
    }

    // A settings file that is there but cannot be read is not taken for an
    // empty one: one message at the start says so in the active language,
    // the program runs on the defaults, and closing writes nothing there
    // (no "Unable to write" either).
    void settingsThatCannotBeReadAreToldAndKept_data() {
        // what picks how the file is made unreadable; reason is the phrase the message must give
        // for it.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder in its place") << "folder"
                                               << "a folder stands where the file should be";
        QTest::newRow("no right to read it") << "no access"
                                             << "this user may not read it";
    }
    void settingsThatCannotBeReadAreToldAndKept() {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        // Permissions do not stop root from reading, so the no-access row cannot be made there.
        if (what == "no access" && ::geteuid() == 0)
            QSKIP("root reads whatever the permissions say");
        TroubledSite site(db(), false, dir.filePath("orvexa"));
        const QByteArray file = "[ORVEXA]\nCOM=3\nLanguage=2\n";
        if (what == "folder") {
            // A folder takes the settings file's path, with a file of valid settings inside. That
            // file must not be read as the settings or changed.
            QVERIFY(QDir().mkdir(site.ini()));
            writeFile(site.ini() + "/inside.txt", file);
        } else {
            writeFile(site.ini(), file);
            // Write-only for the owner: the file exists but cannot be read.
            QVERIFY(QFile::setPermissions(site.ini(), QFileDevice::WriteOwner));
        }
        {
            TDM dm;
            TMainForm w(dm);
            w.show();
            // The file asks for Turkish and port 3. The defaults, English and port 1, prove it was
            // not read.
            QCOMPARE(w.windowTitle(), QString(kTitleEn));
            QCOMPARE(AppSettings.PortNum, quint8(1));
            QCOMPARE(shown.shown.size(), 1);
            QCOMPARE(shown.shown[0].kind, Prompts::Kind::Warning);
            QCOMPARE(shown.shown[0].text,
                     QString("The settings file %1 cannot be read: %2. The program runs on its "
                             "default settings and leaves the file as it is: it does not write "
                             "the file when it closes, so settings changed in this run are not "
                             "kept. Ask the site's administrator to make it a file that this "
                             "user can read and write, then start the program again.")
                         .arg(site.ini(), reason));
            // Choosing Turkish would normally be written at close. No further message may appear,
            // and the folder's content or the file's bytes must be unchanged.
            w.dxBarButton3->trigger();
            w.close();
        }
        QCOMPARE(shown.shown.size(), 1);
        if (what == "folder") {
            QCOMPARE(QDir(site.ini()).entryList(QDir::Files), QStringList{"inside.txt"});
            QCOMPARE(FileBytes(site.ini() + "/inside.txt"), file);
        } else {
            // Read access is restored before the bytes are read back for comparison.
            QVERIFY(QFile::setPermissions(site.ini(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(FileBytes(site.ini()), file);
        }
    }
};

// The program's own application object, as the program runs with it.
int main(int argc, char** argv) {
    // unhandledErrorIsShown depends on this object to show a slot's exception and keep running.
    TApplication app(argc, argv);
    MainWindowTest test;
    // qExec runs the private slots in declaration order, with init() before each. Data rows run
    // one by one.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
