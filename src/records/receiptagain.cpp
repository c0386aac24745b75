#include "receiptagain.h"

#include "islemread.h"
#include "programpath.h"
#include "receipt.h"
#include "receiptdata.h"
#include "receiptprinter.h"
#include "receipttexts.h"
#include "tdm.h"

TReceiptAgain MakeReceiptAgain(TDM& dm, int islemId, bool print) {
    TReceiptAgain out;
    const std::optional<TStoredIslem> stored = ReadIslem(dm.adoCon, islemId);
    if (!stored) {
        out.error = QStringLiteral("Operation %1 is not in the database.").arg(islemId);
        return out;
    }
    const bool refund = stored->isRefund();
    MakbuzData& m = Makbuz();
    FillReceiptFromRow(m, stored->row, refund, stored->multiplier(), islemId, ActiveReceiptTexts());
    TReceiptDocument doc(refund ? TReceiptKind::Iade : TReceiptKind::Makbuz);
    doc.Prepare(ActiveCopyMark());
    out.path = ProgramFolder() + QStringLiteral("/Makbuzlar/%1_KOPYA.pdf").arg(islemId);
    const TReceiptResult saved =
        doc.ExportPdf(out.path, m.ABONE_ISMI + ActiveReceiptTitleSuffix(), m.TAHSIL_EDILEN_PARA);
    if (!saved) {
        out.path.clear();
        out.error = saved.error;
        return out;
    }
    if (print) {
        const TReceiptResult printed = PrintReceipt(doc);
        if (!printed) {
            out.error = printed.error;
            return out;
        }
    }
    out.ok = true;
    return out;
}
