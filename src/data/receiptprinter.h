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

// A test double: keeps each job's page and number of copies.
class CapturingReceiptPrinter : public ReceiptPrinter {
  public:
    struct Job {
        TPreparedPage page;
        int copies;
    };
    bool printPages(const TPreparedPage& page, int copies, QString* error) override {
        if (!failWith.isEmpty()) {
            if (error) *error = failWith;
            return false;
        }
        jobs.append({page, copies});
        return true;
    }
    QList<Job> jobs;
    QString failWith;  // non-empty: every job fails with this text
};
