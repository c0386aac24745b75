#pragma once

#include <QByteArray>
#include <QString>

// Windows-1254 (Turkish), the single-byte code page of card texts and serial
// frames. Bytes that the code page leaves undefined map to the code point of
// the same value, so every byte string survives a round trip.
QByteArray ToCp1254(const QString& text);
QString FromCp1254(const QByteArray& bytes);
