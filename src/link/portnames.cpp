#include "portnames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "programpath.h"

namespace {
struct DeviceRange {
    int firstCom;
    const char* prefix;
};
// COM1-32 ttyS0-31, COM33-64 ttyUSB0-31, COM65-96 ttyACM0-31.
constexpr DeviceRange kRanges[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr int kRangeSize = 32;
}  // namespace

static int comNumber(const QString& comName) {
    static const QRegularExpression re(QStringLiteral("^COM(\\d+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(comName);
    if (!m.hasMatch()) return -1;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : -1;
}

QString PortDevicePath(const QString& comName) {
    const int n = comNumber(comName);
    if (n < 0) return comName;  // not a COM name: taken as a device path
    const QString link = ProgramFolder() + QStringLiteral("/ports/com%1").arg(n);
    if (QFileInfo::exists(link) || QFileInfo(link).isSymLink()) return link;
    for (const auto& r : kRanges) {
        if (n >= r.firstCom && n < r.firstCom + kRangeSize)
            return QString::fromLatin1(r.prefix) + QString::number(n - r.firstCom);
    }
    return link;  // no device stands for it; opening fails with "no such file"
}

QStringList ListSerialPorts() {
    QStringList names;
    const QDir ports(ProgramFolder() + QStringLiteral("/ports"));
    for (const QFileInfo& fi :
         ports.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const int n = comNumber(fi.fileName());
        if (n >= 0 && QFileInfo::exists(fi.absoluteFilePath()))
            names << QStringLiteral("COM%1").arg(n);
    }
    for (const auto& r : kRanges) {
        for (int i = 0; i < kRangeSize; ++i) {
            const QString com = QStringLiteral("COM%1").arg(r.firstCom + i);
            if (!names.contains(com) &&
                QFileInfo::exists(QString::fromLatin1(r.prefix) + QString::number(i)))
                names << com;
        }
    }
    names.sort();  // as text: COM1, COM10, COM2
    return names;
}
