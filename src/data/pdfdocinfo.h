#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct PdfDocumentInfo {
    QString title;
    QString author;
    QString subject;
    QString creator;
    QString producer;
    QDateTime created;  // invalid: left out
};

// Appends an incremental update to a complete PDF (classic xref table) that
// gives it a new document information dictionary: a new Info object, an xref
// section for it and a trailer whose /Prev is the old xref. Texts are written
// as UTF-16BE hex strings so any letter survives. On a file it cannot parse
// it returns false, sets *error and leaves pdf unchanged.
bool AppendPdfDocumentInfo(QByteArray& pdf, const PdfDocumentInfo& info, QString* error);

// <FEFF...>: a PDF text string in UTF-16BE with its byte order mark.
QByteArray PdfTextString(const QString& text);
