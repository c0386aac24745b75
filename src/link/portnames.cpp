#include "portnames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <set>

#include "programpath.h"

namespace {
struct DeviceRange {
    int firstCom;
    const char* name;
};
// COM1-32 ttyS0-31, COM33-64 ttyUSB0-31, COM65-96 ttyACM0-31.
constexpr DeviceRange kRanges[] = {{1, "ttyS"}, {33, "ttyUSB"}, {65, "ttyACM"}};
constexpr int kRangeSize = 32;

QString& deviceFolder() {
    static QString folder;
    return folder;
}

QString portsFolder() {
    return ProgramFolder() + QStringLiteral("/ports");
}

int comNumber(const QString& comName) {
    static const QRegularExpression re(QStringLiteral("^COM(\\d+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(comName);
    if (!m.hasMatch()) return -1;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : -1;
}

QString devicePath(int n) {
    const QString link = portsFolder() + QStringLiteral("/com%1").arg(n);
    // exists() follows the link: a dangling one does not count.
    if (QFileInfo::exists(link)) return link;
    const QString dev = deviceFolder().isEmpty() ? QStringLiteral("/dev") : deviceFolder();
    for (const auto& r : kRanges) {
        if (n >= r.firstCom && n < r.firstCom + kRangeSize)
            return dev + QLatin1Char('/') + QLatin1String(r.name) + QString::number(n - r.firstCom);
    }
    return link;  // no device stands for it; opening fails with "no such file"
}
}  // namespace

void SetDeviceFolder(const QString& folder) {
    deviceFolder() = folder;
}

QString PortDevicePath(const QString& comName) {
    const int n = comNumber(comName);
    if (n < 0) return comName;  // not a COM name: taken as a device path
    return devicePath(n);
}

QStringList ListSerialPorts() {
    // Candidates: every number the device table covers and every link; a
    // candidate is a port when the path it opens exists.
    std::set<int> numbers;
    for (const auto& r : kRanges)
        for (int i = 0; i < kRangeSize; ++i) numbers.insert(r.firstCom + i);
    const QFileInfo folder(portsFolder());
    if (folder.exists() || folder.isSymLink()) {
        const QDir ports(folder.absoluteFilePath());
        if (!folder.isDir() || !folder.isReadable() || !ports.isReadable())
            throw PortListError(QStringLiteral("The folder of port links \"%1\" cannot be read.")
                                    .arg(QDir::toNativeSeparators(folder.absoluteFilePath()))
                                    .toStdString());
        for (const QString& name :
             ports.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const int n = comNumber(name);
            if (n >= 0) numbers.insert(n);
        }
    }
    QStringList names;
    for (int n : numbers)
        if (QFileInfo::exists(devicePath(n))) names << QStringLiteral("COM%1").arg(n);
    names.sort();  // as text: COM1, COM10, COM2
    return names;
}
