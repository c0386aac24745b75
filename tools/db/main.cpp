// orvexa-db: the administrator's tool that creates the database file, also
// as a demo site or a generated site of realistic size.
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "databaseerror.h"
#include "databaseschema.h"

namespace {

enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

void usage() {
    err() << "Usage:\n"
             "  orvexa-db init [PATH] [--operator NAME --password PASSWORD]\n"
             "      creates an empty database with a first operator (asked for when not "
             "given)\n"
             "  orvexa-db demo [PATH]\n"
             "      creates a demo site: subscribers, operations, operators \"Demo\" "
             "(password \"demo\") and \"Yönetici\" (password \"1234\")\n"
             "  orvexa-db generate [PATH] [--operations N] [--subscribers N] [--years N] "
             "[--seed N]\n"
             "      creates a site of realistic size (1000000 operations of 100000 subscribers "
             "over 6 years unless told), operator \"Yönetici\" (password \"1234\")\n"
             "PATH defaults to orvexa.mdb beside this tool. An existing file is never "
             "touched.\n";
    err().flush();
}

// One line from stdin; without echo when `secret` and stdin is a terminal.
bool readLine(const QString& prompt, bool secret, QString* line) {
    err() << prompt;
    err().flush();
    termios old{};
    const bool hide = secret && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (hide) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    char buf[1024];
    const bool ok = std::fgets(buf, sizeof buf, stdin) != nullptr;
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        err() << "\n";
        err().flush();
    }
    if (!ok) return false;
    QString s = QString::fromUtf8(buf);
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    *line = s;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == "-h" || args[0] == "--help") {
        usage();
        return args.isEmpty() ? kUsage : kOk;
    }
    const QString command = args.takeFirst();
    QString path, name, password;
    bool haveName = false, havePassword = false;
    TSiteSize size;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (command == "generate" &&
            (a == "--operations" || a == "--subscribers" || a == "--years" || a == "--seed")) {
            bool ok = false;
            const qint64 v = i + 1 < args.size() ? args[i + 1].toLongLong(&ok) : 0;
            if (!ok || v < (a == "--operations" ? 0 : 1) || v > 100000000) {
                err() << "orvexa-db: " << a << " needs a number.\n";
                usage();
                return kUsage;
            }
            ++i;
            if (a == "--operations") size.operations = v;
            if (a == "--subscribers") size.subscribers = int(v);
            if (a == "--years") size.years = int(v);
            if (a == "--seed") size.seed = quint32(v);
        } else if (command == "init" && (a == "--operator" || a == "--password")) {
            if (i + 1 >= args.size()) {
                err() << "orvexa-db: " << a << " needs a value.\n";
                usage();
                return kUsage;
            }
            (a == "--operator" ? name : password) = args[++i];
            (a == "--operator" ? haveName : havePassword) = true;
        } else if (!a.startsWith("--") && path.isEmpty()) {
            path = a;
        } else {
            err() << "orvexa-db: unexpected argument \"" << a << "\".\n";
            usage();
            return kUsage;
        }
    }
    if (command != "init" && command != "demo" && command != "generate") {
        err() << "orvexa-db: unknown command \"" << command << "\".\n";
        usage();
        return kUsage;
    }
    if (path.isEmpty()) path = QCoreApplication::applicationDirPath() + "/orvexa.mdb";
    path = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(path)) {
        err() << "orvexa-db: \"" << QDir::toNativeSeparators(path)
              << "\" already exists; it is left as it is.\n";
        return kFailed;
    }

    try {
        if (command == "init") {
            if (!haveName && !readLine("Operator name: ", false, &name)) {
                err() << "orvexa-db: no operator name given.\n";
                return kUsage;
            }
            if (!havePassword && !readLine("Password: ", true, &password)) {
                err() << "orvexa-db: no password given.\n";
                return kUsage;
            }
            CreateDatabase(path, name.trimmed(), password);
            out() << "Created " << QDir::toNativeSeparators(path) << " with the operator \""
                  << name.trimmed() << "\".\n";
        } else if (command == "generate") {
            CreateDatabase(path, QStringLiteral("Yönetici"), QStringLiteral("1234"));
            try {
                GenerateSite(path, size, [](qint64 written) {
                    err() << written << " operations\r";
                    err().flush();
                });
            } catch (...) {
                RemoveDatabaseFiles(path);
                throw;
            }
            out() << "Created the site " << QDir::toNativeSeparators(path) << " with "
                  << size.operations << " operations of " << size.subscribers
                  << " subscribers (operator \"Yönetici\" / \"1234\").\n";
        } else {
            CreateDatabase(path, QStringLiteral("Yönetici"), QStringLiteral("1234"));
            try {
                FillDemo(path);
            } catch (...) {
                RemoveDatabaseFiles(path);
                throw;
            }
            out() << "Created the demo site " << QDir::toNativeSeparators(path)
                  << " (operators \"Demo\" / \"demo\" and \"Yönetici\" / \"1234\").\n";
        }
    } catch (const DatabaseError& e) {
        err() << "orvexa-db: " << e.text() << "\n";
        return kFailed;
    }
    return kOk;
}
