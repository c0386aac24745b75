// The link's waits against the loader simulator on a pseudo-terminal: a
// 6000 ms reply wait on a silent device and a whole card load. For each: wall
// time against the sum of the waits the exchanges must last, processor time
// as a share of one core, and the delay of a 10 ms timer running meanwhile.
//
// The waits of the program (an event loop woken by the port, the deadline or
// any event) are measured against the polling they replaced (the port waited
// on for at most 5 ms, then the idle callback; pauses slept), both in the
// same run. BENCH_WAIT=event or BENCH_WAIT=poll measures only one of them;
// BENCH_RUNS sets the number of runs (5); BENCH_TRACE prints every tick of
// the timer more than 5 ms late.
#include <sys/resource.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "device.h"
#include "link.h"
#include "programpath.h"
#include "qtserialport.h"

namespace {
double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The port of the program; in polling mode it waits as the link did before:
// at most 5 ms in QSerialPort::waitForReadyRead, then the idle callback.
// It notes the command of every frame written.
class BenchPort : public QtSerialPort {
  public:
    bool polling = false;
    QByteArray commands;

    void write(const QByteArray& bytes) override {
        commands += bytes.size() > 1 ? bytes.at(1) : '?';
        QtSerialPort::write(bytes);
    }
    void waitForInput(int ms) override {
        if (!polling) return QtSerialPort::waitForInput(ms);
        const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
        for (;;) {
            waitForInputBlocking(
                static_cast<int>(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(5))));
            if (bytesWaiting() > 0 || deadline.hasExpired()) return;
            bool abort = false;
            if (InstalledIdleCallback()) InstalledIdleCallback()(abort);
        }
    }
};

// The clock the link had before: pauses slept in QThread::msleep.
class SleepingClock : public Clock {
  public:
    qint64 nowMs() override { return steady_.nowMs(); }
    void sleepMs(int ms) override {
        if (ms <= 0)
            QThread::yieldCurrentThread();
        else
            QThread::msleep(static_cast<unsigned long>(ms));
    }

  private:
    SteadyClock steady_;
};

struct Sample {
    double wallMs = 0;
    double mandatedMs = 0;
    double cpuShare = 0;   // % of one core
    double worstLate = 0;  // ms beyond the timer's 10 ms, when it ran
    double p99Late = 0;
};

// Runs `work` (which returns the time its waits must last), with or without a
// 10 ms timer ticking.
Sample measure(const std::function<double()>& work, bool withTimer) {
    QElapsedTimer tick;
    std::vector<double> lates;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QElapsedTimer wall;
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double late = tick.nsecsElapsed() / 1e6 - 10.0;
        if (trace && late > 5)
            std::fprintf(stderr, "  timer %.1f ms late at %.0f ms\n", late,
                         wall.nsecsElapsed() / 1e6);
        lates.push_back(late);
        tick.restart();
    });
    if (withTimer) {
        timer.start();
        tick.start();
    }
    const double cpu0 = cpuSeconds();
    wall.start();
    Sample s;
    s.mandatedMs = work();
    s.wallMs = wall.nsecsElapsed() / 1e6;
    s.cpuShare = 100 * (cpuSeconds() - cpu0) / (s.wallMs / 1000);
    timer.stop();
    if (!lates.empty()) {
        std::sort(lates.begin(), lates.end());
        s.worstLate = lates.back();
        s.p99Late = lates[lates.size() * 99 / 100];
    }
    return s;
}

int timeoutOf(char command) {
    switch (command) {
        case 'p':
            return kPingTimeoutMs;
        case 'k':
            return kCheckTimeoutMs;
        case 'r':
            return kReadTimeoutMs;
        case 'y':
            return kWriteTimeoutMs;
        case 's':
            return kSerialTimeoutMs;
    }
    return 0;
}

bool simCommand(QProcess& sim, const QByteArray& line) {
    sim.readAll();
    sim.write(line + '\n');
    QDeadlineTimer deadline(5000);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired()) {
        sim.waitForReadyRead(100);
        out += sim.readAll();
    }
    return out.startsWith("ok");
}

struct Figures {
    std::vector<double> wall, mandated, ratio, cpu, cpuTimer, worst, p99;
    void add(const Sample& quiet, const Sample& ticking) {
        wall.push_back(quiet.wallMs);
        mandated.push_back(quiet.mandatedMs);
        ratio.push_back(quiet.wallMs / quiet.mandatedMs);
        cpu.push_back(quiet.cpuShare);
        cpuTimer.push_back(ticking.cpuShare);
        worst.push_back(ticking.worstLate);
        p99.push_back(ticking.p99Late);
    }
    void print(const char* name) const {
        std::printf("  %-18s %9.1f %9.1f %7.4f %8.3f %7.3f %9.3f %9.2f %7.2f\n", name, median(wall),
                    median(mandated), median(ratio), median(cpu),
                    *std::min_element(cpu.begin(), cpu.end()), median(cpuTimer), median(worst),
                    median(p99));
    }
};
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray which = qgetenv("BENCH_WAIT");
    std::vector<bool> modes;  // polling?
    if (which != "event") modes.push_back(true);
    if (which != "poll") modes.push_back(false);
    const int runs =
        qMax(1, qEnvironmentVariableIsSet("BENCH_RUNS") ? qEnvironmentVariableIntValue("BENCH_RUNS")
                                                        : 5);

    QTemporaryDir dir;
    const QString simPath = QDir(app.applicationDirPath()).filePath("../bin/orvexa-loader-sim");
    QProcess sim;
    sim.start(simPath, {"--dir", dir.path(), "--port", "1", "--state", dir.filePath("card")});
    if (!sim.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(simPath));
        return 1;
    }
    for (int i = 0; i < 100 && !QFileInfo::exists(dir.filePath("ports/com1")); ++i)
        QThread::msleep(20);

    SetProgramFilePath(dir.filePath("orvexa"));
    BenchPort port;
    SleepingClock sleeping;
    SetLinkPort(&port);
    SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });
    if (!OpenPort(1)) {
        std::fprintf(stderr, "cannot open the simulator's port: %s\n",
                     qPrintable(port.errorText()));
        return 1;
    }

    // One reply wait of 6000 ms that no reply ends.
    auto silentWait = [&] {
        QString reply;
        SendFrame("p");
        ReadReply(reply, kWriteTimeoutMs, InstalledIdleCallback());
        return double(kWriteTimeoutMs);
    };
    // A card load: reset, ping, card check, serial, read, verified write, read.
    auto cardLoad = [&] {
        port.commands.clear();
        bool ok = OpenPort(1) && PingDevice() && CheckCard() == 1;
        TCardSerial serial;
        TRFIDPARAM card;
        ok = ok && ReadCardSerial(serial) && ReadCard(card);
        card.Kontor = static_cast<quint16>(card.Kontor + 1);
        ok = ok && WriteCard(card) && ReadCard(card);
        if (!ok) std::fprintf(stderr, "card load failed\n");
        const int exchanges = 7;
        double mandated = 110 + 50 * exchanges;
        for (char c : port.commands) mandated += timeoutOf(c);
        return mandated;
    };

    // First-use costs (time zone, code page, port look-up) stay out of the figures.
    std::fprintf(stderr, "warming up\n");
    cardLoad();

    std::map<std::pair<int, bool>, Figures> figures;  // (scenario, polling)
    Figures idle;
    for (int run = 0; run < runs; ++run) {
        for (bool polling : modes) {
            port.polling = polling;
            SetLinkClock(polling ? static_cast<Clock*>(&sleeping) : nullptr);
            simCommand(sim, "fault silent");
            figures[{0, polling}].add(measure(silentWait, false), measure(silentWait, true));
            simCommand(sim, "fault none");
            figures[{1, polling}].add(measure(cardLoad, false), measure(cardLoad, true));
        }
        SetLinkClock(nullptr);
        auto idleLoop = [] {
            QEventLoop loop;
            QTimer::singleShot(2000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
            return 2000.0;
        };
        idle.add(measure(idleLoop, false), measure(idleLoop, true));
        std::fprintf(stderr, "run %d of %d done\n", run + 1, runs);
    }
    port.disconnectPort();
    sim.terminate();
    sim.waitForFinished();

    std::printf("link waits against the simulator, medians of %d runs\n", runs);
    std::printf(
        "  (wall and mandated in ms; cpu in %% of one core, without the 10 ms timer (median\n"
        "   and lowest run: interrupts of a busy machine are charged to whatever runs) and\n"
        "   with it; delay of the 10 ms timer beyond its interval in ms: worst, 99th "
        "percentile)\n");
    std::printf("  %-18s %9s %9s %7s %8s %7s %9s %9s %7s\n", "", "wall", "mandated", "ratio", "cpu",
                "cpu lo", "cpu+timer", "worst", "p99");
    const char* scenarios[] = {"silent reply wait of 6000 ms",
                               "card load (reset, p k s r, y r, r)"};
    for (int s = 0; s < 2; ++s) {
        std::printf("%s\n", scenarios[s]);
        for (bool polling : modes)
            figures[{s, polling}].print(polling ? "polling (before)" : "event loop (now)");
    }
    std::printf("idle event loop of 2000 ms\n");
    idle.print("baseline");
    std::printf("goals: ratio <= 1.02, cpu <= 0.2 %% of one core\n");
    if (modes.size() == 2) {
        for (int s = 0; s < 2; ++s) {
            const Figures& before = figures[{s, true}];
            const Figures& now = figures[{s, false}];
            std::printf("%s: cpu now/before %.3f, worst timer delay now/before %.3f\n",
                        scenarios[s], median(now.cpu) / median(before.cpu),
                        median(now.worst) / median(before.worst));
        }
    }
    return 0;
}
