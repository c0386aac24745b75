#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "databaseerror.h"

class TIslemlerList;

struct TIslemlerExportResult {
    bool ok = false;
    qint64 rows = 0;  // rows written below the captions, group rows included
    QString error;    // why the file failed: the file and the cause
    std::optional<DatabaseError> databaseError;  // or the rows could not be read
};

// Writes the rows of `list` as the operations grid shows them (filtered,
// sorted, every group expanded) to an Excel 97-2003 file: the captions of
// `columns` first, then one line per row with each value as the grid's text.
// A group shows as a line of its own before its rows: "key (count)" in the
// first column and its sums in the KONTOR, RKONTOR and TKONTOR columns. The
// rows are read a chunk at a time and the file appears whole or not at all;
// an existing file of that name is replaced only by a complete one.
TIslemlerExportResult ExportIslemler(TIslemlerList& list, const QString& path,
                                     const QList<int>& columns, const QStringList& captions,
                                     qint64 writeLimit = -1);

// The save dialog's choice with its extension made ".xls": "a.txt" gives
// "a.xls", "a" gives "a.xls".
QString ExcelFileName(const QString& chosen);
