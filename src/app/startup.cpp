#include "startup.h"

#include <clocale>

#include "mainform.h"
#include "prompts.h"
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
    AskOperatorLogin();
    // Nobody logged in: end here, without reading or writing the settings.
    if (OperatorName.isEmpty()) return 0;

    TDM dm;
    TMainForm mainForm(dm);
    mainForm.show();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

int RunOrvexa(int argc, char** argv) {
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ORVEXA"));
    return StartOrvexa();
}
