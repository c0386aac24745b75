#pragma once

#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class TDbConnection;

// One row of ABONE as the subscriber registry shows it.
struct TAboneRecord {
    // The fields in the order of the table (and of the registry's grid).
    enum Field { ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, BAKIYE, CARPAN };
    static constexpr int kFieldCount = 10;
    static constexpr int kTextFields = 8;  // ISIM..DAIRE_NO
    // The column of ABONE that holds a field.
    static const char* ColumnName(int field);

    qint64 ID = 0;
    std::array<QString, kTextFields> text;  // null in the file: empty
    std::optional<double> Bakiye;           // null in the file: none
    std::optional<double> Carpan;
};

// The REAL a money column (BAKIYE) stores for an amount in kuruş: the double
// nearest to the amount in lira, which is also what its decimal text
// ("12.34") reads as. Exact to the kuruş for up to 2^53 kuruş.
double KurusAsReal(qint64 kurus);

// ABONE for the subscriber registry, on the data module's connection. Every
// method throws DatabaseError on failure; values are always bound.
class TAboneler {
  public:
    // `actor`: the operator at the desk, whose right to change and delete
    // subscribers is checked (empty: the site's own tools).
    explicit TAboneler(TDbConnection& con, const QString& actor = QString())
        : con_(con), actor_(actor) {}

    // Every subscriber in ID order.
    std::vector<TAboneRecord> List();
    // Stores one field of one subscriber. Throws also when the subscriber is
    // gone.
    void SetField(qint64 id, int field, const QVariant& value);
    // Deletes the subscriber; the operations keep their own copies.
    void Remove(qint64 id);
    // Is this meter number registered for a subscriber other than `exceptId`?
    bool SayacNoTaken(const QString& sayacNo, qint64 exceptId);

  private:
    TDbConnection& con_;
    QString actor_;
};
