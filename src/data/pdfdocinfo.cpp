/*
 * Adds a document information dictionary to a finished PDF by appending an incremental update
 * instead of rewriting it. AppendPdfDocumentInfo finds the last startxref and the trailer before
 * it. It takes /Size as the new object's number and copies /Root and /ID from the old trailer. It
 * then appends the new object, a one-entry xref section and a trailer chained by /Prev to the old
 * xref. PdfTextString and PdfDate format the values the dictionary holds.
 */
#include "pdfdocinfo.h"

#include <QRegularExpression>

QByteArray PdfTextString(const QString& text) {
    QByteArray hex = "<FEFF";
    for (QChar c : text) {
        // Each UTF-16 code unit becomes four uppercase hex digits: é gives 00E9, and characters
        // beyond the BMP come out as their surrogate pair.
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    hex += '>';
    return hex;
}

namespace {

QByteArray PdfDate(const QDateTime& dt) {
    // D:YYYYMMDDHHmmSS+HH'mm'
    const int off = dt.offsetFromUtc();
    // An offset of 10800 seconds gives +03'00'; a negative offset prints '-' followed by the
    // magnitude's hours and minutes.
    const int a = qAbs(off);
    return "(D:" + dt.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           (off < 0 ? "-" : "+") + QByteArray::number(a / 3600).rightJustified(2, '0') + "'" +
           QByteArray::number((a % 3600) / 60).rightJustified(2, '0') + "')";
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

bool AppendPdfDocumentInfo(QByteArray& pdf, const PdfDocumentInfo& info, QString* error) {
    const qsizetype sx = pdf.lastIndexOf("startxref");
    if (sx < 0) return fail(error, QStringLiteral("PDF has no startxref"));
    bool ok = false;
    // The offset follows the 9 characters of startxref on the next line; up to 32 bytes are read
    // and cut at the first newline.
    const QByteArray afterSx = pdf.mid(sx + 9, 32).trimmed();
    const qint64 prevXref = afterSx.left(afterSx.indexOf('\n')).trimmed().toLongLong(&ok);
    // The old xref must start before startxref and be a table starting with "xref"; files whose
    // offset points elsewhere are refused.
    if (!ok || prevXref <= 0 || prevXref >= sx)
        return fail(error, QStringLiteral("PDF has an unreadable startxref"));
    if (!pdf.mid(prevXref, 4).startsWith("xref"))
        return fail(error, QStringLiteral("PDF has no classic xref table"));
    // The trailer is searched backward from startxref and must follow the xref table.
    const qsizetype tr = pdf.lastIndexOf("trailer", sx);
    if (tr < 0 || tr < prevXref) return fail(error, QStringLiteral("PDF has no trailer"));
    const QString trailer = QString::fromLatin1(pdf.mid(tr, sx - tr));

    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression idRe(QStringLiteral("/ID\\s*\\[[^\\]]*\\]"));
    const auto size = sizeRe.match(trailer);
    const auto root = rootRe.match(trailer);
    if (!size.hasMatch() || !root.hasMatch())
        return fail(error, QStringLiteral("PDF trailer lacks /Size or /Root"));
    // /Size is one past the highest object number, so that number is free for the new Info object.
    const qint64 objNum = size.captured(1).toLongLong();

    QByteArray dict = "<<";
    auto add = [&dict](const char* key, const QString& value) {
        // Empty fields are left out of the dictionary.
        if (!value.isEmpty()) dict += QByteArray("\n/") + key + ' ' + PdfTextString(value);
    };
    add("Title", info.title);
    add("Author", info.author);
    add("Subject", info.subject);
    add("Creator", info.creator);
    add("Producer", info.producer);
    if (info.created.isValid()) dict += "\n/CreationDate " + PdfDate(info.created);
    dict += "\n>>";

    QByteArray update;
    // The new object must begin on a line of its own, and its byte offset is where the xref entry
    // points.
    if (!pdf.endsWith('\n')) update += '\n';
    const qint64 objOffset = pdf.size() + update.size();
    update += QByteArray::number(objNum) + " 0 obj\n" + dict + "\nendobj\n";
    const qint64 xrefOffset = pdf.size() + update.size();
    // Each xref entry is exactly 20 bytes.
    update += "xref\n" + QByteArray::number(objNum) + " 1\n" +
              QByteArray::number(objOffset).rightJustified(10, '0') + " 00000 n \n";
    // The new /Size counts the added object; /Root is carried over unchanged.
    update += "trailer\n<<\n/Size " + QByteArray::number(objNum + 1) + "\n/Root " +
              root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(objNum) +
              " 0 R\n/Prev " + QByteArray::number(prevXref) + '\n';
    const auto id = idRe.match(trailer);
    // The file identifier is copied as it stands, so the updated file keeps its /ID.
    if (id.hasMatch()) update += id.captured(0).toLatin1() + '\n';
    update += ">>\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    pdf += update;
    return true;
}
