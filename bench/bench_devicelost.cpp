// A card loader that disappears in the middle of an exchange: how long the
// link takes to notice that its port is dead, and the processor it uses
// meanwhile and in the second after (against a bare QSerialPort left open on
// the dead pseudo-terminal, which spins on read errors). Then the cost of an
// operation's commit with the pending-operation journal (BeginPending before
// the card write, CompletePending after it) against the plain AppendIslem.
// Medians of several runs.
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "databaseschema.h"
#include "device.h"
#include "link.h"
#include "portnames.h"
#include "programpath.h"
#include "qtserialport.h"
#include "tdm.h"

namespace {
// Processor time of every thread of the process, to the nanosecond.
double cpuMs() {
    double ns = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (f.open(QIODevice::ReadOnly)) ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Serves events for `ms` milliseconds.
void serve(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

class Loader {
  public:
    explicit Loader(const QString& dir) : dir_(dir) {}
    bool start(const QString& fault) {
        const QString sim =
            QDir(QCoreApplication::applicationDirPath()).filePath("../bin/orvexa-loader-sim");
        p_.start(sim, {"--dir", dir_, "--port", "1", "--state", dir_ + "/card", "--fault", fault});
        return p_.waitForStarted() && p_.waitForReadyRead(5000) && p_.readLine().contains("COM1");
    }
    void kill() { ::kill(pid_t(p_.processId()), SIGKILL); }
    void quit() { p_.write("quit\n"); }
    void reap() {
        if (!p_.waitForFinished(3000)) {
            p_.kill();
            p_.waitForFinished(3000);
        }
    }

  private:
    QString dir_;
    QProcess p_;
};

struct Lost {
    double noticeMs = -1;  // from the device's end to the failed exchange
    double cpuMsToNotice = 0;
    double cpuShareSecond = 0;  // % of a core in the second after the end
};

// A read waits for a silent device; 300 ms into the wait the device ends
// (killed, or its pseudo-terminal closed as it quits).
Lost deviceEndsDuringRead(const QString& dir, bool kill) {
    Lost r;
    Loader loader(dir);
    if (!loader.start("silent")) return r;
    QtSerialPort port;
    SetLinkPort(&port);
    if (!OpenPort(1)) return r;
    QElapsedTimer sinceEnd;
    double cpuAtEnd = 0;
    QTimer::singleShot(300, Qt::PreciseTimer, [&] {
        cpuAtEnd = cpuMs();
        sinceEnd.start();
        kill ? loader.kill() : loader.quit();
    });
    TRFIDPARAM card;
    try {
        ReadCard(card);
    } catch (const LinkError&) {
        if (sinceEnd.isValid()) {
            r.noticeMs = sinceEnd.nsecsElapsed() / 1e6;
            r.cpuMsToNotice = cpuMs() - cpuAtEnd;
        }
    }
    if (sinceEnd.isValid()) {
        serve(int(std::max<qint64>(0, 1000 - sinceEnd.elapsed())));
        r.cpuShareSecond = (cpuMs() - cpuAtEnd) / (sinceEnd.nsecsElapsed() / 1e6) * 100;
    }
    if (port.isConnected()) r.noticeMs = -1;  // not noticed: the port stayed open
    SetLinkPort(nullptr);
    loader.reap();
    return r;
}

// The same end under a bare QSerialPort left open: a second of its event loop.
double bareQSerialPortSecond(const QString& dir) {
    Loader loader(dir);
    if (!loader.start("none")) return -1;
    QSerialPort port(PortDevicePath("COM1"));
    if (!port.open(QIODevice::ReadWrite)) return -1;
    QObject::connect(&port, &QSerialPort::readyRead, [&] { port.readAll(); });
    loader.kill();
    loader.reap();
    const double cpu0 = cpuMs();
    QElapsedTimer t;
    t.start();
    serve(1000);
    return (cpuMs() - cpu0) / (t.nsecsElapsed() / 1e6) * 100;
}

IslemRow benchRow(int i) {
    IslemRow r;
    r.ISIM = QStringLiteral("Ayşe Çınar");
    r.ADRES = QStringLiteral("Çınar Sok. 4");
    r.SAYAC_NO = QStringLiteral("123");
    r.KONTOR = 50 + i % 7;
    r.TKONTOR = r.KONTOR;
    r.FATURA_NO = QStringLiteral("XXXXX");
    r.T0 = 0.5;
    r.T1 = r.T2 = r.T3 = r.T4 = 0.25;
    r.TAHSILAT_YERI = QStringLiteral("YNTM");
    r.DUSUK_ALARM = 10;
    r.TARIFE_YAPISI = 1;
    r.KART_SERINO = QStringLiteral("0A1B2C3D4E");
    r.YUKLENME_TS = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    r.SITE_ADI = QStringLiteral("Gül Sitesi");
    r.OPERATOR = QStringLiteral("Bench");
    r.KWH = 100;
    return r;
}

struct Commit {
    std::vector<double> plain, begin, complete, journal;  // ms per operation
};

// Operations recorded one at a time, the plain way and through the journal
// in turn, so that both meet the same disk.
void commitTimes(const QString& folder, int operations, Commit& c) {
    QTemporaryDir dir(folder + "/orvexa-bench-XXXXXX");
    const QString path = dir.filePath("orvexa.mdb");
    CreateDatabase(path, "Bench", "1");
    TDM dm(nullptr, path);
    for (int i = 0; i < 20; ++i) dm.AppendIslem(benchRow(i));  // statements prepared once
    QElapsedTimer t;
    for (int i = 0; i < operations; ++i) {
        t.start();
        dm.AppendIslem(benchRow(i));
        c.plain.push_back(t.nsecsElapsed() / 1e6);

        TPendingIslem p;
        p.created = QDateTime::currentDateTime();
        p.creditBefore = 100;
        p.creditAfter = 150;
        p.row = benchRow(i);
        p.row.YUKLENME_TS = QDateTime();
        t.start();
        const qint64 id = dm.BeginPending(p);
        const double begun = t.nsecsElapsed() / 1e6;
        dm.CompletePending(id, benchRow(i));
        const double done = t.nsecsElapsed() / 1e6;
        c.begin.push_back(begun);
        c.complete.push_back(done - begun);
        c.journal.push_back(done);
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    QTemporaryDir noDevices;
    SetProgramFilePath(dir.filePath("orvexa"));
    SetDeviceFolder(noDevices.path());  // a port whose link is gone is no device
    SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });

    std::printf("device lost in the middle of a read, %d runs each, medians\n", runs);
    for (bool kill : {true, false}) {
        std::vector<double> notice, cpuToNotice, second;
        int missed = 0;
        for (int i = 0; i < runs; ++i) {
            const Lost r = deviceEndsDuringRead(dir.path(), kill);
            if (r.noticeMs < 0) {
                ++missed;
                continue;
            }
            notice.push_back(r.noticeMs);
            cpuToNotice.push_back(r.cpuMsToNotice);
            second.push_back(r.cpuShareSecond);
        }
        std::printf("  %s\n", kill ? "simulator killed (SIGKILL)"
                                   : "simulator quits, its pseudo-terminal closed");
        std::printf("    noticed after                     %8.1f ms (goal <= 1000)%s\n",
                    median(notice), missed ? " NOT NOTICED in some runs" : "");
        std::printf("    processor until noticed           %8.2f ms\n", median(cpuToNotice));
        std::printf("    processor, second after the end   %8.2f %% of a core (goal < 5)\n",
                    median(second));
    }
    std::vector<double> bare;
    for (int i = 0; i < runs; ++i) bare.push_back(bareQSerialPortSecond(dir.path()));
    std::printf("  bare QSerialPort left open, same second %6.2f %% of a core (baseline)\n",
                median(bare));
    SetIdleCallback({});

    const int operations = 100;
    std::printf("\noperation commit, %d operations a run, %d runs, medians of the operations\n",
                operations, runs);
    QStringList folders{QDir::tempPath()};
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) folders << QStringLiteral("/dev/shm");
    for (const QString& folder : folders) {
        Commit c;
        for (int i = 0; i < runs; ++i) commitTimes(folder, operations, c);
        std::printf("  database in %s\n", qPrintable(folder));
        std::printf("    AppendIslem                       %8.3f ms\n", median(c.plain));
        std::printf("    BeginPending                      %8.3f ms\n", median(c.begin));
        std::printf("    CompletePending                   %8.3f ms\n", median(c.complete));
        std::printf("    BeginPending + CompletePending    %8.3f ms\n", median(c.journal));
        // The commit after the card write is CompletePending; BeginPending
        // is stored before the write, while the device is being prepared.
        std::printf("    after the write: Complete / Append %7.2f   (goal <= 1.5)\n",
                    median(c.complete) / median(c.plain));
        std::printf(
            "    in all: (Begin + Complete) / Append %6.2f   (goal <= 1.5; two durable "
            "commits)\n",
            median(c.journal) / median(c.plain));
    }
    SetDeviceFolder({});
    SetProgramFilePath({});
    return 0;
}
