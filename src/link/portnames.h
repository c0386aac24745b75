#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// The device path that "COM<n>" stands for on this system: the link
// <program folder>/ports/com<n> when it leads to something, else ttyS, ttyUSB,
// ttyACM. A dangling link stands for nothing: it is neither opened nor listed.
QString PortDevicePath(const QString& comName);
// COM names whose device path exists, sorted as text. Throws PortListError
// when the folder of port links exists but cannot be read.
QStringList ListSerialPorts();

// The folder of the ttyS, ttyUSB and ttyACM devices; tests point it at a
// folder of their own. Empty: /dev.
void SetDeviceFolder(const QString& folder);

class PortListError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
