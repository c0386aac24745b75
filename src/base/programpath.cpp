/*
 * Resolves the program's path from an override, or the running executable while the override is
 * empty; the folder and sibling paths derive from it.
 */
#include "programpath.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString& programPathOverride() {
    static QString path;
    return path;
}
}  // namespace

QString ProgramFilePath() {
    const QString& p = programPathOverride();
    return p.isEmpty() ? QCoreApplication::applicationFilePath() : p;
}

QString ProgramFolder() {
    return QFileInfo(ProgramFilePath()).absolutePath();
}

void SetProgramFilePath(const QString& path) {
    programPathOverride() = path;
}

QString ProgramSiblingPath(const QString& extension) {
    const QFileInfo program(ProgramFilePath());
    // For "C:/app/orvexa.exe" and ".ini" this gives "C:/app/orvexa.ini".
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + extension;
}
