#pragma once

#include <QList>
#include <QString>

#include "receipt.h"

// The paper path of the receipts: real printing goes through QPrinter, tests
// install a double that keeps the pages.
class ReceiptPrinter {
  public:
    virtual ~ReceiptPrinter() = default;
    // Prints page `copies` times; false with *error set when it cannot.
    virtual bool printPages(const TPreparedPage& page, int copies, QString* error) = 0;
};

// QPrinter on the system's default printer, 210 x 110 mm. Given a file name
// it writes the job to that PDF file instead (what the printer would get).
class QtReceiptPrinter : public ReceiptPrinter {
  public:
    explicit QtReceiptPrinter(QString outputPdf = {}) : outputPdf_(std::move(outputPdf)) {}
    bool printPages(const TPreparedPage& page, int copies, QString* error) override;

  private:
    QString outputPdf_;
};

// The installed printer; QtReceiptPrinter unless a test installed its own.
ReceiptPrinter& receiptPrinter();
void SetReceiptPrinter(ReceiptPrinter* p);  // nullptr restores the real one

// Prints the document's prepared page in two copies through receiptPrinter().
TReceiptResult PrintReceipt(const TReceiptDocument& doc);
