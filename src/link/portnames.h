#pragma once

#include <QString>
#include <QStringList>

// The program's own file path; tests point it into a temporary folder.
QString ProgramFilePath();
QString ProgramFolder();
void SetProgramFilePath(const QString& path);  // empty: the real executable

// The device path that "COM<n>" stands for on this system: the link
// <program folder>/ports/com<n> when it exists, else ttyS, ttyUSB, ttyACM.
QString PortDevicePath(const QString& comName);
// COM names of the ports that exist, sorted as text.
QStringList ListSerialPorts();
