/*
 * Copies one desk's SQLite file into a new site on a PostgreSQL server. CopySiteToServer holds a
 * read transaction on the file and a write transaction on the server, and calls copyTable for each
 * table in a fixed order; copyTable streams rows into batched multi-row inserts. Each key sequence
 * is then set so that the next number is the highest copied plus one, e.g. 43 after 42, or 1 for
 * an empty table. The server commits only when sumsOf gives equal counts and sums on both sides;
 * any failure rolls back both sides and rethrows.
 */
#include "databasecopy.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "database.h"
#include "databasepostgres.h"
#include "journal.h"

namespace {

// Rows per insert: one statement with this many row groups is prepared once per table and reused,
// so only the last, shorter batch needs its own.
constexpr int kBatchRows = 500;

// Never returns: each SQL failure becomes a DatabaseError naming the step and the driver's text,
// which unwinds to the rollback in CopySiteToServer.
[[noreturn]] void fail(const QString& what, const QSqlError& e) {
    throw DatabaseError(QStringLiteral("Copying the site failed: %1: %2").arg(what, e.text()), e);
}

// COALESCE makes the sums of an empty table 0, so two empty sides compare equal as {0, 0, 0, 0}; a
// failed query or a missing row throws.
TSiteCopyReport::Sums sumsOf(QSqlDatabase db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*), COALESCE(sum(KONTOR), 0), "
                               "COALESCE(sum(RKONTOR), 0), COALESCE(sum(TKONTOR), 0) "
                               "FROM ISLEMLER")) ||
        !q.next())
        fail(QStringLiteral("the sums"), q.lastError());
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
            q.value(3).toLongLong()};
}

// Copies every row of `table` (its `columns`, in `key` order) in batches of
// multi-row inserts; returns the rows copied.
qint64 copyTable(QSqlDatabase from, QSqlDatabase to, const QString& table,
                 const QStringList& columns, const QString& key,
                 const std::function<void(qint64)>& progress) {
    QSqlQuery read(from);
    // Forward-only keeps rows already read from being cached, so a large table is not held in
    // memory during the copy.
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                       .arg(columns.join(QStringLiteral(", ")), table, key)))
        fail(table, read.lastError());
    // One placeholder group per row, e.g. "(?,?,?)" for three columns; head plus comma-joined
    // groups make the insert.
    const QString row = QLatin1Char('(') +
                        QStringList(columns.size(), QStringLiteral("?")).join(u',') +
                        QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                             .arg(table, columns.join(QStringLiteral(", ")));
    QSqlQuery full(to);
    if (!full.prepare(head + QStringList(kBatchRows, row).join(u',')))
        fail(table, full.lastError());
    QVariantList values;
    values.reserve(kBatchRows * columns.size());
    qint64 copied = 0;
    // Binds by position across rows: row r's column c is placeholder r * columns + c. For example,
    // 1234 rows give batches of 500, 500 and 234, and progress hears 500, 1000 and 1234.
    const auto flush = [&](int rows) {
        QSqlQuery part(to);
        QSqlQuery& q = rows == kBatchRows ? full : part;
        if (rows != kBatchRows && !q.prepare(head + QStringList(rows, row).join(u',')))
            fail(table, q.lastError());
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
        if (!q.exec()) fail(table, q.lastError());
        copied += rows;
        values.clear();
        if (progress) progress(copied);
    };
    int pending = 0;
    while (read.next()) {
        for (int c = 0; c < columns.size(); ++c) values.append(read.value(c));
        if (++pending == kBatchRows) {
            flush(pending);
            pending = 0;
        }
    }
    // next() is false both at the end and on a read error, so the error is checked before the last
    // batch is written.
    if (read.lastError().isValid()) fail(table, read.lastError());
    if (pending > 0) flush(pending);
    return copied;
}

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) fail(sql, q.lastError());
}

}  // namespace

TSiteCopyReport CopySiteToServer(const QString& file, const TDatabaseSite& server,
                                 const std::function<void(qint64)>& progress) {
    TSiteCopyReport report;
    // The file as the program opens it: ours, at this program's version.
    TDbConnection source(QStringLiteral("orvexa-copy-from-") + QUuid::createUuid().toString(),
                         file);
    QSqlDatabase from = source.database();
    PreparePostgresSite(server);
    const QString name = QStringLiteral("orvexa-copy-to-") + QUuid::createUuid().toString();
    // Its destructor closes and removes the server connection on every way out, throws included;
    // declared before `to`, it runs after that handle is gone.
    struct Remove {
        QString name;
        ~Remove() {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    } remove{name};
    QSqlDatabase to = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    ConnectPostgres(to, server);
    // A snapshot of the file for the whole copy; on the server the site's
    // tables (without an operator: the file's come over) and rows in one
    // transaction, so that a failed copy leaves no site behind.
    exec(from, QStringLiteral("BEGIN"));
    exec(to, QStringLiteral("BEGIN"));
    try {
        CreatePostgresSchema(to, QString(), QString());
        report.kullanicilar = copyTable(from, to, QStringLiteral("KULLANICILAR"),
                                        {"ISIM", "SIFRE", "YETKI"}, QStringLiteral("ISIM"), {});
        report.aboneler = copyTable(from, to, QStringLiteral("ABONE"),
                                    {"ID", "ISIM", "ADRES", "TEL1", "TEL2", "SAYAC_NO", "APARTMAN",
                                     "KAT", "DAIRE_NO", "BAKIYE", "CARPAN"},
                                    QStringLiteral("ID"), {});
        // The only copy given `progress`, so the caller hears ISLEMLER rows copied so far.
        report.islemler = copyTable(from, to, QStringLiteral("ISLEMLER"),
                                    QStringList{"ISLEM_ID"} + IslemlerColumns(),
                                    QStringLiteral("ISLEM_ID"), progress);
        report.bekleyen = copyTable(from, to, QStringLiteral("ISLEM_BEKLEYEN"),
                                    QStringList{"BEKLEYEN_ID"} + PendingColumns(),
                                    QStringLiteral("BEKLEYEN_ID"), {});
        copyTable(from, to, QStringLiteral("ISLEM_KARAR"),
                  {"KARAR_ID", "BEKLEYEN_ID", "TUR", "KARAR", "YOL", "ISLEM_ID", "KARAR_TS",
                   "OPERATOR", "NEDEN", "ISIM", "SAYAC_NO", "KART_SERINO", "ONCEKI_KONTOR",
                   "SONRAKI_KONTOR", "KART_KONTOR", "TKONTOR"},
                  QStringLiteral("KARAR_ID"), {});
        // New numbers go on after the highest copied.
        for (const auto& [table, column] :
             {std::pair{"ABONE", "ID"}, std::pair{"ISLEMLER", "ISLEM_ID"},
              std::pair{"ISLEM_BEKLEYEN", "BEKLEYEN_ID"}, std::pair{"ISLEM_KARAR", "KARAR_ID"}})
            exec(to, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                    "COALESCE((SELECT max(%2) FROM %1), 0) + 1, false)")
                         .arg(QString::fromLatin1(table).toLower(),
                              QString::fromLatin1(column).toLower()));
        // Read before the commit: a mismatch throws into the catch below, and the server keeps
        // nothing.
        report.file = sumsOf(from);
        report.server = sumsOf(to);
        if (!(report.file == report.server))
            throw DatabaseError(
                QStringLiteral("Copying the site failed: the server holds %1 operations summing "
                               "%2/%3/%4, the file %5 summing %6/%7/%8; nothing was kept.")
                    .arg(report.server.count)
                    .arg(report.server.kontor)
                    .arg(report.server.rkontor)
                    .arg(report.server.tkontor)
                    .arg(report.file.count)
                    .arg(report.file.kontor)
                    .arg(report.file.rkontor)
                    .arg(report.file.tkontor));
        exec(to, QStringLiteral("COMMIT"));
    } catch (...) {
        // These rollbacks ignore their own errors, so the exception that got here is the one
        // rethrown.
        QSqlQuery(to).exec(QStringLiteral("ROLLBACK"));
        QSqlQuery(from).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    exec(from, QStringLiteral("ROLLBACK"));
    // Read again once committed: what a desk now sees.
    report.server = sumsOf(to);
    // The file's sums stay those read in its snapshot; only the server side is read again.
    if (!(report.file == report.server))
        throw DatabaseError(
            QStringLiteral("Copying the site failed: the server's operations do "
                           "not add up to the file's after the copy."));
    return report;
}
