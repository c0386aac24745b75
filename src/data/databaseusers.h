#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "databaseerror.h"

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
        NameTooLong,      // more than kMaxOperatorNameLength characters
        NameTaken,        // another operator has that name
        PasswordTooLong,  // more than kMaxPasswordLength characters
        LastOperator,     // the last operator cannot be deleted
        NoSuchOperator,   // the row is gone (deleted by another program)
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
    explicit TKullanicilar(TDbConnection& con) : con_(con) {}

    // All operators in primary-key order.
    QList<TKullanici> List();
    // True when the operator exists and `plain` is the password.
    bool CheckSifre(const QString& isim, const QString& plain);
    // The operator's stored password hash; nullopt when there is no such
    // operator.
    std::optional<QString> StoredSifre(const QString& isim);
    void Add(const QString& isim, const QString& plain, int yetki);
    void SetSifre(const QString& isim, const QString& plain);
    void SetYetki(const QString& isim, int yetki);
    void Rename(const QString& oldIsim, const QString& newIsim);
    // Refuses to delete the last operator.
    void Remove(const QString& isim);

  private:
    TDbConnection& con_;
};

// At most this many characters in an operator's name.
inline constexpr int kMaxOperatorNameLength = 25;
