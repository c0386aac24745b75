#include "sayi2str.h"

namespace {

constexpr QStringView kOnes[10] = {u"",    u"BİR",  u"İKİ",  u"ÜÇ",    u"DÖRT",
                                   u"BEŞ", u"ALTI", u"YEDİ", u"SEKİZ", u"DOKUZ"};
// Sixty is written ATMIŞ on our receipts.
constexpr QStringView kTens[10] = {u"",     u"ON",    u"YİRMİ",  u"OTUZ",   u"KIRK",
                                   u"ELLİ", u"ATMIŞ", u"YETMİŞ", u"SEKSEN", u"DOKSAN"};
constexpr QStringView kScales[5] = {u"", u"BİN ", u"MİLYON ", u"MİLYAR ", u"TRİLYON "};

quint64 GroupScale(int n) {
    quint64 s = 1;
    for (int i = 0; i < n; ++i) s *= 1000;
    return s;
}

QString Group2Str(int n, quint64 val) {
    const int g = int((val / GroupScale(n)) % 1000);
    const int h = g / 100, t = (g / 10) % 10, o = g % 10;
    QString s;
    if (h > 0) {
        if (h > 1) s += kOnes[h];
        s += QStringView(u"YÜZ");
    }
    if (t != 0) s += kTens[t];
    // One thousand is "BİN", never "BİRBİN".
    if (!(n == 1 && g == 1)) s += kOnes[o];
    if (g != 0) s += kScales[n];
    return s;
}

}  // namespace

QString Sayi2Str(qint64 Val) {
    if (Val == 0) return QStringLiteral("SIFIR");
    // Work on the magnitude: negative remainders would index outside the
    // word tables. Unsigned arithmetic also covers the lowest qint64.
    const quint64 mag = Val < 0 ? quint64(0) - quint64(Val) : quint64(Val);
    QString s = Val < 0 ? QStringLiteral("EKSİ ") : QString();
    for (int n = 4; n >= 0; --n) s += Group2Str(n, mag);
    return s;
}
