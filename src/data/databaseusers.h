#pragma once

#include <QList>
#include <QString>
#include <optional>

class TDbConnection;

// One row of KULLANICILAR. The password is only ever held as its hash.
struct TKullanici {
    QString ISIM;
    int YETKI = 0;
};

// The operators table, for the login (on a connection of its own) and the
// operators window (on the data module's connection). Every method throws
// DatabaseError on failure.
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
