/*
 * Rebuilds the receipt PDF of a stored operation, and at start-up finds receipts that an
 * unfinished session never saved and offers to rebuild them. MakeReceiptAgain reads the operation
 * row, fills the receipt data, prepares a document of the right kind, writes the PDF and
 * optionally prints it, reporting each failure as text in its result.
 * BeginSessionAndRemakeReceipts asks the session mark for the last session's recorded operations,
 * calls MakeReceiptAgain for each missing one the clerk agrees to, then begins a new mark listing
 * what is still owed and hooks dm so that later recordings reach the mark.
 */
#include "receiptagain.h"

#include <QDir>
#include <QFile>

#include "databasetexts.h"
#include "islemread.h"
#include "programpath.h"
#include "prompts.h"
#include "receipt.h"
#include "receiptdata.h"
#include "receiptprinter.h"
#include "receipttexts.h"
#include "sessionmark.h"
#include "tdm.h"
#include "texttable.h"

TReceiptAgain MakeReceiptAgain(TDM& dm, int islemId, bool print, TReceiptMade made) {
    TReceiptAgain out;
    const std::optional<TStoredIslem> stored = ReadIslem(dm.adoCon, islemId);
    if (!stored) {
        out.error = QStringLiteral("Operation %1 is not in the database.").arg(islemId);
        return out;
    }
    const bool refund = stored->isRefund();
    MakbuzData& m = Makbuz();
    // A load's receipt shows the past balance it deducted, as the row keeps it.
    const std::optional<TMoney> deducted = refund || stored->bakiye.isNull()
                                               ? std::nullopt
                                               : TMoney::FromStoredReal(stored->bakiye.toDouble());
    FillReceiptFromRow(m, stored->row, refund, stored->multiplier(), islemId, ActiveReceiptTexts(),
                       deducted);
    TReceiptDocument doc(refund ? TReceiptKind::Iade : TReceiptKind::Makbuz);
    // A copy gets the copy mark and its own _KOPYA name, with no check for an existing file; an
    // original refuses to write over one.
    if (made == TReceiptMade::Copy) {
        doc.Prepare(ActiveCopyMark());
        out.path = ProgramFolder() + QStringLiteral("/Makbuzlar/%1_KOPYA.pdf").arg(islemId);
    } else {
        doc.Prepare();
        out.path = MakbuzPdfPath(QString::number(islemId));
        if (QFile::exists(out.path)) {
            out.error =
                QStringLiteral("%1 exists already.").arg(QDir::toNativeSeparators(out.path));
            // path is cleared on every failure before a PDF is written, so a non-empty path means
            // a PDF exists.
            out.path.clear();
            return out;
        }
    }
    const TReceiptResult saved =
        doc.ExportPdf(out.path, m.ABONE_ISMI + ActiveReceiptTitleSuffix(), m.TAHSIL_EDILEN_PARA);
    if (!saved) {
        out.path.clear();
        out.error = saved.error;
        return out;
    }
    if (print) {
        const TReceiptResult printed = PrintReceipt(doc);
        // A print failure keeps out.path, since the PDF was written, but ok stays false.
        if (!printed) {
            out.error = printed.error;
            return out;
        }
    }
    out.ok = true;
    return out;
}

namespace {
QString missingText(const char* key, const QStringList& args) {
    return FormatMessage(ActiveText(QStringLiteral("TMissingReceipts"), TextSection::stStrings,
                                    QString::fromLatin1(key)),
                         args);
}
QString numbers(const QList<int>& ids) {
    QStringList s;
    for (int id : ids) s << QString::number(id);
    return s.join(QStringLiteral(", "));
}
}  // namespace

QList<int> BeginSessionAndRemakeReceipts(TDM& dm, TSessionMark& mark, QWidget* parent) {
    QList<int> owed;
    // Read before the try, so that the catch can still tell whether the last session left
    // operations.
    const std::optional<QList<int>> unfinished = mark.Unfinished();
    try {
        // With no unfinished session nothing is owed, and the clerk is not asked.
        if (unfinished)
            owed = FindMissingReceipts(dm.adoCon, *unfinished,
                                       ProgramFolder() + QStringLiteral("/Makbuzlar"));
        if (!owed.isEmpty() &&
            AskYesNo(parent, missingText("ASK", {numbers(owed)}), Prompts::Kind::Warning)) {
            QList<int> made;
            QStringList failures;
            for (int id : std::as_const(owed)) {
                // Originals, not printed: each is written only where no PDF exists, and failures
                // are collected rather than stopping the loop.
                const TReceiptAgain again = MakeReceiptAgain(dm, id, false, TReceiptMade::Original);
                if (again.ok)
                    made << id;
                else
                    failures << QStringLiteral("%1: %2").arg(id).arg(again.error);
            }
            // Only receipts actually made leave the owed list.
            for (int id : std::as_const(made)) owed.removeOne(id);
            if (failures.isEmpty())
                ShowMessage(parent, Prompts::Kind::Information,
                            missingText("DONE", {numbers(made)}));
            else
                ShowMessage(parent, Prompts::Kind::Error,
                            missingText("FAILED", {failures.join(QLatin1Char('\n'))}));
        }
        // Receipts still owed go into the new mark, so that the next start-up
        // names them again.
        QString error;
        if (!mark.Begin(owed, &error))
            ShowMessage(parent, Prompts::Kind::Warning,
                        missingText("MARK_FAILED", {QDir::toNativeSeparators(mark.path()), error}));
    } catch (const DatabaseError& e) {
        ShowMessage(parent, Prompts::Kind::Error, DatabaseFailureText(e));
        // Not looked at: the mark stays for the next start-up.
        mark.SetReceiptsOwed(unfinished.has_value());
        return owed;
    }
    mark.SetReceiptsOwed(!owed.isEmpty());
    // The lambda holds mark by reference, so it is valid only while mark lives.
    dm.SetRecordedHook([&mark](int id) { mark.Recorded(id); });
    return owed;
}
