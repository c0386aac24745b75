/*
 * Reads and changes the ABONE table for the subscriber registry. List picks its path by the
 * connection's driver: straight through the SQLite C API when the driver handle is a sqlite3*,
 * otherwise through QSqlQuery. The other methods go through run, which executes plain SQL or
 * prepares the statement and binds values. SetField and Remove check the actor's right first, but
 * only when an actor was given. Every failure becomes a DatabaseError whose text starts with
 * "ABONE: ".
 */
#include "databaseabone.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "database.h"
#include "databaseusers.h"

namespace {
// In the order of TAboneRecord::Field, so a field number indexes its column: 0 is ISIM, 8 is
// BAKIYE.
const char* const kColumns[] = {"ISIM",     "ADRES", "TEL1",     "TEL2",   "SAYAC_NO",
                                "APARTMAN", "KAT",   "DAIRE_NO", "BAKIYE", "CARPAN"};

QString failure(const QString& detail) {
    return QStringLiteral("ABONE: %1").arg(detail);
}

// With no values the SQL runs as it stands and nothing is checked for storability. With values,
// RefuseUnstorableText runs before prepare, so a refused text throws before the statement reaches
// the database.
QSqlQuery run(TDbConnection& con, const QString& sql, const QVariantList& values) {
    QSqlQuery q(con.database());
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        if (!q.exec(sql)) throw DatabaseError(failure(q.lastError().text()), q.lastError());
        return q;
    }
    RefuseUnstorableText(con.database(), values, QStringLiteral("Changing the subscribers"));
    if (!q.prepare(sql)) throw DatabaseError(failure(q.lastError().text()), q.lastError());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw DatabaseError(failure(q.lastError().text()), q.lastError());
    return q;
}

// Qt's SQLite driver hands out its handle as a variant of type "sqlite3*". Any other driver's
// handle gives null, and List then takes the driver path.
sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

// A NULL column gives a null QString. The length comes from sqlite3_column_bytes, so the whole
// UTF-8 text is read.
QString columnText(sqlite3_stmt* st, int c) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    if (!text) return QString();
    return QString::fromUtf8(text, sqlite3_column_bytes(st, c));
}

// Only SQL NULL becomes nullopt. Any other stored type is converted by sqlite3_column_double.
std::optional<double> columnNumber(sqlite3_stmt* st, int c) {
    if (sqlite3_column_type(st, c) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(st, c);
}
}  // namespace

// A field outside 0..9, such as -1 or 10, gives null, which SetField turns into an error.
const char* TAboneRecord::ColumnName(int field) {
    return field >= 0 && field < kFieldCount ? kColumns[field] : nullptr;
}

double KurusAsReal(qint64 kurus) {
    // Both operands are exact doubles and the division rounds once, to the
    // nearest: the same double a correctly rounded reading of the text gives.
    return double(kurus) / 100.0;
}

std::vector<TAboneRecord> TAboneler::List() {
    const char* sql =
        "SELECT ID, ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, BAKIYE, CARPAN "
        "FROM ABONE ORDER BY ID";
    QSqlDatabase db = con_.database();
    sqlite3* h = handleOf(db);
    if (!h) {
        // A server's rows come through the driver.
        QSqlQuery q = run(con_, QString::fromLatin1(sql), {});
        std::vector<TAboneRecord> rows;
        while (q.next()) {
            TAboneRecord& r = rows.emplace_back();
            r.ID = q.value(0).toLongLong();
            // Column 0 is ID, so field f sits in column f + 1. Columns 9 and 10 are BAKIYE and
            // CARPAN.
            for (int f = 0; f < TAboneRecord::kTextFields; ++f)
                r.text[f] = q.value(f + 1).toString();
            for (int f : {9, 10}) {
                const QVariant v = q.value(f);
                (f == 9 ? r.Bakiye : r.Carpan) =
                    v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
            }
        }
        // next() also returns false when reading fails, so the error is checked after the loop.
        if (q.lastError().isValid())
            throw DatabaseError(failure(q.lastError().text()), q.lastError());
        return rows;
    }
    // Straight through SQLite: a large registry opens several times faster
    // than through QSqlQuery's per-value variants.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    std::vector<TAboneRecord> rows;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            TAboneRecord& r = rows.emplace_back();
            r.ID = sqlite3_column_int64(st, 0);
            for (int f = 0; f < TAboneRecord::kTextFields; ++f) r.text[f] = columnText(st, f + 1);
            r.Bakiye = columnNumber(st, 9);
            r.Carpan = columnNumber(st, 10);
        }
    }
    // rc is SQLITE_DONE only when prepare succeeded and every step ran to the end. The code and
    // text are read from the handle before the statement is finalized.
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(h);
        const QString text = failure(QString::fromUtf8(sqlite3_errmsg(h)));
        sqlite3_finalize(st);
        throw DatabaseError(text, DatabaseError::kindOfSqliteCode(code));
    }
    sqlite3_finalize(st);
    return rows;
}

void TAboneler::SetField(qint64 id, int field, const QVariant& value) {
    if (!actor_.isEmpty()) RequireRight(con_, actor_, TRight::EditSubscriber);
    const char* column = TAboneRecord::ColumnName(field);
    if (!column) throw DatabaseError(failure(QStringLiteral("there is no field %1.").arg(field)));
    // The column comes from the fixed list above, the values are bound.
    const QSqlQuery q =
        run(con_, QStringLiteral("UPDATE ABONE SET %1 = ? WHERE ID = ?").arg(QLatin1String(column)),
            {value, id});
    // No row matched the ID. For example, a subscriber that another desk removed after the list
    // was read.
    if (q.numRowsAffected() == 0)
        throw DatabaseError(
            QStringLiteral("The subscriber %1 is no longer in the database.").arg(id));
}

void TAboneler::Remove(qint64 id) {
    if (!actor_.isEmpty()) RequireRight(con_, actor_, TRight::DeleteSubscriber);
    // No check of the rows changed here, so removing an ID that is already gone succeeds quietly.
    run(con_, QStringLiteral("DELETE FROM ABONE WHERE ID = ?"), {id});
}

bool TAboneler::SayacNoTaken(const QString& sayacNo, qint64 exceptId) {
    QSqlQuery q = run(con_, QStringLiteral("SELECT 1 FROM ABONE WHERE SAYAC_NO = ? AND ID <> ?"),
                      {sayacNo, exceptId});
    // True as soon as one row matches. The subscriber with exceptId is skipped, so it does not
    // collide with its own meter number.
    return q.next();
}
