// Processor time and event-loop delay while an exchange waits its 6000 ms
// for the reply, against the loader simulator on a pseudo-terminal.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "link.h"
#include "portnames.h"
#include "qtserialport.h"

namespace {
double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Sample {
    double cpuShare;   // of one core
    double worstLate;  // ms beyond the 10 ms timer interval
};

// Runs `wait` while a 10 ms timer ticks; measures CPU share and timer lateness.
template <typename Wait>
Sample measure(Wait wait) {
    QElapsedTimer wall;
    QElapsedTimer tick;
    double worst = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double late = tick.nsecsElapsed() / 1e6 - 10.0;
        if (qEnvironmentVariableIsSet("BENCH_TRACE") && late > 5)
            std::fprintf(stderr, "late %.1f ms at %.0f ms\n", late, wall.nsecsElapsed() / 1e6);
        worst = std::max(worst, late);
        tick.restart();
    });
    timer.start();
    tick.start();
    const double cpu0 = cpuSeconds();
    wall.start();
    wait();
    const double share = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    timer.stop();
    return {share, worst};
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sim = QDir(app.applicationDirPath()).filePath("../bin/orvexa-loader-sim");
    QProcess loader;
    loader.start(sim, {"--dir", dir.path(), "--port", "1", "--state", dir.filePath("card")});
    if (!loader.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(sim));
        return 1;
    }
    for (int i = 0; i < 100 && !QFileInfo::exists(dir.filePath("ports/com1")); ++i)
        QThread::msleep(20);

    SetProgramFilePath(dir.filePath("orvexa"));
    QtSerialPort port;
    SetLinkPort(&port);
    SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });
    if (!OpenPort(1)) {
        std::fprintf(stderr, "cannot open the simulator's port: %s\n",
                     qPrintable(port.errorText()));
        return 1;
    }

    const int runs = 3;
    std::vector<double> share, late, spinShare, spinLate;
    for (int i = 0; i < runs; ++i) {
        QString reply;
        // The wait of one exchange: the frame out, then the 6000 ms reply wait.
        Sample s = measure([&] {
            SendFrame("p");
            ReadReply(reply, 6000, InstalledIdleCallback());
        });
        if (reply != "P") std::fprintf(stderr, "unexpected reply\n");
        share.push_back(s.cpuShare * 100);
        late.push_back(s.worstLate);
        // Baseline: the same wait as a spinning loop (yield and process events).
        Sample b = measure([] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 2000) {
                QThread::yieldCurrentThread();
                QCoreApplication::processEvents();
            }
        });
        spinShare.push_back(b.cpuShare * 100);
        spinLate.push_back(b.worstLate);
    }
    port.disconnectPort();
    loader.terminate();
    loader.waitForFinished();

    std::printf("Transact 6000 ms wait, %d runs (median)\n", runs);
    std::printf("  processor time: %.2f%% of one core (spinning baseline %.1f%%, ratio %.3f)\n",
                median(share), median(spinShare), median(share) / median(spinShare));
    std::printf(
        "  worst 10 ms timer delay: %.2f ms beyond its interval (spinning baseline %.2f ms)\n",
        median(late), median(spinLate));
    return 0;
}
