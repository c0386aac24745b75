#pragma once

#include <QList>
#include <QString>

class QWidget;
class TDM;
class TSessionMark;

struct TReceiptAgain {
    bool ok = false;
    QString path;   // the PDF written
    QString error;  // why it failed
};

enum class TReceiptMade {
    Copy,      // marked "KOPYA", Makbuzlar/<number>_KOPYA.pdf
    Original,  // a receipt that was never saved: Makbuzlar/<number>.pdf, never replaced
};

// Makes operation `islemId`'s receipt again from its stored row. A copy is
// marked as one ("KOPYA") so that it cannot pass for the original and is
// saved beside it; an original is made only where none exists. Two printed
// copies when `print`. The loading form's own prepared receipts are left alone.
TReceiptAgain MakeReceiptAgain(TDM& dm, int islemId, bool print,
                               TReceiptMade made = TReceiptMade::Copy);

// At start-up, once pending operations are settled: when the desk's last
// session ended without closing, the operations it recorded whose receipt was
// never saved are named to the clerk, who may have them made now. Then this
// session is marked begun, and every operation `dm` records from then on is
// written to the mark (until the caller clears dm's hook, before `mark`
// goes). Returns the numbers still without a receipt (the next start-up names
// them again).
QList<int> BeginSessionAndRemakeReceipts(TDM& dm, TSessionMark& mark, QWidget* parent);
