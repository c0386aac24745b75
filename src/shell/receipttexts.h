#pragma once

#include <QString>

#include "receiptdata.h"

// The receipts' texts in the program's active language, from the loading
// form's table, for receipts made outside that form (after a settlement, or
// again from the operations list).
TReceiptTexts ActiveReceiptTexts();
// The PDF title's suffix (": Tahsilat Makbuzu").
QString ActiveReceiptTitleSuffix();
// The mark of a receipt made again ("KOPYA").
QString ActiveCopyMark();
