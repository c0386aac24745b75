#pragma once

// Small helpers the database benchmarks share.

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "database.h"

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double timeMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Ends the benchmark when a statement of its own set-up failed.
inline void must(bool ok, const QSqlQuery& q) {
    if (!ok) {
        std::fprintf(stderr, "SQL failed: %s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// An operation row as a load records it; meter numbers vary with `i`.
inline IslemRow sampleRow(int i) {
    IslemRow r;
    r.ISIM = QStringLiteral("Ayşe Yılmaz");
    r.ADRES = QStringLiteral("Gül Sok. No: 3\nÇankaya / Ankara");
    r.TEL1 = QStringLiteral("(0312) 555 12 34");
    r.SAYAC_NO = QString::number(10482731 + i % 1000);
    r.APARTMAN = QStringLiteral("A Blok");
    r.KAT = QStringLiteral("2");
    r.DAIRE_NO = QStringLiteral("5");
    r.KONTOR = 100;
    r.TKONTOR = 100;
    r.FATURA_NO = QStringLiteral("001234");
    r.T0 = r.T1 = 2.6;
    r.TAHSILAT_YERI = QStringLiteral("0001");
    r.DUSUK_ALARM = 10;
    r.KART_SERINO = QStringLiteral("04A1B2C3D4");
    r.YUKLENME_TS = QDateTime::currentDateTime();
    r.SITE_ADI = QStringLiteral("Gül Sitesi");
    r.OPERATOR = QStringLiteral("Demo");
    r.KWH = 38.5;
    return r;
}
