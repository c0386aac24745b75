/*
 * Manages the operators table. Each change checks the name and password, then the actor's rights,
 * then runs one statement, with named refusals thrown as OperatorError. Database refusals while
 * giving a name become NameTaken if that name now exists. ReadAccess and RequireRight read the
 * whole table to judge one operator's rights.
 */
#include "databaseusers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "database.h"
#include "password.h"

namespace {

using Reason = OperatorError::Reason;

// The length is QString::size(), which counts UTF-16 code units, so a character outside the BMP
// counts as two.
void checkName(const QString& isim) {
    if (isim.isEmpty())
        throw OperatorError(QStringLiteral("An operator needs a name."), Reason::NameEmpty, isim);
    if (isim.size() > kMaxOperatorNameLength)
        throw OperatorError(QStringLiteral("An operator's name may have at most %1 characters.")
                                .arg(kMaxOperatorNameLength),
                            Reason::NameTooLong, isim);
}

// The too-long check comes before the too-short check. The error carries an empty name in place of
// the password.
void checkPassword(const QString& plain) {
    if (plain.size() > kMaxPasswordLength)
        throw OperatorError(
            QStringLiteral("A password may have at most %1 characters.").arg(kMaxPasswordLength),
            Reason::PasswordTooLong, QString());
    if (plain.size() < kMinPasswordLength)
        throw OperatorError(
            QStringLiteral("A password needs at least %1 characters.").arg(kMinPasswordLength),
            Reason::PasswordTooShort, QString());
}

// Only four refusals have their own reason. None, NoRight and NotAnOperator, and any other value,
// all map to NoRight.
Reason reasonOf(TOperatorRefusal r) {
    switch (r) {
        case TOperatorRefusal::OwnLevel:
            return Reason::OwnLevel;
        case TOperatorRefusal::AboveOwnLevel:
            return Reason::AboveOwnLevel;
        case TOperatorRefusal::OperatorAbove:
            return Reason::OperatorAbove;
        case TOperatorRefusal::LastAdministrator:
            return Reason::LastAdministrator;
        case TOperatorRefusal::None:
        case TOperatorRefusal::NoRight:
        case TOperatorRefusal::NotAnOperator:
            break;
    }
    return Reason::NoRight;
}

// A failing query counts as "no such name", which makes runNaming pass the original error on.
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
    // A null missingIsim skips the row check, while an empty but non-null one still applies it.
    // When no row changed, the error is NoSuchOperator with kind Other instead of Refused.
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
    // OperatorError is a DatabaseError, so its clause must come first. Otherwise NoSuchOperator
    // would be re-examined as a plain database error.
    try {
        run(con, sql, values, missingIsim);
    } catch (const OperatorError&) {
        throw;
    } catch (const DatabaseError& e) {
        // Only a refusal whose name is now held by a row becomes NameTaken. Other refusals, such
        // as a failed CHECK, pass on unchanged.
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

// With no such operator this returns false at once, without calling VerifyPassword.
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

// An empty actor skips every rule. Otherwise each check reads the whole table, and the refusal's
// number goes into the text.
void TKullanicilar::checkChange(const TOperatorChange& change) {
    if (actor_.isEmpty()) return;
    QList<TOperatorLevel> all;
    for (const TKullanici& k : List()) all.append({k.ISIM, k.YETKI});
    const TOperatorRefusal r = CheckOperatorChange(actor_, all, change);
    if (r == TOperatorRefusal::None) return;
    throw OperatorError(QStringLiteral("The operator \"%1\" may not change the operator \"%2\" "
                                       "so (%3).")
                            .arg(actor_, change.target)
                            .arg(int(r)),
                        reasonOf(r), change.target, DatabaseError::Kind::Forbidden);
}

// Checks run in this order: name, password length, rights, then hashing and the insert. A
// duplicate name hits the primary key and becomes NameTaken.
void TKullanicilar::Add(const QString& isim, const QString& plain, int yetki) {
    checkName(isim);
    checkPassword(plain);
    checkChange({TOperatorChange::Kind::Add, isim, yetki});
    runNaming(con_, isim,
              QStringLiteral("INSERT INTO KULLANICILAR (ISIM, SIFRE, YETKI) VALUES (?, ?, ?)"),
              {isim, HashPassword(plain), yetki});
}

void TKullanicilar::SetSifre(const QString& isim, const QString& plain) {
    checkPassword(plain);
    checkChange({TOperatorChange::Kind::Password, isim, 0});
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET SIFRE = ? WHERE ISIM = ?"),
        {HashPassword(plain), isim}, isim);
}

// The present password is checked before the new one's length, and there is no rights check: an
// operator may always change their own password.
void TKullanicilar::ChangeOwnSifre(const QString& old, const QString& plain) {
    if (!CheckSifre(actor_, old))
        throw OperatorError(QStringLiteral("The present password of \"%1\" is not the one "
                                           "given.")
                                .arg(actor_),
                            Reason::WrongPassword, actor_);
    checkPassword(plain);
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET SIFRE = ? WHERE ISIM = ?"),
        {HashPassword(plain), actor_}, actor_);
}

// The new level is not range-checked here; only the rights check and the table judge it.
void TKullanicilar::SetYetki(const QString& isim, int yetki) {
    checkChange({TOperatorChange::Kind::Level, isim, yetki});
    run(con_, QStringLiteral("UPDATE KULLANICILAR SET YETKI = ? WHERE ISIM = ?"), {yetki, isim},
        isim);
}

// Only the new name is checked. A missing old name gives NoSuchOperator, and a taken new name
// gives NameTaken.
void TKullanicilar::Rename(const QString& oldIsim, const QString& newIsim) {
    checkName(newIsim);
    checkChange({TOperatorChange::Kind::Rename, oldIsim, 0});
    runNaming(con_, newIsim, QStringLiteral("UPDATE KULLANICILAR SET ISIM = ? WHERE ISIM = ?"),
              {newIsim, oldIsim}, oldIsim);
}

void TKullanicilar::Remove(const QString& isim) {
    // Without an operator nobody could log in again, and the program never
    // creates one: the last operator stays.
    checkChange({TOperatorChange::Kind::Remove, isim, 0});
    const QList<TKullanici> all = List();
    // Fires only when exactly one operator exists and it is the one named. With several operators,
    // deleting a missing name ends in NoSuchOperator.
    if (all.size() == 1 && all.first().ISIM == isim)
        throw OperatorError(QStringLiteral("\"%1\" is the last operator and cannot be deleted: "
                                           "nobody could log in any more.")
                                .arg(isim),
                            Reason::LastOperator, isim);
    run(con_, QStringLiteral("DELETE FROM KULLANICILAR WHERE ISIM = ?"), {isim}, isim);
}

// enforced turns on if any row has administrator level. yetki keeps TAccess's default when
// operatorName has no row.
TAccess ReadAccess(TDbConnection& con, const QString& operatorName) {
    TAccess a;
    for (const TKullanici& k : TKullanicilar(con).List()) {
        if (LevelOf(k.YETKI) == TLevel::Administrator) a.enforced = true;
        if (k.ISIM == operatorName) a.yetki = k.YETKI;
    }
    return a;
}

// Reads the access afresh on each call, so a change made by another desk counts at once.
void RequireRight(TDbConnection& con, const QString& operatorName, TRight right) {
    if (ReadAccess(con, operatorName).allows(right)) return;
    throw DatabaseError(
        QStringLiteral("The operator \"%1\" has no right to do this.").arg(operatorName),
        DatabaseError::Kind::Forbidden);
}
