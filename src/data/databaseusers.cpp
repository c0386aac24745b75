#include "databaseusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "database.h"
#include "password.h"

namespace {

void checkName(const QString& isim) {
    if (isim.isEmpty()) throw DatabaseError(QStringLiteral("An operator needs a name."));
    if (isim.size() > kMaxOperatorNameLength)
        throw DatabaseError(QStringLiteral("An operator's name may have at most %1 characters.")
                                .arg(kMaxOperatorNameLength));
}

// Runs one statement; throws on failure, and when it was to change a row
// that does not exist.
void run(TDbConnection& con, const QString& sql, const QVariantList& values,
         const QString& missingIsim = QString()) {
    QSqlQuery q(con.database());
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("KULLANICILAR: %1").arg(q.lastError().text()),
                            q.lastError());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("KULLANICILAR: %1").arg(q.lastError().text()),
                            q.lastError());
    if (!missingIsim.isNull() && q.numRowsAffected() == 0)
        throw DatabaseError(QStringLiteral("There is no operator \"%1\".").arg(missingIsim));
}

}  // namespace

QList<TKullanici> TKullanicilar::List() {
    QSqlQuery q(con_.database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ISIM, YETKI FROM KULLANICILAR ORDER BY ISIM")))
        throw DatabaseError(QStringLiteral("KULLANICILAR: %1").arg(q.lastError().text()),
                            q.lastError());
    QList<TKullanici> list;
    while (q.next()) list.append({q.value(0).toString(), q.value(1).toInt()});
    return list;
}

bool TKullanicilar::CheckSifre(const QString& isim, const QString& plain) {
    const std::optional<QString> hash = StoredSifre(isim);
    return hash && VerifyPassword(*hash, plain);
}

std::optional<QString> TKullanicilar::StoredSifre(const QString& isim) {
    QSqlQuery q(con_.database());
    q.prepare(QStringLiteral("SELECT SIFRE FROM KULLANICILAR WHERE ISIM = ?"));
    q.addBindValue(isim);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("KULLANICILAR: %1").arg(q.lastError().text()),
                            q.lastError());
    if (!q.next()) return std::nullopt;
    return q.value(0).toString();
}

void TKullanicilar::Add(const QString& isim, const QString& plain, int yetki) {
    checkName(isim);
    run(con_, QStringLiteral("INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES (?, ?, ?)"),
        {isim, HashPassword(plain), yetki});
}

void TKullanicilar::SetSifre(const QString& isim, const QString& plain) {
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET SIFRE = ? WHERE ISIM = ?"),
        {HashPassword(plain), isim}, isim);
}

void TKullanicilar::SetYetki(const QString& isim, int yetki) {
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET YETKI = ? WHERE ISIM = ?"), {yetki, isim},
        isim);
}

void TKullanicilar::Rename(const QString& oldIsim, const QString& newIsim) {
    checkName(newIsim);
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET ISIM = ? WHERE ISIM = ?"), {newIsim, oldIsim},
        oldIsim);
}

void TKullanicilar::Remove(const QString& isim) {
    // Without an operator nobody could log in again, and the program never
    // creates one: the last operator stays.
    const QList<TKullanici> all = List();
    if (all.size() == 1 && all.first().ISIM == isim)
        throw DatabaseError(QStringLiteral("\"%1\" is the last operator and cannot be deleted: "
                                           "nobody could log in any more.")
                                .arg(isim));
    run(con_, QStringLiteral("DELETE FROM KULLANICILAR WHERE ISIM = ?"), {isim}, isim);
}
