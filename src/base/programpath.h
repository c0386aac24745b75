#pragma once

#include <QString>

// The program's own file path; tests point it into a temporary folder.
QString ProgramFilePath();
// The folder that holds the program: settings, database, receipts, port links.
QString ProgramFolder();
void SetProgramFilePath(const QString& path);  // empty: the real executable

// The program's path with its extension replaced: ".ini", ".mdb".
QString ProgramSiblingPath(const QString& extension);
