/*
 * ExportIslemler drives list.walk with two callbacks. row writes one line per record, and
 * groupBegin writes a group's header line with its count and sums taken from list.groups. The
 * groups of each deeper level are read when the walk enters their parent. A failed write stops the
 * walk, and the result is ok only when the whole walk ran and the writer finished. ExcelFileName
 * gives the save dialog's choice an .xls extension.
 */
#include "islemlerexport.h"

#include <QFileInfo>

#include "islemlerlist.h"
#include "islemlermodel.h"
#include "xlswriter.h"

TIslemlerExportResult ExportIslemler(TIslemlerList& list, const QString& path,
                                     const QList<int>& columns, const QStringList& captions,
                                     qint64 writeLimit) {
    TIslemlerExportResult out;
    TXlsWriter xls(path, captions);
    if (writeLimit >= 0) xls.setWriteLimit(writeLimit);
    const QList<int> groupColumns = list.groupColumns();

    // The groups of each level in key order, as the walk meets them; read a
    // level at a time when the walk enters its parent.
    struct Level {
        QList<TIslemGroup> groups;
        int next = 0;
    };
    // One entry per grouping column; empty when the list is not grouped.
    QList<Level> levels(groupColumns.size());

    bool written = true;
    TIslemlerWalk walk;
    walk.row = [&](const TIslemRecord& r) {
        // After a group line failed to write, each row returns false so the walk stops.
        if (!written) return false;
        QStringList cells;
        cells.reserve(columns.size());
        for (int c : columns) cells << TIslemlerModel::displayText(c, r.value(c));
        ++out.rows;
        return xls.addRow(cells);
    };
    walk.groupBegin = [&](int level, const QVariantList& keys) {
        Level& l = levels[level];
        // The child level is read when its parent begins, and in the same key order the walk
        // follows, so next walks it in step.
        if (level + 1 < levels.size()) levels[level + 1] = Level{list.groups(keys), 0};
        TIslemSums sums;
        // When fewer groups were read than the walk meets, the sums stay at their defaults.
        if (l.next < l.groups.size()) sums = l.groups[l.next++].sums;
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            if (i == 0)
                cells << TIslemlerModel::groupText(groupColumns[level], keys.last(), sums.count);
            else if (c == TIslemCol::KONTOR)
                cells << QString::number(sums.kontor);
            else if (c == TIslemCol::RKONTOR)
                cells << QString::number(sums.rkontor);
            else if (c == TIslemCol::TKONTOR)
                cells << QString::number(sums.tkontor);
            else
                cells << QString();
        }
        ++out.rows;
        written = xls.addRow(cells);  // a failure stops the walk at the group's first row
    };
    try {
        // The first level is read inside the try so a DatabaseError goes to the result.
        if (!levels.isEmpty()) levels[0] = Level{list.groups(), 0};
        const bool whole = list.walk(walk);
        if (whole && xls.finish()) {
            out.ok = true;
            return out;
        }
        out.error = xls.error();
    } catch (const DatabaseError& e) {
        out.databaseError = e;
    }
    return out;
}

// A dot at position 0 is not taken as an extension, so ".profile" gives ".profile.xls". The folder
// part is the chosen path without the file name, kept as given.
QString ExcelFileName(const QString& chosen) {
    const QFileInfo fi(chosen);
    const QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = chosen.left(chosen.size() - name.size());
    return folder + base + QStringLiteral(".xls");
}
