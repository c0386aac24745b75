#pragma once

#include <QString>
#include <QStringList>

// The device path that "COM<n>" stands for on this system: the link
// <program folder>/ports/com<n> when it exists, else ttyS, ttyUSB, ttyACM.
QString PortDevicePath(const QString& comName);
// COM names of the ports that exist, sorted as text.
QStringList ListSerialPorts();
