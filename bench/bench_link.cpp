// Processor time and event-loop delay while an exchange waits its 6000 ms
// for the reply, against the loader simulator on a pseudo-terminal.
#include <sys/resource.h>

#include <QApplication>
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
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Sample {
    double cpuShare;   // of one core
    double worstLate;  // ms beyond the 10 ms timer interval
    double p99Late;
};

// Runs `wait` while a 10 ms timer ticks; measures CPU share and timer lateness.
template <typename Wait>
Sample measure(Wait wait) {
    QElapsedTimer wall;
    QElapsedTimer tick;
    double worst = 0;
    std::vector<double> lates;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double late = tick.nsecsElapsed() / 1e6 - 10.0;
        if (qEnvironmentVariableIsSet("BENCH_TRACE") && late > 5)
            std::fprintf(stderr, "late %.1f ms at %.0f ms\n", late, wall.nsecsElapsed() / 1e6);
        worst = std::max(worst, late);
        lates.push_back(late);
        tick.restart();
    });
    timer.start();
    tick.start();
    const double cpu0 = cpuSeconds();
    wall.start();
    wait();
    const double share = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
    timer.stop();
    std::sort(lates.begin(), lates.end());
    const double p99 = lates.empty() ? 0 : lates[lates.size() * 99 / 100];
    return {share, worst, p99};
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

    const int runs = 5;
    std::vector<double> share, late, p99, idleShare, idleLate, idleP99, spinShare, spinLate,
        spinP99;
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
        p99.push_back(s.p99Late);
        // Baselines over 2 s: the event loop left alone, and a spinning wait.
        Sample idle = measure([] {
            QEventLoop loop;
            QTimer::singleShot(2000, &loop, &QEventLoop::quit);
            loop.exec();
        });
        idleShare.push_back(idle.cpuShare * 100);
        idleLate.push_back(idle.worstLate);
        idleP99.push_back(idle.p99Late);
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
        spinP99.push_back(b.p99Late);
    }
    port.disconnectPort();
    loader.terminate();
    loader.waitForFinished();

    std::printf("reply wait of 6000 ms against the simulator, %d runs, medians\n", runs);
    std::printf(
        "                     cpu (%% of a core)  10 ms timer delay (ms): worst   99th pct\n");
    std::printf("  reply wait          %8.2f                       %8.2f  %8.2f\n", median(share),
                median(late), median(p99));
    std::printf("  idle event loop     %8.2f                       %8.2f  %8.2f\n",
                median(idleShare), median(idleLate), median(idleP99));
    std::printf("  spinning wait       %8.2f                       %8.2f  %8.2f\n",
                median(spinShare), median(spinLate), median(spinP99));
    std::printf("  cpu ratio wait/spinning %.3f; delay beyond the idle loop's %.2f ms\n",
                median(share) / median(spinShare), median(late) - median(idleLate));
    return 0;
}
