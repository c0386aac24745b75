#pragma once

#include <QSqlDatabase>
#include <QString>

// The few statements the embedded file and a site's server write
// differently. Each engine's are kept beside its schema; the rest of the
// data layer asks the connection's dialect and never names an engine.
class SqlDialect {
  public:
    virtual ~SqlDialect() = default;

    // Opens a transaction that will write.
    virtual QString beginWrite() const = 0;
    // The number the last row this connection inserted into `table` took in
    // its own numbered `column`.
    virtual QString lastIdSql(const char* table, const char* column) const = 0;
    // Fills ISLEMLER.ISIM_ARAMA of the rows `where` selects (an SQL condition
    // over ISLEMLER); empty where the engine keeps the folded name itself.
    virtual QString foldNamesSql(const QString& where) const = 0;
    // Follows an ORDER BY term so that nulls sort below every value, as in
    // the file.
    virtual QString nullsBelow(bool descending) const = 0;
    // Joins a stored order to the rows it lists, keeping the order's rows
    // the outer loop where the planner would not.
    virtual QString orderJoin() const = 0;
    // A column in a condition that no index of it may serve.
    virtual QString unindexed(const char* column) const = 0;
    // Ends CREATE TABLE of a table whose rows are found by their key alone.
    virtual QString keyOnlyTable() const = 0;
    // Whether a text may hold the character U+0000.
    virtual bool storesNulInText() const = 0;
};

// The dialect of an open connection: the server's for QPSQL, the file's
// otherwise.
const SqlDialect& DialectOf(const QSqlDatabase& db);
const SqlDialect& SqliteDialect();
const SqlDialect& PostgresDialect();
