#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include "databasemigrations.h"
#include "dbfixture.h"

// A fresh database whose ISLEMLER rows are put in straight (as another
// program would, without ISIM_ARAMA), and plain queries over it that share
// nothing with the list under test.
class IslemFixture : public DbFixture {
  public:
    // A database made by CreateDatabase at this version.
    explicit IslemFixture(int schemaVersion = SchemaVersion());

    // One row from column name -> value; returns its ISLEM_ID.
    qint64 insert(const QVariantMap& row);
    // `n` rows of mixed values with ties, nulls and Turkish names, from a seed.
    void insertRandom(int n, quint32 seed);

    // ISLEM_IDs of a plain SELECT ... WHERE `where` ORDER BY `orderBy`, nulls
    // ordered as the file orders them.
    QList<qint64> plainIds(const QString& where, const QVariantList& values, QString orderBy);
    // Rows of a plain query, each value as text ("<null>" for null).
    QList<QStringList> plainRows(const QString& sql, const QVariantList& values = {});
};

// Lower case by the Turkish alphabet with the dotless i made dotted: the
// fold the name filter promises, written independently of the program's.
QString TestFold(const QString& text);
