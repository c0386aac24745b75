#pragma once

// A reader of the .xls files the writer makes, written for the tests from
// the format documents: it follows the compound file's FAT chains (DIFAT,
// mini stream), decodes the SST across its CONTINUE records and reads each
// sheet's LABELSST cells from its BOUNDSHEET position. It also checks what
// other readers pass over: the EXTSST buckets, DIMENSIONS, INDEX and the
// SST's counts.

#include <QList>
#include <QString>
#include <QStringList>

struct XlsSheet {
    QString name;
    QList<QStringList> rows;  // trailing empty cells and rows left out
};

struct XlsContents {
    QList<XlsSheet> sheets;
    QStringList problems;      // what breaks the format's rules
    int continueRecords = 0;   // after the SST
    int stringsContinued = 0;  // strings whose characters run on into a CONTINUE record
};

XlsContents ReadXls(const QString& path);
