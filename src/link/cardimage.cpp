/*
 * Builds and parses the fixed 56-character card image. The layout is 4 hex digits of credit, 8
 * digits of serial, 5 invoice characters and a NUL, five prices of 4 hex digits each, 2 hex digits
 * of tariff, 2 of alarm, 4 place characters and ten date-time digits. Encoding, decoding and
 * CardImagesMatch share these offsets, so a change of any width must be made in all three.
 * Decoding never rejects a field; a non-numeric field falls back to a default.
 */
#include "cardimage.h"

#include <cmath>

#include "link.h"

namespace {
QString hex(quint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// An empty field is false, so it falls back to the default rather than reading as zero.
bool allOf(QStringView s, bool (*pred)(QChar)) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!pred(c)) return false;
    return true;
}
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isDecDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A field that is not a number reads as its default.
quint64 readHex(QStringView s, quint64 fallback = 0) {
    return allOf(s, isHexDigit) ? s.toULongLong(nullptr, 16) : fallback;
}
int readDec(QStringView s, int fallback) {
    return allOf(s, isDecDigit) ? s.toInt() : fallback;
}
}  // namespace

QString PriceToHex(double price) {
    // Example: 700.00 gives 70000 hundredths, whose low 16 bits are 4464, written "1170"; -0.01
    // gives -1, lifted to 65535, written "FFFF".
    double hundredths = std::nearbyint(price * 100.0);  // ties to even
    if (!std::isfinite(hundredths)) hundredths = 0;
    double low = std::fmod(hundredths, 65536.0);  // exact: the low 16 bits
    if (low < 0) low += 65536.0;
    return hex(static_cast<quint64>(low), 4);
}

QString EncodeCardImage(const TRFIDPARAM& card, const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    // 2025 gives 25; 1999 gives -1, which the added 100 makes 99.
    const int year = ((d.year() - 2000) % 100 + 100) % 100;  // two digits on the card
    // Multi-tariff sets bit 7 and the structure keeps bits 0-6: true with 5 gives 133, written
    // "85".
    const int tariff = (card.CokluTarifeAktif ? 128 : 0) + (card.TekTarife & 127);
    QString image;
    image.reserve(kCardImageLength);
    image += hex(card.Kontor, 4);
    // Only the low eight decimal digits fit, so 123456789 is written 23456789.
    image += ZeroPadNumber(card.SeriNo % 100000000u, 8);
    image += FixedWidthText(card.FaturaNo.left(5), 5);
    image += QChar(0);
    // The card order is T1 to T4, then T0, matching the decoder's prices array.
    for (double price : {card.T1, card.T2, card.T3, card.T4, card.T0}) image += PriceToHex(price);
    image += hex(tariff, 2);
    image += hex(card.DusukAlarm, 2);
    image += FixedWidthText(card.TahsilatYeri.left(4), 4);
    image += ZeroPadNumber(year, 2);
    image += ZeroPadNumber(d.month(), 2);
    image += ZeroPadNumber(d.day(), 2);
    image += ZeroPadNumber(t.hour(), 2);
    image += ZeroPadNumber(t.minute(), 2);
    return image;
}

bool DecodeCardImage(const QString& image, TRFIDPARAM& card) {
    // Reset first, so a wrong length leaves every field at its default.
    card = TRFIDPARAM{};
    if (image.size() != kCardImageLength) return false;
    const QStringView s(image);
    card.Kontor = static_cast<quint16>(readHex(s.mid(0, 4)));
    card.SeriNo = static_cast<quint32>(allOf(s.mid(4, 8), isDecDigit) ? s.mid(4, 8).toUInt() : 0);
    card.FaturaNo = s.mid(12, 6).toString();
    double* prices[] = {&card.T1, &card.T2, &card.T3, &card.T4, &card.T0};
    // Prices come back in hundredths, so a price that wrapped at 65536 hundredths decodes to the
    // wrapped value.
    for (int i = 0; i < 5; ++i) *prices[i] = readHex(s.mid(18 + 4 * i, 4)) / 100.0;
    const quint64 tariff = readHex(s.mid(38, 2));
    card.CokluTarifeAktif = tariff >= 128;
    card.TekTarife = static_cast<quint8>(tariff & 127);
    card.DusukAlarm = static_cast<quint8>(readHex(s.mid(40, 2)));
    card.TahsilatYeri = s.mid(42, 4).toString();
    // A non-numeric date field reads as 1 and a time field as 0. An impossible date leaves
    // TarihSaat invalid, meaning no date, and an impossible time becomes midnight.
    const QDate date(readDec(s.mid(46, 2), 1) + 2000, readDec(s.mid(48, 2), 1),
                     readDec(s.mid(50, 2), 1));
    if (date.isValid()) {
        const QTime time(readDec(s.mid(52, 2), 0), readDec(s.mid(54, 2), 0));
        card.TarihSaat = QDateTime(date, time.isValid() ? time : QTime(0, 0));
    }
    return true;
}

bool CardImagesMatch(const QString& read, const QString& expected) {
    // Position 18 carries the invoice's terminating byte and is not compared.
    return read.size() == kCardImageLength && expected.size() == kCardImageLength &&
           QStringView(read).left(17) == QStringView(expected).left(17) &&
           QStringView(read).right(38) == QStringView(expected).right(38);
}

// Needs exactly ten characters. Each pair fills one of the five bytes, and the whole string read
// as one hex number fills Value.
bool DecodeCardSerial(const QString& reply, TCardSerial& serial) {
    if (reply.size() != 10) return false;
    const QStringView s(reply);
    for (int i = 0; i < 5; ++i) serial.Bytes[i] = static_cast<quint8>(readHex(s.mid(2 * i, 2)));
    serial.Value = readHex(s);
    return true;
}
