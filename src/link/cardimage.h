#pragma once

#include <QDateTime>
#include <QString>

#include "cardtypes.h"

constexpr int kCardImageLength = 56;

// The 56-character card image, both ways.
QString EncodeCardImage(const TRFIDPARAM& card, const QDateTime& when);
// Fills every field from a 56-character image (false for any other length,
// leaving `card` zeroed).
bool DecodeCardImage(const QString& image, TRFIDPARAM& card);
// Read-back verification: everything but position 18 must match.
bool CardImagesMatch(const QString& read, const QString& expected);
// Price to its 4 hex digits: hundredths rounded half to even, low 16 bits.
QString PriceToHex(double price);
bool DecodeCardSerial(const QString& reply, TCardSerial& serial);
