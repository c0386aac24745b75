/*
 * Formats Value as ten zero-padded upper-case hexadecimal digits.
 */
#include "cardtypes.h"

QString TCardSerial::toHex() const {
    return QStringLiteral("%1").arg(Value, 10, 16, QLatin1Char('0')).toUpper();
}
