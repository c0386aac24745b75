#include "databaseusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "database.h"
#include "password.h"

namespace {

using Reason = OperatorError::Reason;

void checkName(const QString& isim) {
    if (isim.isEmpty())
        throw OperatorError(QStringLiteral("An operator needs a name."), Reason::NameEmpty, isim);
    if (isim.size() > kMaxOperatorNameLength)
        throw OperatorError(QStringLiteral("An operator's name may have at most %1 characters.")
                                .arg(kMaxOperatorNameLength),
                            Reason::NameTooLong, isim);
}

void checkPassword(const QString& plain) {
    if (plain.size() > kMaxPasswordLength)
        throw OperatorError(
            QStringLiteral("A password may have at most %1 characters.").arg(kMaxPasswordLength),
            Reason::PasswordTooLong, QString());
}

bool nameExists(TDbConnection& con, const QString& isim) {
    QSqlQuery q(con.database());
    q.prepare(QStringLiteral("SELECT 1 FROM KULLANICILAR WHERE ISIM = ?"));
    q.addBindValue(isim);
    return q.exec() && q.next();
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
        throw OperatorError(QStringLiteral("There is no operator \"%1\".").arg(missingIsim),
                            Reason::NoSuchOperator, missingIsim, DatabaseError::Kind::Other);
}

// Runs a statement that gives a row the name `isim`: a constraint's refusal
// while another row holds that name is NameTaken, with the database's text.
void runNaming(TDbConnection& con, const QString& isim, const QString& sql,
               const QVariantList& values, const QString& missingIsim = QString()) {
    try {
        run(con, sql, values, missingIsim);
    } catch (const OperatorError&) {
        throw;
    } catch (const DatabaseError& e) {
        if (e.kind() == DatabaseError::Kind::Refused && nameExists(con, isim))
            throw OperatorError(e.text(), Reason::NameTaken, isim);
        throw;
    }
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
    checkPassword(plain);
    runNaming(con_, isim,
              QStringLiteral("INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES (?, ?, ?)"),
              {isim, HashPassword(plain), yetki});
}

void TKullanicilar::SetSifre(const QString& isim, const QString& plain) {
    checkPassword(plain);
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET SIFRE = ? WHERE ISIM = ?"),
        {HashPassword(plain), isim}, isim);
}

void TKullanicilar::SetYetki(const QString& isim, int yetki) {
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET YETKI = ? WHERE ISIM = ?"), {yetki, isim},
        isim);
}

void TKullanicilar::Rename(const QString& oldIsim, const QString& newIsim) {
    checkName(newIsim);
    runNaming(con_, newIsim, QStringLiteral("UPDATE KULLANICILAR SET ISIM = ? WHERE ISIM = ?"),
              {newIsim, oldIsim}, oldIsim);
}

void TKullanicilar::Remove(const QString& isim) {
    // Without an operator nobody could log in again, and the program never
    // creates one: the last operator stays.
    const QList<TKullanici> all = List();
    if (all.size() == 1 && all.first().ISIM == isim)
        throw OperatorError(QStringLiteral("\"%1\" is the last operator and cannot be deleted: "
                                           "nobody could log in any more.")
                                .arg(isim),
                            Reason::LastOperator, isim);
    run(con_, QStringLiteral("DELETE FROM KULLANICILAR WHERE ISIM = ?"), {isim}, isim);
}
