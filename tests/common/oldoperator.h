#pragma once

#include <QSqlError>
#include <QSqlQuery>

#include "database.h"
#include "password.h"

// An operator as an older program stored it, whose password may be shorter
// than a new one may be (or empty): straight into KULLANICILAR, past the
// rules for new passwords.
inline void AddOldOperator(TDbConnection& con, const QString& name, const QString& password,
                           int yetki) {
    QSqlQuery q(con.database());
    q.prepare(QStringLiteral("INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES (?, ?, ?)"));
    q.addBindValue(name);
    q.addBindValue(HashPassword(password));
    q.addBindValue(yetki);
    if (!q.exec()) qFatal("old operator: %s", qPrintable(q.lastError().text()));
}
