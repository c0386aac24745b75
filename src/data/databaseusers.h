#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "databaseerror.h"
#include "rights.h"

class TDbConnection;

// One row of KULLANICILAR. The password is only ever held as its hash.
struct TKullanici {
    QString ISIM;
    int YETKI = 0;
};

// A change of KULLANICILAR refused for a reason the clerk can mend. The text
// stays the technical detail; the reason and the name let a window say it in
// the clerk's words.
class OperatorError : public DatabaseError {
  public:
    enum class Reason {
        NameEmpty,
        NameTooLong,        // more than kMaxOperatorNameLength characters
        NameTaken,          // another operator has that name
        PasswordTooLong,    // more than kMaxPasswordLength characters
        LastOperator,       // the last operator cannot be deleted
        NoSuchOperator,     // the row is gone (deleted by another program)
        PasswordTooShort,   // fewer than kMinPasswordLength characters
        WrongPassword,      // the old password given is not the operator's
        NoRight,            // only an administrator manages operators
        OwnLevel,           // nobody raises their own level
        AboveOwnLevel,      // nobody gives a level above their own
        OperatorAbove,      // nobody changes an operator above them
        LastAdministrator,  // the last administrator stays one
    };
    OperatorError(const QString& text, Reason reason, const QString& name,
                  Kind kind = Kind::Refused)
        : DatabaseError(text, kind), reason_(reason), name_(name) {}
    Reason reason() const { return reason_; }
    // The operator's name the refusal is about.
    QString name() const { return name_; }

  private:
    Reason reason_;
    QString name_;
};

// The operators table, for the login (on a connection of its own) and the
// operators window (on the data module's connection). Every method throws
// DatabaseError on failure, OperatorError for the refusals it can name.
class TKullanicilar {
  public:
    // `actor`: the operator who makes the changes, whose level the rules of
    // CheckOperatorChange are checked against; empty for the site's own
    // tools (orvexa-db), which whoever holds the site may run.
    explicit TKullanicilar(TDbConnection& con, const QString& actor = QString())
        : con_(con), actor_(actor) {}

    // All operators in primary-key order.
    QList<TKullanici> List();
    // True when the operator exists and `plain` is the password.
    bool CheckSifre(const QString& isim, const QString& plain);
    // The operator's stored password hash; nullopt when there is no such
    // operator.
    std::optional<QString> StoredSifre(const QString& isim);
    // A new or changed password has kMinPasswordLength to kMaxPasswordLength
    // characters.
    void Add(const QString& isim, const QString& plain, int yetki);
    void SetSifre(const QString& isim, const QString& plain);
    // The actor's own password, changed when `old` is the present one.
    void ChangeOwnSifre(const QString& old, const QString& plain);
    void SetYetki(const QString& isim, int yetki);
    void Rename(const QString& oldIsim, const QString& newIsim);
    // Refuses to delete the last operator.
    void Remove(const QString& isim);

  private:
    // Throws OperatorError when the actor may not make the change.
    void checkChange(const TOperatorChange& change);

    TDbConnection& con_;
    QString actor_;
};

// At most this many characters in an operator's name.
inline constexpr int kMaxOperatorNameLength = 25;

// The standing of `operatorName` on the site, read from the database now:
// its authority number, and whether the site has an administrator.
TAccess ReadAccess(TDbConnection& con, const QString& operatorName);
// Throws DatabaseError kind Forbidden when `operatorName` lacks the right.
void RequireRight(TDbConnection& con, const QString& operatorName, TRight right);
