#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// Contents of one meter card.
struct TRFIDPARAM {
    quint16 Kontor = 0;  // credit units
    quint32 SeriNo = 0;  // meter serial; the card keeps it modulo 100,000,000
    QString FaturaNo;    // invoice text, at most 6 single-byte characters
    double T1 = 0, T2 = 0, T3 = 0, T4 = 0, T0 = 0;  // tariff prices
    bool CokluTarifeAktif = false;                  // multi-tariff mode
    quint8 TekTarife = 0;                           // tariff structure, 0..127 fit on the card
    quint8 DusukAlarm = 0;                          // low-credit alarm threshold
    QString TahsilatYeri;  // payment-place code, at most 4 single-byte characters
    QDateTime TarihSaat;   // last write, to the minute; invalid means "no date"

    bool operator==(const TRFIDPARAM&) const = default;
};

// The card's serial number (UID) as the device reports it: ten hex digits.
struct TCardSerial {
    std::array<quint8, 5> Bytes{};
    quint64 Value = 0;

    // The form stored with every operation: ten upper-case hexadecimal digits.
    QString toHex() const;
};
