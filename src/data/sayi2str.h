#pragma once

#include <QString>
#include <QtGlobal>

// A whole lira amount in Turkish words, upper case, as the receipts print it:
// 1250 -> "BİN İKİYÜZELLİ", 2000 -> "İKİBİN " (a blank follows every scale
// word). 0 -> "SIFIR". Only the lowest fifteen digits are spelled.
// A negative amount is spelled as "EKSİ " followed by its magnitude.
QString Sayi2Str(qint64 Val);
