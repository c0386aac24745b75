/*
 * Builds an ISLEMLER table filled by direct inserts on the raw connection, and computes the tests'
 * expected results with plain SQL of its own. The constructor creates the schema and registers
 * TEST_FOLD on that raw connection. On the server it is a SQL function; on SQLite it is a C
 * callback on the handle. Either way, plainIds and plainRows can filter names by the same fold as
 * TestFold. insertRandom produces reproducible mixed rows through insert. plainIds adjusts null
 * ordering so both engines yield the same id order.
 */
#include "islemfixture.h"

#include <sqlite3.h>

#include <QLocale>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "database.h"
#include "databaseschema.h"

QString TestFold(const QString& text) {
    return QLocale(QLocale::Turkish, QLocale::Turkey).toLower(text).replace(QChar(0x131), 'i');
}

namespace {

// TEST_FOLD(text) in SQL on the fixture's own connection.
void testFold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL in gives NULL out; sqlite3_result_null returns void, so the return only ends the
    // callback.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const QByteArray out =
        TestFold(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                   sqlite3_value_bytes(argv[0])))
            .toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because out is freed when the callback
    // returns.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

}  // namespace

// create runs here at the requested version, since the base was told not to create one.
IslemFixture::IslemFixture(int schemaVersion) : DbFixture(false) {
    create(schemaVersion);
    QSqlDatabase db = raw();
    if (onServer()) {
        // The server's lower case of C.UTF-8 makes I and İ an i, as the
        // Turkish one does once ı is made i too.
        QSqlQuery q(db);
        // The function lives in the test's own database, so it goes when the fixture drops that
        // database.
        if (!q.exec("CREATE FUNCTION TEST_FOLD(t text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                    "$$SELECT replace(lower(t), 'ı', 'i')$$"))
            qFatal("TEST_FOLD: %s", qPrintable(q.lastError().text()));
        return;
    }
    // The driver handle is a QVariant holding the sqlite3 pointer. The function is registered on
    // this connection only, so other connections to the file do not get TEST_FOLD.
    sqlite3* h = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    sqlite3_create_function_v2(h, "TEST_FOLD", 1, SQLITE_UTF8, nullptr, testFold, nullptr, nullptr,
                               nullptr);
}

qint64 IslemFixture::insert(const QVariantMap& row) {
    QSqlQuery q(raw());
    // Columns come from the map's keys, which QVariantMap keeps sorted, and values are bound in
    // that order. e.g. {KONTOR, ISIM} gives INSERT INTO ISLEMLER (ISIM, KONTOR) VALUES (?, ?).
    const QStringList cols = row.keys();
    q.prepare(QString("INSERT INTO ISLEMLER (%1) VALUES (%2)")
                  .arg(cols.join(", "), QStringList(cols.size(), "?").join(", ")));
    for (const QString& c : cols) q.addBindValue(row[c]);
    if (!q.exec()) qFatal("insert failed: %s", qPrintable(q.lastError().text()));
    // SQLite reports the new rowid through the driver. On the server, currval of islem_id's serial
    // sequence gives the value this session last drew.
    if (!onServer()) return q.lastInsertId().toLongLong();
    return rawValue("SELECT currval(pg_get_serial_sequence('islemler', 'islem_id'))").toLongLong();
}

void IslemFixture::insertRandom(int n, quint32 seed) {
    // A fixed seed gives the same rows on every run with that seed.
    QRandomGenerator rnd(seed);
    // Names that differ only by case or by dotted and dotless i, ones holding a quote or the LIKE
    // wildcards % and _, an empty name and a null.
    const QVariantList names = {"Çağlar Işık",
                                "ÇAĞLAR IŞIK",
                                "çağla Öz",
                                "Işık Ünal",
                                "IŞIK Ahmet",
                                "İsmail Kaya",
                                "ismail kaya",
                                "ıhlamur Ayşe",
                                "Ilgaz Çelik",
                                "Ayşe Yılmaz",
                                "AYŞE YILMAZ",
                                "Ali Şahin",
                                "Ömer Güneş",
                                "Ümran Doğan",
                                "Zeynep Koç",
                                "O'Brien",
                                "%50 Kampanya",
                                "A_B Ltd",
                                "",
                                QVariant(QMetaType::fromType<QString>())};
    const QVariantList nullInt = {QVariant(QMetaType::fromType<int>())};
    QSqlDatabase db = raw();
    // One transaction wraps all n inserts, so they commit together.
    db.transaction();
    for (int i = 0; i < n; ++i) {
        // Few distinct times, so that many rows tie; a few without a time.
        const int slot = rnd.bounded(300);
        const QVariant ts =
            rnd.bounded(50) == 0
                ? QVariant(QMetaType::fromType<QString>())
                : QVariant(IslemTimestampText(
                      QDateTime(QDate(2024, 1, 1).addDays(slot / 3), QTime(slot % 3 * 8, 0, 0))));
        auto pickInt = [&](std::initializer_list<int> values, bool mayBeNull) {
            // With mayBeNull, about one value in ten is a null int; otherwise one of the listed
            // values is picked with equal chance.
            if (mayBeNull && rnd.bounded(10) == 0) return QVariant(QMetaType::fromType<int>());
            return QVariant(*(values.begin() + rnd.bounded(int(values.size()))));
        };
        // About half the rows have a null TEL2.
        const QVariant tel2 = rnd.bounded(2) ? QVariant(QMetaType::fromType<QString>())
                                             : QVariant("(0532) 111 22 33");
        insert({{"ISIM", names[rnd.bounded(int(names.size()))]},
                {"ADRES", QString("Çınar Sok. %1\nİzmir").arg(rnd.bounded(9))},
                {"TEL2", tel2},
                {"SAYAC_NO", QString::number(1000 + rnd.bounded(40))},
                {"APARTMAN", QString("%1 Blok").arg(QChar('A' + rnd.bounded(3)))},
                {"KAT", pickInt({1, 2, 3}, true)},
                {"KONTOR", pickInt({0, 50, 100, 150}, true)},
                {"RKONTOR", pickInt({0, 7, 40}, false)},
                {"TKONTOR", pickInt({-80, 100, 300}, false)},
                {"T0", rnd.bounded(2) ? 2.61 : 1.2},
                {"COKLU_TARIFE", pickInt({0, 1}, true)},
                {"YUKLENME_TS", ts},
                {"PESIN_ODEME", pickInt({0, 1}, true)},
                {"OPERATOR", rnd.bounded(2) ? "Demo" : "Yönetici"},
                {"KWH", double(rnd.bounded(2000)) / 10}});
    }
    db.commit();
}

QList<qint64> IslemFixture::plainIds(const QString& where, const QVariantList& values,
                                     QString orderBy) {
    if (onServer()) {
        // Nulls below every value, as the file orders them.
        QStringList terms;
        // The clause is split at commas outside parentheses, so a term like COALESCE(a, b) stays
        // whole. Each term gets NULLS LAST when it ends in " DESC" and NULLS FIRST otherwise. e.g.
        // "KONTOR DESC, ISLEM_ID" becomes "KONTOR DESC NULLS LAST, ISLEM_ID NULLS FIRST".
        int depth = 0, start = 0;
        for (int i = 0; i <= orderBy.size(); ++i) {
            // A comma assumed past the end closes the last term.
            const QChar c = i < orderBy.size() ? orderBy[i] : QChar(',');
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            if (c == ',' && depth == 0) {
                const QString term = orderBy.mid(start, i - start).trimmed();
                terms << term + (term.endsWith(" DESC") ? " NULLS LAST" : " NULLS FIRST");
                start = i + 1;
            }
        }
        orderBy = terms.join(", ");
    }
    QList<qint64> ids;
    for (const QStringList& r :
         plainRows(QString("SELECT ISLEM_ID FROM ISLEMLER%1 ORDER BY %2")
                       .arg(where.isEmpty() ? QString() : " WHERE " + where, orderBy),
                   values))
        ids << r[0].toLongLong();
    return ids;
}

QList<QStringList> IslemFixture::plainRows(const QString& sql, const QVariantList& values) {
    QSqlQuery q(raw());
    if (!q.prepare(sql))
        qFatal("prepare %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) qFatal("exec %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QList<QStringList> rows;
    while (q.next()) {
        QStringList r;
        for (int c = 0; c < q.record().count(); ++c)
            r << (q.value(c).isNull() ? QString("<null>") : q.value(c).toString());
        rows << r;
    }
    return rows;
}
