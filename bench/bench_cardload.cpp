// A whole credit load through the loading form's card commands against the
// loader simulator on a pseudo-terminal and a real database: its wall time
// against the waits the device protocol mandates for the same exchanges, the
// processor time it takes, and how late a 10 ms UI timer fires meanwhile.
// Medians of several runs.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "appsettings.h"
#include "carddesk.h"
#include "databaseschema.h"
#include "device.h"
#include "link.h"
#include "programpath.h"
#include "prompts.h"
#include "tdm.h"
#include "texttable.h"

namespace {
// Processor time of every thread of the process. The scheduler's own count
// (schedstat) is exact to the nanosecond; getrusage's, sampled at the clock
// tick, charges a whole tick to a process that the tick's own timer wakes.
double cpuSeconds() {
    double ns = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (f.open(QIODevice::ReadOnly)) ns += f.readAll().split(' ').value(0).toDouble();
    }
    if (ns > 0) return ns / 1e9;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Times the process went to sleep and was woken (voluntary context switches).
double sleeps() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toDouble();
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The waits a load's exchanges last at the least: the reset pulse, then each
// command's time-out and the pause after it (ping, card, serial, read, write,
// its read-back, the check read).
constexpr double kMandatedMs = 10 + 100 + (kPingTimeoutMs + 50) + (kCheckTimeoutMs + 50) +
                               (kSerialTimeoutMs + 50) + 3 * (kReadTimeoutMs + 50) +
                               (kWriteTimeoutMs + 50);

class YesPrompts : public Prompts {
  public:
    QMessageBox::StandardButton show(QWidget*, const Message& m) override {
        return m.buttons == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Yes;
    }
};

// Marks the processor time when the device work starts and ends.
class MarkingView : public TCardDeskView {
  public:
    QWidget* dialogParent() override { return nullptr; }
    void setHeading(const QString&) override {}
    void setReturnKontor(const QString&) override {}
    void setCommandRunning(bool) override {}
    void setDeviceStep(DeviceStep step) override {
        if (step == DeviceStep::Opening && deviceCpu0 < 0) {
            deviceCpu0 = cpuSeconds();
            deviceWall.start();
        }
        if (step == DeviceStep::Idle && deviceCpu0 >= 0 && deviceCpu1 < 0) {
            deviceCpu1 = cpuSeconds();
            deviceMs = deviceWall.nsecsElapsed() / 1e6;
        }
    }
    void showReadCard(const QString&, quint16) override {}
    double deviceCpu0 = -1, deviceCpu1 = -1, deviceMs = 0;
    QElapsedTimer deviceWall;
};

struct Run {
    double wallMs, deviceMs, cpuShare, deviceCpuShare, worstLateMs, sleeps;
};
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    SetProgramFilePath(dir.filePath("orvexa"));
    CreateDatabase(dir.filePath("orvexa.mdb"), "Bench", "1");

    const QString sim = QDir(app.applicationDirPath()).filePath("../bin/orvexa-loader-sim");
    QProcess loader;
    loader.start(sim, {"--dir", dir.path(), "--port", "1", "--state", dir.filePath("card")});
    if (!loader.waitForStarted() || !loader.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(sim));
        return 1;
    }

    TDM dm(nullptr, dir.filePath("orvexa.mdb"));
    dm.dbAboneEkle("Bench", "", "", "", "00000001", "", "", "", 0, 1);
    dm.FindAboneBySeriNo("1");
    const TAbone abone = TAbone::FromCurrentRow(dm.dsAboneBul);
    SetLinkPort(dm.Com.get());
    SetIdleCallback([](bool&) { QCoreApplication::processEvents(); });
    YesPrompts prompts;
    SetPrompts(&prompts);
    AppSettings.PortNum = 1;
    AppSettings.Dil = 1;
    TTextTable texts(nullptr, QStringLiteral("TYukleForm"), nullptr);
    TCardValues values;
    values.Kontor = 1;
    values.FaturaNo = "XXXXXX";
    values.T0 = values.T1 = values.T2 = values.T3 = values.T4 = "0.5";
    values.TahsilatYeri = "YNTM";
    values.DusukAlarm = "10";
    values.TarifeYapisi = "1";

    auto load = [&](bool withTimer) {
        MarkingView view;
        TCardDesk desk(dm, texts, view);
        QElapsedTimer tick;
        double worst = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            worst = std::max(worst, tick.nsecsElapsed() / 1e6 - 10.0);
            tick.restart();
        });
        if (withTimer) {
            timer.start();
            tick.start();
        }
        QElapsedTimer wall;
        const double sleeps0 = sleeps();
        const double cpu0 = cpuSeconds();
        wall.start();
        const TCardOutcome out = desk.Load(abone, values);
        const double wallMs = wall.nsecsElapsed() / 1e6;
        const double cpu = cpuSeconds() - cpu0;
        timer.stop();
        if (out.islemId == 0) {
            std::fprintf(stderr, "the load was not recorded\n");
            std::exit(1);
        }
        return Run{wallMs,
                   view.deviceMs,
                   cpu / (wallMs / 1000),
                   (view.deviceCpu1 - view.deviceCpu0) / (view.deviceMs / 1000),
                   worst,
                   sleeps() - sleeps0};
    };

    load(false);  // fonts, statements and the receipt folder made once
    std::vector<double> ratio, cpu, deviceCpu, late, wallMs, wakes;
    for (int i = 0; i < runs; ++i) {
        const Run r = load(false);
        wallMs.push_back(r.wallMs);
        ratio.push_back(r.deviceMs / kMandatedMs);
        cpu.push_back(r.cpuShare * 100);
        deviceCpu.push_back(r.deviceCpuShare * 100);
        wakes.push_back(r.sleeps);
    }
    for (int i = 0; i < runs; ++i) late.push_back(load(true).worstLateMs);
    // The same timer in an idle event loop of a load's length: what the
    // machine itself costs the timer.
    std::vector<double> idleLate;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer tick;
        double worst = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            worst = std::max(worst, tick.nsecsElapsed() / 1e6 - 10.0);
            tick.restart();
        });
        QEventLoop idle;
        QTimer::singleShot(int(median(wallMs)), &idle, &QEventLoop::quit);
        timer.start();
        tick.start();
        idle.exec();
        idleLate.push_back(worst);
    }

    std::printf("card load through the card commands, %d runs each, medians\n", runs);
    std::printf("  mandated waits of the exchanges     %8.0f ms\n", kMandatedMs);
    std::printf("  whole load (row and receipt too)    %8.0f ms\n", median(wallMs));
    std::printf("  device work / mandated waits        %8.4f   (goal <= 1.02)\n", median(ratio));
    std::printf("  processor, whole load               %8.3f %% of a core (goal <= 0.2)\n",
                median(cpu));
    std::printf("  processor, device work only         %8.3f %% of a core\n", median(deviceCpu));
    std::printf("  sleeps and wakes of the process     %8.0f per load\n", median(wakes));
    std::printf("  10 ms UI timer, worst lateness      %8.1f ms (idle event loop: %.1f ms)\n",
                median(late), median(idleLate));
    loader.write("quit\n");
    loader.waitForFinished(3000);
    SetLinkPort(nullptr);
    SetPrompts(nullptr);
    return 0;
}
