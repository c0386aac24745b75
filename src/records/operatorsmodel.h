#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>

#include "databaseusers.h"

// KULLANICILAR as a grid: row 0 is the new-row line, then the operators in
// primary-key order. Cells are stored as they are edited; a new row is stored
// when it is posted. Passwords are never shown: the password column shows a
// mask, and a password typed into it is stored as a new hash.
class TOperatorsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ISIM, SIFRE, YETKI, ColumnCount };
    static constexpr int kNewRow = 0;
    static constexpr char kMask[] = "******";

    explicit TOperatorsModel(QObject* parent = nullptr);

    // The database refused something (an OperatorError when it can say why).
    void setErrorHandler(std::function<void(const DatabaseError&)> handler) {
        onError_ = std::move(handler);
    }
    // Text typed as an authority number that is none; the old value stays.
    void setBadYetkiHandler(std::function<void(const QString& typed)> handler) {
        onBadYetki_ = std::move(handler);
    }

    // An authority number as typed: a whole number in 32 bits, blanks around
    // it allowed; empty text is 0. Nothing for anything else.
    static std::optional<int> ParseYetki(const QString& text);

    // Reads every row; throws DatabaseError. Changes are made as `actor`
    // (the operator at the desk), whose level the rules check.
    void open(TDbConnection& con, const QString& actor = QString());
    // The operator at the desk, renamed when they rename themselves.
    QString actor() const { return actor_; }
    void close();
    bool isOpen() const { return table_ != nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Stores the new-row line when anything was typed into it; the operator
    // then stands at its place among the rows. False when the database
    // refused it (the line keeps what was typed).
    bool postNewRow();
    // Deletes an operator's row at once.
    bool deleteRow(int row);
    // The row of the first operator whose name begins with `prefix`, or -1.
    int findByPrefix(const QString& prefix) const;
    QString nameAt(int row) const;

  signals:
    // The operator at the desk renamed themselves.
    void actorRenamed(const QString& name);

  private:
    struct Row {
        QString name;
        QString password;  // typed into the new-row line, not yet stored
        QVariant yetki;
    };
    // Runs a change of the table; the database's refusal goes to the handler.
    bool change(const std::function<void()>& work);
    static Row rowOf(const TKullanici& k) { return {k.ISIM, {}, k.YETKI}; }

    std::unique_ptr<TKullanicilar> table_;
    TDbConnection* con_ = nullptr;
    QString actor_;
    QList<Row> rows_;
    Row pending_;
    bool pendingTouched_ = false;
    QStringList headers_ = {QStringLiteral("Kullanıcı İsmi"), QStringLiteral("Şifresi"),
                            QStringLiteral("Yetki No")};
    std::function<void(const DatabaseError&)> onError_;
    std::function<void(const QString&)> onBadYetki_;
};
