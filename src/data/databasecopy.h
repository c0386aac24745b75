#pragma once

#include <QString>
#include <functional>

#include "databasesite.h"

// What a copy moved, and what both sides held afterwards.
struct TSiteCopyReport {
    qint64 aboneler = 0, islemler = 0, kullanicilar = 0, bekleyen = 0;
    // Counts and sums of ISLEMLER on each side: equal, or the copy failed.
    struct Sums {
        qint64 count = 0, kontor = 0, rkontor = 0, tkontor = 0;
        bool operator==(const Sums&) const = default;
    } file, server;
};

// Copies a single desk's database file onto a new site on a PostgreSQL
// server: subscribers, operations, operators (their password hashes as they
// are), pending entries, with their numbers, so that new numbers go on after
// the highest. One transaction on the server; afterwards the row counts and
// the sums of KONTOR, RKONTOR and TKONTOR are read on both sides and must be
// equal. Refuses a server database that holds a site. `progress` is told the
// operations copied so far now and then. Throws DatabaseError.
TSiteCopyReport CopySiteToServer(const QString& file, const TDatabaseSite& server,
                                 const std::function<void(qint64)>& progress = {});
