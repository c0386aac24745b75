#include "startup.h"

#include <QFutureWatcher>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <clocale>

#include "busypointer.h"
#include "databasecheck.h"
#include "databasetexts.h"
#include "mainform.h"
#include "prompts.h"
#include "receipt.h"
#include "tdm.h"
#include "userform.h"

// The last net: every command catches its own errors; one that escapes is
// still shown rather than ending the program.
bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowMessage(activeWindow(), Prompts::Kind::Error, QString::fromStdString(e.what()));
    }
    return false;
}

int StartOrvexa() {
    // The program's own numbers use "." whatever the user's locale: every
    // number is formatted and read with QLocale::c(), and the C library's
    // numeric locale stays "C". The user's regional settings are left alone.
    std::setlocale(LC_NUMERIC, "C");

    // The login dialog is not the program's last window.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The database file is checked while the clerk logs in: a damaged file
    // stops the program before anything is written into it. A small file is
    // checked before the login shows, so that its message comes alone.
    // The settings name the site's database: the file, or a server.
    QString siteProblem;
    const TDatabaseSite site = ReadDatabaseSite(SettingsPath(), DatabasePath(), &siteProblem);
    if (!siteProblem.isEmpty()) {
        ShowMessage(nullptr, Prompts::Kind::Error, siteProblem);
        return 1;
    }
    // A file site follows the program's folder.
    SetActiveDatabaseSite(site.isServer() ? std::optional(site) : std::nullopt);
    const QString path = site.path;
    // A server checks its own pages; the file is checked here.
    QFuture<TDatabaseCheck> check = QtConcurrent::run([path, server = site.isServer()] {
        return server ? TDatabaseCheck{} : QuickCheckDatabase(path);
    });
    for (int i = 0; i < 30 && !check.isFinished(); ++i) QThread::msleep(10);
    const auto damaged = [&check] { return check.isFinished() && check.result().damaged(); };
    OperatorName.clear();
    if (!damaged()) {
        TUserForm login;
        QFutureWatcher<TDatabaseCheck> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &login, [&] {
            if (damaged()) login.reject();
        });
        watcher.setFuture(check);
        if (login.exec() == QDialog::Accepted) OperatorName = login.Op;
    }
    if (!check.isFinished()) {
        BusyPointer busy;
        check.waitForFinished();
    }
    if (damaged()) {
        OperatorName.clear();
        ShowMessage(nullptr, Prompts::Kind::Error,
                    DamagedDatabaseText(path, check.result().problems, DatabaseBackups(path)));
        return 1;
    }
    // Nobody logged in: end here, without reading or writing the settings.
    if (OperatorName.isEmpty()) return 0;

    TDM dm;
    TMainForm mainForm(dm);
    mainForm.show();
    QTimer::singleShot(0, &mainForm, [&mainForm] {
        const QString fonts = ReceiptFontWarning();
        if (!fonts.isEmpty()) ShowMessage(&mainForm, Prompts::Kind::Warning, fonts);
    });
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

QString ReceiptFontWarning(const QString& fontFolder) {
    const QStringList missing = MissingReceiptFontFiles(fontFolder);
    return missing.isEmpty() ? QString() : MissingFontsText(missing);
}

int RunOrvexa(int argc, char** argv) {
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ORVEXA"));
    ShowBusyPointerWhileDatabaseWaits();
    return StartOrvexa();
}
