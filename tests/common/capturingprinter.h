#pragma once

#include <QList>

#include "receiptprinter.h"

// Keeps each print job's page and number of copies instead of printing.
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
