/*
 * Reads the receipts' two sentences, the payment kinds, the PDF title suffix and the copy mark
 * from TYukleForm's strings in the active language.
 */
#include "receipttexts.h"

#include "texttable.h"

namespace {
QString text(const char* key) {
    return ActiveText(QStringLiteral("TYukleForm"), TextSection::stStrings, QLatin1String(key));
}
}  // namespace

TReceiptTexts ActiveReceiptTexts() {
    return {text("IDS_6"), text("IDS_17"), text("IDS_7"), text("IDS_8")};
}

QString ActiveReceiptTitleSuffix() {
    return text("IDS_9");
}

QString ActiveCopyMark() {
    return text("RECEIPT_COPY");
}
