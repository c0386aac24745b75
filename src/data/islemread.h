#pragma once

#include <QVariant>
#include <optional>

#include "database.h"

// An operation row as stored, with what a receipt made again needs of it.
struct TStoredIslem {
    int id = 0;
    IslemRow row;
    QVariant bakiye, carpan;  // null for rows stored before they were kept
    // A refund takes credit back; a load puts credit on.
    bool isRefund() const;
    // The multiplier the operation used: the stored one; for older rows, the
    // money over the units (a refund's exactly; a load's when it divides, as
    // if no balance was deducted), else 1.
    qint64 multiplier() const;
};

// The operation with this number, or nothing; throws DatabaseError.
std::optional<TStoredIslem> ReadIslem(TDbConnection& con, int islemId);
