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

DatabaseError::Kind DatabaseError::kindOfPostgresState(const QString& state) {
    if (state.size() != 5) return Kind::Other;
    const QStringView cls = QStringView(state).left(2);
    // A value refused: too long, out of range, or against a constraint.
    // A site's own check raising an exception (P0001) refuses them too.
    if (cls == u"22" || cls == u"23" || state == u"P0001") return Kind::Refused;
    if (cls == u"08" || cls == u"28" || cls == u"3D" || cls == u"57")
        return Kind::Server;  // connection, authorisation, no such database, shut down
    if (state == u"40001" || state == u"40P01" || state == u"55P03") return Kind::Busy;
    if (cls == u"53") return Kind::Full;  // disk full, out of memory or connections
    if (state == u"25006" || state == u"42501") return Kind::ReadOnly;
    if (state == u"XX001" || state == u"XX002") return Kind::Corrupt;
    return Kind::Other;
}

DatabaseError::Kind DatabaseError::kindOf(const QSqlError& error) {
    if (error.driverText().startsWith(QLatin1String("QPSQL")))
        return kindOfPostgresState(error.nativeErrorCode());
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? kindOfSqliteCode(code) : Kind::Other;
}
