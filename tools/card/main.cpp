// orvexa-card: the technician's card tool. Talks to the card loader device
// through the serial link exactly as the card forms do.
//
//   orvexa-card [--port N | --device PATH] ping|check|serial|read|write FIELD=VALUE...
//
// Exit codes: 0 success; 1 device failure (the message ends in its number:
// (6) port, (1) device, (2) card, (7) serial, (3) read, (5) write) or a lost
// port; 2 usage or field error (nothing is sent to the device).
//
// `read` prints one field a line as Name=value. FaturaNo and TahsilatYeri are
// printed without their padding blanks; FaturaNo shows the 5 characters the
// card keeps (the terminator byte at image position 18 is not shown); bytes
// below 0x20 are printed as \xNN.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>

#include "appsettings.h"
#include "cardsession.h"
#include "cardtypes.h"
#include "codepage.h"
#include "link.h"
#include "programpath.h"
#include "qtserialport.h"
#include "texttable.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitDevice = 1;
// Every usage or field error is found before a port is opened, so this code means nothing reached
// the device.
constexpr int kExitUsage = 2;

// Printed to stdout by --help, which exits with 0.
const char* const kUsage =
    "usage: orvexa-card [--port N | --device PATH] COMMAND\n"
    "commands:\n"
    "  ping                     is the card loader device there?\n"
    "  check                    is a card on the device?\n"
    "  serial                   print the card's serial number (10 hex digits)\n"
    "  read                     print the card's fields, one Name=value a line\n"
    "  write FIELD=VALUE...     change the given fields on the card (verified write)\n"
    "fields: Kontor (0-65535), SeriNo (0-99999999), FaturaNo (up to 5 characters),\n"
    "  T1 T2 T3 T4 T0 (0.00-655.35), CokluTarifeAktif (0|1), TekTarife (0-127),\n"
    "  DusukAlarm (0-255), TahsilatYeri (up to 4 characters)\n"
    "The port defaults to COM in section ORVEXA of orvexa.ini beside this program, else 1.\n"
    "Exit codes: 0 ok, 1 device failure, 2 usage or field error.\n";

// Converts to UTF-8, adds the newline and flushes after every line, so lines on stdout and stderr
// come out in the order they were printed when both go to one place.
void print(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, bytes.size(), to);
    fflush(to);
}

// Returns the exit code so that callers can write return usageError(...).
int usageError(const QString& text) {
    print(stderr, QStringLiteral("orvexa-card: ") + text);
    fputs("Try orvexa-card --help\n", stderr);
    return kExitUsage;
}

// Characters below 0x20 become \x plus two lower-case hex digits, so the terminator U+0000 prints
// as \x00 and a tab as \x09; everything else, 0x7F included, is printed as it is.
QString shownText(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x20)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Drops only trailing blanks: "A1   " becomes "A1", leading blanks are kept, and a field that is
// all blanks becomes empty.
QString trimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
    return text.left(n);
}

// The C locale keeps a decimal point whatever the system locale is, and two decimals are always
// printed, so 0.3 shows as 0.30.
QStringList FormatCard(const TRFIDPARAM& card) {
    const QLocale c = QLocale::c();
    auto price = [&](double v) { return c.toString(v, 'f', 2); };
    return {
        QStringLiteral("Kontor=%1").arg(card.Kontor),
        QStringLiteral("SeriNo=%1").arg(card.SeriNo),
        QStringLiteral("FaturaNo=") + shownText(trimRight(card.FaturaNo.left(5))),
        QStringLiteral("T1=") + price(card.T1),
        QStringLiteral("T2=") + price(card.T2),
        QStringLiteral("T3=") + price(card.T3),
        QStringLiteral("T4=") + price(card.T4),
        QStringLiteral("T0=") + price(card.T0),
        QStringLiteral("CokluTarifeAktif=%1").arg(card.CokluTarifeAktif ? 1 : 0),
        QStringLiteral("TekTarife=%1").arg(card.TekTarife),
        QStringLiteral("DusukAlarm=%1").arg(card.DusukAlarm),
        QStringLiteral("TahsilatYeri=") + shownText(trimRight(card.TahsilatYeri)),
        QStringLiteral("TarihSaat=") +
            (card.TarihSaat.isValid() ? card.TarihSaat.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                      : QString()),
    };
}

using Assignment = std::function<void(TRFIDPARAM&)>;

// Only 1 to 10 plain digits pass, with no sign or blanks; ten digits always fit in a qulonglong,
// so the conversion cannot overflow, and the range check comes before narrowing, so "4294967296"
// is refused rather than wrapped; leading zeros are allowed, "007" giving 7.
std::optional<quint32> parseUnsigned(const QString& value, quint32 max) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(value).hasMatch()) return std::nullopt;
    const qulonglong n = value.toULongLong();
    if (n > max) return std::nullopt;
    return static_cast<quint32>(n);
}

// The pattern admits 1 to 3 whole digits and 1 or 2 decimals, so "5", "12.5" and "655.35" pass
// while ".5", "5." and "1e2" do not; the limit then refuses "655.36" and "999".
std::optional<double> parsePrice(const QString& value) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,2})?$"));
    if (!form.match(value).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(value, &ok);
    if (!ok || v > 655.35) return std::nullopt;
    return v;
}

// Text the card can keep: single-byte (Windows-1254) printable characters.
bool cardText(const QString& value, int maxLength) {
    // The length is counted in QChar units before any conversion.
    if (value.size() > maxLength) return false;
    for (QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    // A character with no Windows-1254 byte does not survive the round trip, so the comparison
    // fails; an empty value passes.
    return FromCp1254(ToCp1254(value)) == value;
}

// One FIELD=VALUE argument, checked in full before anything is sent.
std::optional<Assignment> parseAssignment(const QString& arg, QString* error) {
    // Splits at the first '=', so a value may itself contain '='; the checks run at once and the
    // returned function only stores the parsed value when it is applied later.
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? arg : arg.left(eq);
    const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
    // Builds the message from the field name and raw value as given, then returns nothing.
    auto bad = [&](const char* expected) -> std::optional<Assignment> {
        *error = QStringLiteral("%1: bad value \"%2\", expected %3")
                     .arg(name, value, QLatin1String(expected));
        return std::nullopt;
    };
    if (eq < 0) {
        *error = QStringLiteral("%1: expected FIELD=VALUE").arg(arg);
        return std::nullopt;
    }
    // Field names match in any case, so "kontor=5" is accepted.
    auto is = [&](const char* field) {
        return name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0;
    };
    if (is("Kontor")) {
        const auto v = parseUnsigned(value, 65535);
        if (!v) return bad("a whole number 0 to 65535");
        // The range check above keeps the value within 16 bits before it is narrowed.
        return [n = *v](TRFIDPARAM& c) { c.Kontor = static_cast<quint16>(n); };
    }
    if (is("SeriNo")) {
        const auto v = parseUnsigned(value, 99999999);
        if (!v) return bad("a whole number 0 to 99999999 (8 digits fit on the card)");
        return [n = *v](TRFIDPARAM& c) { c.SeriNo = n; };
    }
    if (is("FaturaNo")) {
        if (!cardText(value, 5)) return bad("up to 5 single-byte characters");
        return [value](TRFIDPARAM& c) { c.FaturaNo = value; };
    }
    if (is("TahsilatYeri")) {
        if (!cardText(value, 4)) return bad("up to 4 single-byte characters");
        return [value](TRFIDPARAM& c) { c.TahsilatYeri = value; };
    }
    // Field names paired with pointers to members, so the five prices share one parse and one
    // store.
    static const std::pair<const char*, double TRFIDPARAM::*> prices[] = {{"T1", &TRFIDPARAM::T1},
                                                                          {"T2", &TRFIDPARAM::T2},
                                                                          {"T3", &TRFIDPARAM::T3},
                                                                          {"T4", &TRFIDPARAM::T4},
                                                                          {"T0", &TRFIDPARAM::T0}};
    for (const auto& [field, member] : prices) {
        if (!is(field)) continue;
        const auto v = parsePrice(value);
        if (!v) return bad("a price 0.00 to 655.35 with at most 2 decimals");
        return [m = member, p = *v](TRFIDPARAM& c) { c.*m = p; };
    }
    if (is("CokluTarifeAktif")) {
        // Only the exact texts "0" and "1" pass; "01" or "true" are refused.
        if (value != QLatin1String("0") && value != QLatin1String("1")) return bad("0 or 1");
        return [on = value == QLatin1String("1")](TRFIDPARAM& c) { c.CokluTarifeAktif = on; };
    }
    if (is("TekTarife")) {
        const auto v = parseUnsigned(value, 127);
        if (!v) return bad("a whole number 0 to 127");
        return [n = *v](TRFIDPARAM& c) { c.TekTarife = static_cast<quint8>(n); };
    }
    if (is("DusukAlarm")) {
        const auto v = parseUnsigned(value, 255);
        if (!v) return bad("a whole number 0 to 255");
        return [n = *v](TRFIDPARAM& c) { c.DusukAlarm = static_cast<quint8>(n); };
    }
    // Named apart so that it gets its own message rather than "unknown field".
    if (is("TarihSaat")) {
        *error = QStringLiteral("TarihSaat: cannot be given, the write stores the current time");
        return std::nullopt;
    }
    *error = QStringLiteral("%1: unknown field").arg(name);
    return std::nullopt;
}

// A device failure as the card windows word it, in English.
QString failureText(DeviceFailure f, const QString& portName) {
    // The write failure has fixed wording; every other failure takes its text from the card
    // windows' text table.
    if (f == DeviceFailure::WriteFailed)
        return QStringLiteral(
            "Unsuccessful write operation: the card was not written or reads back "
            "differently. Check serial port and the device, then read the card (5)");
    // A failure listed in the reading view's keys takes its text from TOkuForm, any other from
    // TYukleForm through the loading form's keys; the port name then fills the message's
    // placeholder, and it is empty on the --device path that fails before a port exists.
    const bool inReadingView = kReadingViewDeviceKeys.key(f) != nullptr;
    const QString text =
        TableText(inReadingView ? QStringLiteral("TOkuForm") : QStringLiteral("TYukleForm"),
                  TextSection::stStrings,
                  QLatin1String(inReadingView ? kReadingViewDeviceKeys.key(f)
                                              : kLoadingFormDeviceKeys.key(f)),
                  1);
    return FormatMessage(text, {portName});
}

// Each step runs only if the one before it succeeded, and the first failure ends the run with code
// 1; read and write both read the card first, and write changes only the given fields of the card
// just read, so every other field keeps its value on the card.
int run(const QString& command, const QList<Assignment>& assignments, quint8 portNumber) {
    QtSerialPort port;
    SetLinkPort(&port);
    TCardSession session(portNumber);
    // The port's own error text is added only when opening failed and the port has one, and the
    // session's reason only when the device was lost; the windows' message always follows.
    auto fail = [&](DeviceFailure f) {
        if (f == DeviceFailure::PortNotOpened && !port.errorText().isEmpty())
            print(stderr, port.errorText());
        // The port's own words first, for the technician.
        if (f == DeviceFailure::DeviceLost) print(stderr, session.lostReason());
        print(stderr, failureText(f, session.portName()));
        return kExitDevice;
    };
    // The device first, then the card, as the card windows do.
    DeviceFailure f = session.OpenDevice();
    if (f != DeviceFailure::None) return fail(f);
    if (command == QLatin1String("ping")) {
        print(stdout, QStringLiteral("ok"));
        return kExitOk;
    }
    // ping has already returned; every command after this needs a card on the device.
    if ((f = session.FindCard()) != DeviceFailure::None) return fail(f);
    if (command == QLatin1String("check")) {
        print(stdout, QStringLiteral("card present"));
        return kExitOk;
    }
    if (command == QLatin1String("serial")) {
        TCardSerial serial;
        if ((f = session.ReadSerial(serial)) != DeviceFailure::None) return fail(f);
        print(stdout, serial.toHex());
        return kExitOk;
    }
    TRFIDPARAM card;
    if ((f = session.Read(card)) != DeviceFailure::None) return fail(f);
    if (command == QLatin1String("write")) {
        // Applied in the order given; main has already refused a field named twice.
        for (const Assignment& apply : assignments) apply(card);
        if ((f = session.Write(card)) != DeviceFailure::None) return fail(f);
    }
    // The record is printed as it stands after the write, or just as read for the read command.
    for (const QString& line : FormatCard(card)) print(stdout, line);
    return kExitOk;
}

}  // namespace

// Options must come before the command; parsing stops at the first argument that does not start
// with "--".
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    std::optional<quint8> portNumber;
    QString devicePath;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help")) {
            fputs(kUsage, stdout);
            return kExitOk;
        }
        // Every option except --help takes the next argument as its value.
        if (args.isEmpty()) return usageError(opt + QStringLiteral(" needs a value"));
        const QString value = args.takeFirst();
        if (opt == QLatin1String("--port")) {
            const auto n = parseUnsigned(value, 255);
            // Port 0 is refused; the limit of 255 lets the number fit in a quint8.
            if (!n || *n == 0) return usageError(QStringLiteral("--port needs 1 to 255"));
            portNumber = static_cast<quint8>(*n);
        } else if (opt == QLatin1String("--device")) {
            if (value.isEmpty()) return usageError(QStringLiteral("--device needs a path"));
            // Made absolute because a relative symlink target would be resolved from the private
            // folder the link is put in, not from the current directory.
            devicePath = QFileInfo(value).absoluteFilePath();
        } else {
            return usageError(QStringLiteral("unknown option ") + opt);
        }
    }
    if (portNumber && !devicePath.isEmpty())
        return usageError(QStringLiteral("give --port or --device, not both"));
    if (args.isEmpty()) return usageError(QStringLiteral("no command"));

    const QString command = args.takeFirst();
    static const QStringList commands = {QStringLiteral("ping"), QStringLiteral("check"),
                                         QStringLiteral("serial"), QStringLiteral("read"),
                                         QStringLiteral("write")};
    if (!commands.contains(command))
        return usageError(QStringLiteral("unknown command ") + command);
    QList<Assignment> assignments;
    if (command == QLatin1String("write")) {
        // A write needs at least one field, and every field is checked before anything is sent.
        if (args.isEmpty()) return usageError(QStringLiteral("write needs FIELD=VALUE"));
        QStringList seen;
        for (const QString& arg : args) {
            QString error;
            const auto a = parseAssignment(arg, &error);
            if (!a) return usageError(error);
            // Lower-cased because names match in any case, so "kontor=1 Kontor=2" counts as given
            // twice; the '=' is known to be there since the assignment parsed.
            const QString name = arg.left(arg.indexOf(QLatin1Char('='))).toLower();
            if (seen.contains(name))
                return usageError(arg.left(arg.indexOf(QLatin1Char('='))) +
                                  QStringLiteral(": given twice"));
            seen << name;
            assignments << *a;
        }
    } else if (!args.isEmpty()) {
        // Commands other than write take no further arguments.
        return usageError(QStringLiteral("unexpected argument ") + args.first());
    }

    // --device: a private program folder whose ports/com1 links to the path, so
    // that the port opens through the same steps as a numbered port.
    QTemporaryDir privateFolder;
    // The private folder is declared outside this block so it lives until run returns, and
    // QTemporaryDir removes it with the link when main ends.
    if (!devicePath.isEmpty()) {
        // A failure to create the folder, its ports folder or the link is reported as a port that
        // could not be opened, with no port name.
        if (!privateFolder.isValid() || !QDir().mkpath(privateFolder.path() + "/ports") ||
            ::symlink(QFile::encodeName(devicePath).constData(),
                      QFile::encodeName(privateFolder.path() + "/ports/com1").constData()) != 0) {
            print(stderr, failureText(DeviceFailure::PortNotOpened, {}));
            return kExitDevice;
        }
        // The program path inside the private folder makes it the program folder, so port 1
        // resolves to the ports/com1 link just made.
        SetProgramFilePath(privateFolder.path() + QStringLiteral("/orvexa-card"));
        portNumber = 1;
    }
    // Neither --port nor --device: the port comes from orvexa.ini in the program folder, read the
    // way the program reads it.
    if (!portNumber) {
        // The port of the program's settings file beside the tool, as the
        // program reads it.
        const QString ini = ProgramFolder() + QStringLiteral("/orvexa.ini");
        TAppSettings settings;
        LoadFromIni(settings, ini);
        // The tool does not guess a port the file does not give.
        if (settings.FileUnreadable != IniFile::Unreadable::No)
            return usageError(ini + QStringLiteral(" cannot be read; give --port or --device"));
        // A COM value the settings loader refused is reported with the text found in the file, not
        // replaced by a default.
        for (const TSettingRefusal& r : settings.Refused)
            if (r.key == QLatin1String("COM"))
                return usageError(QStringLiteral("%1: COM=%2 is no port number from 1 to 255; give "
                                                 "--port or --device")
                                      .arg(ini, r.found));
        portNumber = settings.PortNum;
    }

    // Every path that reaches this line has set portNumber: from --port, from --device as 1, or
    // from the settings file.
    return run(command, assignments, *portNumber);
}
