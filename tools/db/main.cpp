// orvexa-db: the administrator's tool that creates the database file, also
// as a demo site or a generated site of realistic size, backs it up while
// programs use it and checks it.
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "databasebackup.h"
#include "databasecopy.h"
#include "databaseerror.h"
#include "databasepostgres.h"
#include "databaseschema.h"
#include "filemode.h"

namespace {

// kUsage means the command line was wrong or empty, kFailed means the work itself failed. --help
// exits with kOk.
enum ExitCode { kOk = 0, kFailed = 1, kUsage = 2 };

// Function-local statics, so each stream is built on first use and lives until the program exits;
// results go to stdout, and prompts, progress and errors go to stderr.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Flushes at once so the text comes out before main returns with kUsage.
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
             "  orvexa-db backup [PATH] DEST [--force]\n"
             "      writes a backup of the database to DEST while programs may be using it, "
             "checks the copy's integrity, and only then gives it the name DEST; an existing "
             "DEST is replaced only with --force\n"
             "  orvexa-db check [PATH]\n"
             "      checks the database's integrity and says its schema version; exits with 0 "
             "only when it is sound (a file that another program holds, or that cannot be read "
             "now, is not checked, and the tool says why)\n"
             "PATH defaults to orvexa.mdb beside this tool. init, demo and generate never "
             "touch an existing file.\n"
             "  orvexa-db copy [PATH] --server HOST[:PORT] [--database NAME] [--user USER]\n"
             "      copies a single desk's database file onto a new site on a PostgreSQL server "
             "and checks that the operations' counts and sums agree on both sides\n"
             "  orvexa-db backup DEST --server HOST[:PORT] [--database NAME] [--user USER] "
             "[--force]\n"
             "      writes a backup of a site on a server with pg_dump (its own format; restore "
             "with pg_restore)\n"
             "  orvexa-db check --server HOST[:PORT] [--database NAME] [--user USER]\n"
             "      checks a site on a server: its schema version, every table read in full, "
             "the stored queries, and the indexes when the database has the amcheck "
             "extension\n"
             "init and demo make the site on a PostgreSQL server instead with\n"
             "  --server HOST[:PORT] [--database NAME] [--user USER]\n"
             "      (port 5432, database \"orvexa\", the account's own user name unless told; the "
             "password from the server's password file ~/.pgpass or PGPASSFILE); the database is "
             "made when missing, and one that holds a site is left as it is.\n";
    err().flush();
}

// One line from stdin; without echo when `secret` and stdin is a terminal.
bool readLine(const QString& prompt, bool secret, QString* line) {
    // The prompt goes to stderr and is flushed before reading, so it shows even when stdout is
    // redirected.
    err() << prompt;
    err().flush();
    termios old{};
    // Echo is hidden only for a secret read on a terminal whose settings could be read. Otherwise
    // `old` was never filled, and nothing is changed or restored.
    const bool hide = secret && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (hide) {
        termios quiet = old;
        // Only ECHO is cleared; line input stays on, so fgets still gets the whole line after
        // Enter.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // A line longer than 1023 bytes is cut off, and the rest stays unread on stdin.
    char buf[1024];
    const bool ok = std::fgets(buf, sizeof buf, stdin) != nullptr;
    if (hide) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        // The user's Enter was not echoed, so a newline is written here to end the prompt's line.
        err() << "\n";
        err().flush();
    }
    // End of input or a read error gives false; askOperator then reports the missing name or
    // password.
    if (!ok) return false;
    QString s = QString::fromUtf8(buf);
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
    *line = s;
    return true;
}

// What to do about a sound file that cannot be used now; empty for any other
// failure. `backup`: the backup's own folder may be the one to blame too.
QString remedy(const DatabaseError& e, bool backup) {
    switch (e.kind()) {
        case DatabaseError::Kind::Busy:
            return QStringLiteral(
                "Another program holds the database file for itself. Close the program that "
                "holds the database file (or wait until it is done), then try again.");
        case DatabaseError::Kind::ReadOnly:
            return backup ? QStringLiteral(
                                "This account must be able to write the database file and its "
                                "folder (SQLite keeps its log files -wal and -shm beside the "
                                "file), and the folder of the backup.")
                          : QStringLiteral(
                                "This account must be able to write the database file and its "
                                "folder (SQLite keeps its log files -wal and -shm beside the "
                                "file).");
        case DatabaseError::Kind::Full:
            return QStringLiteral("Make room on the disk, then try again.");
        // Every other kind gets no advice, and sayFailure then prints only the error text.
        default:
            return QString();
    }
}

void sayFailure(const QString& what, const DatabaseError& e, bool backup) {
    // `what` ends with ": ", and the error text follows it on the same line.
    err() << "orvexa-db: " << what << e.text() << "\n";
    const QString todo = remedy(e, backup);
    if (!todo.isEmpty()) err() << todo << "\n";
}

int backup(const QString& path, const QString& dest, bool force) {
    // An existing DEST is refused before the database is opened. With --force the flag is also
    // passed on to BackupDatabase.
    if (!force && QFileInfo::exists(dest)) {
        err() << "orvexa-db: \"" << QDir::toNativeSeparators(dest)
              << "\" already exists; it is left as it is (--force replaces it).\n";
        return kFailed;
    }
    try {
        BackupDatabase(path, dest, force);
    } catch (const DatabaseError& e) {
        sayFailure(QStringLiteral("no backup written: "), e, true);
        return kFailed;
    }
    out() << "Backed up " << QDir::toNativeSeparators(path) << " to "
          << QDir::toNativeSeparators(dest) << "; the copy passed its integrity check.\n";
    return kOk;
}

int check(const QString& path) {
    TIntegrityReport report;
    try {
        report = CheckDatabaseIntegrity(path);
    } catch (const DatabaseError& e) {
        // No verdict: a file held, on a full disk or read-only is no damage.
        sayFailure(QStringLiteral("not checked: "), e, false);
        return kFailed;
    }
    out() << QDir::toNativeSeparators(path) << "\n";
    // The report's version is printed only when it is 0 or more, next to the version this program
    // expects.
    if (report.schemaVersion >= 0)
        out() << "schema version: " << report.schemaVersion
              << " (this program's: " << SchemaVersion() << ")\n";
    out() << "integrity check: " << (report.ok() ? "ok" : "FAILED") << "\n";
    // Findings are listed only when the check failed.
    if (!report.ok())
        for (const QString& finding : report.findings) out() << "  " << finding << "\n";
    // A damaged file and a file that could not be checked both exit with 1; only the printed text
    // tells them apart.
    return report.ok() ? kOk : kFailed;
}

int checkServer(const TDatabaseSite& site) {
    QStringList findings;
    int version = 0;
    QString note;
    try {
        findings = CheckPostgresSite(site, &version, &note);
    } catch (const DatabaseError& e) {
        err() << "orvexa-db: " << e.text() << "\n";
        return kFailed;
    }
    // The site is sound only when the findings are exactly the single entry "ok". An empty list or
    // any other list counts as failed.
    const bool ok = findings == QStringList{QStringLiteral("ok")};
    out() << "the site " << site.describe() << "\n";
    // version stays 0 unless CheckPostgresSite sets it, and 0 is not printed.
    if (version > 0)
        out() << "schema version: " << version << " (this program's: " << SchemaVersion() << ")\n";
    out() << "integrity check: " << (ok ? "ok" : "FAILED") << "\n";
    if (!ok)
        for (const QString& finding : findings) out() << "  " << finding << "\n";
    // The note is printed whether the check passed or not.
    if (!note.isEmpty()) out() << note << "\n";
    return ok ? kOk : kFailed;
}

}  // namespace

// Parses the whole command line first, then dispatches: copy, then a server check, server init or
// demo, server backup, file backup and check, and finally creating a new file.
int main(int argc, char** argv) {
    // Everything this tool creates is for the site's accounts only.
    RestrictNewFilesToOwnerAndGroup();
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == "-h" || args[0] == "--help") {
        usage();
        // No arguments is a usage error (2), while an explicit help request exits with 0. Help is
        // seen only as the first argument.
        return args.isEmpty() ? kUsage : kOk;
    }
    // Options are parsed against this name before it is checked, so "orvexa-db foo --x" reports
    // the unexpected argument rather than the unknown command.
    const QString command = args.takeFirst();
    QString path, name, password;
    QStringList positional;
    bool haveName = false, havePassword = false, force = false;
    QString serverHost, serverDatabase = QStringLiteral("orvexa"), serverUser;
    int serverPort = TDatabaseSite::kDefaultPort;
    bool server = false;
    TSiteSize size;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Each of these options takes the following argument as its value, and ++i skips it.
        if (command == "generate" &&
            (a == "--operations" || a == "--subscribers" || a == "--years" || a == "--seed")) {
            bool ok = false;
            const qint64 v = i + 1 < args.size() ? args[i + 1].toLongLong(&ok) : 0;
            // A missing or non-numeric value fails. --operations may be 0, the other options need
            // at least 1, and all are at most 100000000. For example "--years 0" is refused and
            // "--operations 0" is taken.
            if (!ok || v < (a == "--operations" ? 0 : 1) || v > 100000000) {
                err() << "orvexa-db: " << a << " needs a number.\n";
                usage();
                return kUsage;
            }
            ++i;
            if (a == "--operations") size.operations = v;
            // Values up to 100000000 fit an int, so the narrowing keeps them whole.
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
        } else if ((command == "init" || command == "demo" || command == "copy" ||
                    command == "backup" || command == "check") &&
                   (a == "--server" || a == "--database" || a == "--user")) {
            // Unlike --operator and --password, the server options refuse an empty value.
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                err() << "orvexa-db: " << a << " needs a value.\n";
                usage();
                return kUsage;
            }
            const QString v = args[++i];
            if (a == "--database") serverDatabase = v;
            if (a == "--user") serverUser = v;
            if (a == "--server") {
                server = true;
                // The host is the text before the first colon and the port is the rest: "db:5433"
                // gives host "db" and port 5433, and plain "db" keeps the default port. ":5432"
                // fails on the empty host.
                serverHost = v.section(QLatin1Char(':'), 0, 0);
                if (v.contains(QLatin1Char(':'))) {
                    bool ok = false;
                    serverPort = v.section(QLatin1Char(':'), 1).toInt(&ok);
                    if (!ok || serverPort < 1 || serverPort > 65535 || serverHost.isEmpty()) {
                        err() << "orvexa-db: --server takes HOST or HOST:PORT (1 to 65535).\n";
                        usage();
                        return kUsage;
                    }
                }
            }
        } else if (command == "backup" && a == "--force") {
            force = true;
        } else if (!a.startsWith("--") && positional.size() < (command == "backup" ? 2 : 1)) {
            positional << a;
        } else {
            err() << "orvexa-db: unexpected argument \"" << a << "\".\n";
            usage();
            return kUsage;
        }
    }
    // The command is validated only after every argument has been parsed.
    if (command != "init" && command != "demo" && command != "generate" && command != "backup" &&
        command != "check" && command != "copy") {
        err() << "orvexa-db: unknown command \"" << command << "\".\n";
        usage();
        return kUsage;
    }
    QString dest;
    if (command == "backup") {
        if (positional.isEmpty()) {
            err() << "orvexa-db: backup needs the file to write (DEST).\n";
            usage();
            return kUsage;
        }
        // DEST is the last positional, so with one positional PATH takes its default. DEST is made
        // absolute against the current directory.
        dest = QFileInfo(positional.takeLast()).absoluteFilePath();
    }
    // copy is handled entirely in this block and needs --server.
    if (command == "copy") {
        if (!server) {
            err() << "orvexa-db: copy needs the server (--server HOST[:PORT]).\n";
            usage();
            return kUsage;
        }
        const QString file =
            QFileInfo(positional.isEmpty() ? QCoreApplication::applicationDirPath() + "/orvexa.mdb"
                                           : positional.first())
                .absoluteFilePath();
        const TDatabaseSite site =
            TDatabaseSite::Server(serverHost, serverPort, serverDatabase, serverUser);
        try {
            const TSiteCopyReport r = CopySiteToServer(file, site, [](qint64 copied) {
                // Only exact multiples of 50000 are printed, and the \r makes each count overwrite
                // the previous one.
                if (copied % 50000 == 0) {
                    err() << copied << " operations\r";
                    err().flush();
                }
            });
            out() << "Copied " << QDir::toNativeSeparators(file) << " to the site "
                  << site.describe() << ": " << r.islemler << " operations, " << r.aboneler
                  << " subscribers, " << r.kullanicilar << " operators, " << r.bekleyen
                  << " pending entries. Both sides hold " << r.server.count
                  << " operations summing KONTOR " << r.server.kontor << ", RKONTOR "
                  << r.server.rkontor << ", TKONTOR " << r.server.tkontor << ".\n";
        } catch (const DatabaseError& e) {
            err() << "orvexa-db: " << e.text() << "\n";
            return kFailed;
        }
        return kOk;
    }
    // With --server only backup may keep a positional, and that one was already taken as DEST, so
    // anything left here is a PATH.
    if (server && command != "backup" && !positional.isEmpty()) {
        err() << "orvexa-db: a site on a server takes no PATH.\n";
        usage();
        return kUsage;
    }
    // The first operator of a new site, asked for when not given.
    const auto askOperator = [&] {
        if (!haveName && !readLine("Operator name: ", false, &name)) {
            err() << "orvexa-db: no operator name given.\n";
            return false;
        }
        if (!havePassword && !readLine("Password: ", true, &password)) {
            err() << "orvexa-db: no password given.\n";
            return false;
        }
        return true;
    };
    // The server check has to come before the next branch, which would otherwise treat "check" as
    // demo.
    if (server && command == "check")
        return checkServer(
            TDatabaseSite::Server(serverHost, serverPort, serverDatabase, serverUser));
    // Here the command is init or demo, because generate does not accept --server.
    if (server && command != "backup") {
        const TDatabaseSite site =
            TDatabaseSite::Server(serverHost, serverPort, serverDatabase, serverUser);
        try {
            if (command == "init") {
                if (!askOperator()) return kUsage;
                // The name is trimmed, while the password is kept exactly as given, apart from the
                // line ending that readLine removes.
                CreateDatabase(site, name.trimmed(), password);
                out() << "Created the site " << site.describe() << " with the operator \""
                      << name.trimmed() << "\".\n";
            } else {
                // demo always makes the operator "Yönetici" with password "1234", and FillDemo
                // adds the rest.
                CreateDatabase(site, QStringLiteral("Yönetici"), QStringLiteral("1234"));
                FillDemo(site);
                out() << "Created the demo site " << site.describe()
                      << " (operators \"Demo\" / \"demo\" and \"Yönetici\" / \"1234\").\n";
            }
        } catch (const DatabaseError& e) {
            err() << "orvexa-db: " << e.text() << "\n";
            return kFailed;
        }
        return kOk;
    }
    if (!positional.isEmpty()) path = positional.first();
    // An empty PATH also falls back to orvexa.mdb beside the executable.
    if (path.isEmpty()) path = QCoreApplication::applicationDirPath() + "/orvexa.mdb";
    path = QFileInfo(path).absoluteFilePath();
    // Any positional left at this point is a PATH, which a server backup refuses. The file path
    // computed above goes unused on this branch.
    if (command == "backup" && server) {
        if (!positional.isEmpty()) {
            err() << "orvexa-db: a site on a server takes no PATH.\n";
            usage();
            return kUsage;
        }
        const TDatabaseSite site =
            TDatabaseSite::Server(serverHost, serverPort, serverDatabase, serverUser);
        try {
            BackupPostgresSite(site, dest, force);
        } catch (const DatabaseError& e) {
            err() << "orvexa-db: no backup written: " << e.text() << "\n";
            return kFailed;
        }
        out() << "Backed up the site " << site.describe() << " to "
              << QDir::toNativeSeparators(dest) << " (pg_dump); the copy lists its tables.\n";
        return kOk;
    }
    if (command == "backup") return backup(path, dest, force);
    if (command == "check") return check(path);
    // init, demo and generate never touch an existing file, and this refusal exits with 1 rather
    // than as a usage error.
    if (QFileInfo::exists(path)) {
        err() << "orvexa-db: \"" << QDir::toNativeSeparators(path)
              << "\" already exists; it is left as it is.\n";
        return kFailed;
    }

    try {
        if (command == "init") {
            // The operator is asked for only after the existence check, so no prompt comes up for
            // a file that will be refused.
            if (!askOperator()) return kUsage;
            CreateDatabase(path, name.trimmed(), password);
            out() << "Created " << QDir::toNativeSeparators(path) << " with the operator \""
                  << name.trimmed() << "\".\n";
        } else if (command == "generate") {
            CreateDatabase(path, QStringLiteral("Yönetici"), QStringLiteral("1234"));
            try {
                // Every count is printed here, with \r so the line overwrites itself.
                GenerateSite(path, size, [](qint64 written) {
                    err() << written << " operations\r";
                    err().flush();
                });
            } catch (...) {
                // If filling fails, the file just created is deleted before the error is passed
                // on. A failure in CreateDatabase itself skips this cleanup.
                RemoveDatabaseFiles(path);
                // The same exception is rethrown. Only a DatabaseError is caught below, and any
                // other type leaves main.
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
