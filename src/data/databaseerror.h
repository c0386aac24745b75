#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

// A failure of the database (file missing or damaged, a refused statement, a
// missing stored query). The text is the detail; the kind lets the caller
// tell the clerk in plain words what went wrong.
class DatabaseError : public std::runtime_error {
  public:
    enum class Kind {
        Other,
        Busy,       // locked by another program (SQLITE_BUSY, SQLITE_LOCKED)
        ReadOnly,   // the file or its folder cannot be written (SQLITE_READONLY)
        Full,       // the disk is full (SQLITE_FULL)
        Corrupt,    // damaged or no database at all (SQLITE_CORRUPT, SQLITE_NOTADB)
        Missing,    // the file does not exist
        Refused,    // a constraint refused the row (SQLITE_CONSTRAINT)
        Newer,      // made by a newer version of the program
        Server,     // the database server cannot be reached or refused the desk
        Forbidden,  // the operator (or the desk's account) has no right to do it
    };

    explicit DatabaseError(const QString& text, Kind kind = Kind::Other)
        : std::runtime_error(text.toStdString()), kind_(kind) {}
    // The kind read from SQLite's result code in `error`.
    DatabaseError(const QString& text, const QSqlError& error);

    QString text() const { return QString::fromUtf8(what()); }
    Kind kind() const { return kind_; }

    // The kind of an SQLite result code, primary or extended.
    static Kind kindOfSqliteCode(int code);
    // The kind of a PostgreSQL error state (SQLSTATE, five characters).
    static Kind kindOfPostgresState(const QString& state);
    // The kind of a Qt SQL error of either engine; Other when it carries no
    // code.
    static Kind kindOf(const QSqlError& error);

  private:
    Kind kind_;
};
