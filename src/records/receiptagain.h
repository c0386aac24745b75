#pragma once

#include <QString>

class TDM;

struct TReceiptAgain {
    bool ok = false;
    QString path;   // the PDF written
    QString error;  // why it failed
};

// Makes operation `islemId`'s receipt again from its stored row, marked as a
// copy ("KOPYA") so that it cannot pass for the original: the PDF
// Makbuzlar/<number>_KOPYA.pdf beside the original, and two printed copies
// when `print`. The loading form's own prepared receipts are left alone.
TReceiptAgain MakeReceiptAgain(TDM& dm, int islemId, bool print);
