#include "databaseerror.h"

#include <sqlite3.h>

#include <QSqlError>

DatabaseError::DatabaseError(const QString& text, const QSqlError& error)
    : DatabaseError(text, kindOf(error)) {}

DatabaseError::Kind DatabaseError::kindOfSqliteCode(int code) {
    // An extended code keeps its primary code in the low byte.
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Kind::Busy;
        case SQLITE_READONLY:
            return Kind::ReadOnly;
        case SQLITE_FULL:
            return Kind::Full;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Kind::Corrupt;
        case SQLITE_CONSTRAINT:
            return Kind::Refused;
        default:
            return Kind::Other;
    }
}

DatabaseError::Kind DatabaseError::kindOf(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? kindOfSqliteCode(code) : Kind::Other;
}
