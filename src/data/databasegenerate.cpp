/*
 * Fills a new database file at `path` with a made-up site: a set of subscribers, then a history of
 * card operations spread over a number of years. A random generator seeded from `size.seed` makes
 * every choice, so the same size and seed give the same rows. Each subscriber is kept in memory so
 * its operations repeat its name, address, phones, meter and card. All inserts run in one
 * transaction on their own connection, and any failed statement throws DatabaseError.
 */
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cmath>

#include "database.h"
#include "databaseschema.h"

namespace {

const char* const kErkek[] = {
    "Ahmet", "Mehmet", "Mustafa", "Ali",   "Hüseyin",    "Hasan",  "İbrahim",  "İsmail",
    "Osman", "Yusuf",  "Murat",   "Ömer",  "Ramazan",    "Halil",  "Süleyman", "Abdullah",
    "Recep", "Kadir",  "Emre",    "Burak", "Çağlar",     "Uğur",   "Şükrü",    "Ilgaz",
    "Ilhan", "Doğan",  "Gökhan",  "Özgür", "Tuğrul",     "Cengiz", "Serkan",   "Volkan",
    "Kerem", "Barış",  "Onur",    "Tarık", "Erkan",      "Levent", "Selim",    "Nihat",
    "İlker", "Irfan",  "Ercan",   "Şahin", "Ömer Faruk", "Ufuk",   "Yiğit",    "Alper",
    "Tolga", "Hakan"};
const char* const kKadin[] = {
    "Ayşe",   "Fatma",  "Emine", "Hatice", "Zeynep", "Elif",   "Meryem",  "Şerife", "Zehra",
    "Sultan", "Hanife", "Merve", "Özlem",  "Gülşen", "Çiğdem", "Işıl",    "Irmak",  "İpek",
    "Ebru",   "Sevgi",  "Şule",  "Nur",    "Dilek",  "Büşra",  "Gönül",   "Yıldız", "Aslı",
    "Öykü",   "Ümran",  "Ilgın", "Derya",  "Esra",   "Gizem",  "Hülya",   "Kübra",  "Leyla",
    "Melek",  "Nazlı",  "Pınar", "Rabia",  "Seda",   "Tuba",   "Yasemin", "Zerrin", "İlknur",
    "Ilkay",  "Çiçek",  "Şeyma", "Ayten",  "Filiz"};
const char* const kSoyad[] = {
    "Yılmaz",   "Kaya",     "Demir",  "Şahin",   "Çelik",  "Yıldız",  "Yıldırım", "Öztürk",
    "Aydın",    "Özdemir",  "Arslan", "Doğan",   "Kılıç",  "Aslan",   "Çetin",    "Kara",
    "Koç",      "Kurt",     "Özkan",  "Şimşek",  "Polat",  "Özcan",   "Korkmaz",  "Çakır",
    "Erdoğan",  "Yavuz",    "Can",    "Acar",    "Güneş",  "Aksoy",   "Işık",     "Ünal",
    "Ihlamur",  "İnce",     "Tekin",  "Bulut",   "Gök",    "Uçar",    "Ağaoğlu",  "Büyükşahin",
    "Çağlayan", "Önal",     "Ilıcak", "İpekçi",  "Sarı",   "Tuna",    "Güler",    "Bozkurt",
    "Karaca",   "Özer",     "Yücel",  "Erdem",   "Keskin", "Aktaş",   "Kaplan",   "Yalçın",
    "Oral",     "Türkmen",  "Çoban",  "Sönmez",  "Uysal",  "Demirci", "Şen",      "Taş",
    "Avcı",     "Coşkun",   "Ekinci", "Duman",   "İnan",   "Irmak",   "Işıkçı",   "Öztekin",
    "Ülker",    "Bayram",   "Akın",   "Kocabaş", "Altun",  "Eren",    "Özbek",    "Kılınç",
    "Gündüz",   "Karakaya", "Sezer",  "Toprak",  "Çelebi", "Başaran", "Ateş",     "Yurt"};
const char* const kSokak[] = {"Atatürk Bulvarı", "Cumhuriyet Cad.", "İnönü Sok.",   "Gül Sok.",
                              "Çınar Sok.",      "Lale Sok.",       "Menekşe Sok.", "Işıklar Cad.",
                              "Şehitler Cad.",   "Ihlamur Sok."};
const char* const kIlce[] = {"Çankaya / Ankara",   "Keçiören / Ankara",   "Kadıköy / İstanbul",
                             "Üsküdar / İstanbul", "Karşıyaka / İzmir",   "Bornova / İzmir",
                             "Osmangazi / Bursa",  "Şahinbey / Gaziantep"};
const char* const kOperatorler[] = {"Yönetici", "Demo", "Şule Tekin", "İsmail Işık"};
// Load amounts in credit units; a load's TKONTOR is drawn from this list and divided by the
// subscriber's multiplier.
const int kYuklemeler[] = {50, 100, 150, 200, 250, 300, 400, 500};

// Takes one entry uniformly from a fixed array, with its size read from the array type so the
// bound always matches the list.
template <typename T, std::size_t N>
QString pick(QRandomGenerator& rnd, const T (&list)[N]) {
    return QString::fromUtf8(list[rnd.bounded(int(N))]);
}

// One generated subscriber, held so that later operation rows carry the same details; carpan is
// the credit multiplier, 1 or 2.
struct Abone {
    QString isim, adres, tel1, tel2, sayacNo, apartman, kat, daire, kartSeriNo;
    int carpan = 1;
};

// Adds what was being done to the driver's text and keeps the QSqlError, so the error's kind comes
// from the database code.
void fail(const QString& what, const QSqlError& err) {
    throw DatabaseError(QStringLiteral("Generating the site failed: %1: %2").arg(what, err.text()),
                        err);
}

void prepare(QSqlQuery& q, const QString& sql) {
    if (!q.prepare(sql)) fail(QStringLiteral("prepare"), q.lastError());
}

// Builds a positional insert with one "?" per column, e.g. table T with columns A, B gives "INSERT
// INTO T (A, B) VALUES (?, ?)".
QString insertSql(const QString& table, const QStringList& columns) {
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

}  // namespace

void GenerateSite(const QString& path, const TSiteSize& size,
                  const std::function<void(qint64)>& progress) {
    // A connection name with a fresh UUID, so this never collides with another open connection to
    // the same file.
    TDbConnection con(QStringLiteral("orvexa-generate-") + QUuid::createUuid().toString(), path);
    QSqlDatabase db = con.database();
    QRandomGenerator rnd(size.seed);
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QSqlQuery q(db);
    // A large page cache: the name indexes take their entries in random order.
    q.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // Every insert below runs inside this one transaction, which is committed only at the end; a
    // throw from fail() skips the commit.
    TDbTransaction t(db, QStringLiteral("Generating the site"));

    // Subscribers.
    std::vector<Abone> aboneler;
    aboneler.reserve(size_t(qMax(1, size.subscribers)));
    prepare(
        q, insertSql(QStringLiteral("ABONE"), {"ISIM", "ADRES", "TEL1", "TEL2", "SAYAC_NO",
                                               "APARTMAN", "KAT", "DAIRE_NO", "BAKIYE", "CARPAN"}));
    const QString site = QStringLiteral("Gül Bahçesi Sitesi");
    // At least one subscriber is made even when the size asks for none, because each operation
    // picks one at random and bounded() needs a nonempty range.
    for (int k = 0; k < qMax(1, size.subscribers); ++k) {
        Abone a;
        const bool kadin = rnd.bounded(2) == 0;
        QString isim = kadin ? pick(rnd, kKadin) : pick(rnd, kErkek);
        if (rnd.bounded(3) == 0)
            isim += QLatin1Char(' ') + (kadin ? pick(rnd, kKadin) : pick(rnd, kErkek));
        isim += QLatin1Char(' ') + pick(rnd, kSoyad);
        // Some clerks type names in capitals.
        if (rnd.bounded(7) == 0) isim = turkish.toUpper(isim);
        a.isim = isim;
        const int blok = rnd.bounded(26);
        a.apartman = QStringLiteral("%1 Blok").arg(QChar('A' + blok));
        a.kat =
            rnd.bounded(10) == 0 ? QStringLiteral("Zemin") : QString::number(1 + rnd.bounded(12));
        a.daire = QString::number(1 + rnd.bounded(48));
        a.adres = QStringLiteral("%1 %2\n%3 No: %4\n%5")
                      .arg(site, a.apartman, pick(rnd, kSokak))
                      .arg(1 + rnd.bounded(200))
                      .arg(pick(rnd, kIlce));
        a.tel1 = QStringLiteral("(0312) %1 %2 %3")
                     .arg(200 + rnd.bounded(800))
                     .arg(rnd.bounded(100), 2, 10, QLatin1Char('0'))
                     .arg(rnd.bounded(100), 2, 10, QLatin1Char('0'));
        if (rnd.bounded(3) == 0)
            a.tel2 = QStringLiteral("(05%1) %2 %3 %4")
                         .arg(30 + rnd.bounded(30))
                         .arg(100 + rnd.bounded(900))
                         .arg(rnd.bounded(100), 2, 10, QLatin1Char('0'))
                         .arg(rnd.bounded(100), 2, 10, QLatin1Char('0'));
        // Meter numbers step by 7 from 10000003, so they are distinct: k=0 gives 10000003 and k=1
        // gives 10000010.
        a.sayacNo = QString::number(10000000 + k * 7 + 3);  // unique, eight digits
        // The card serial is k steps of 0x3F1 above a base, written as ten upper-case hex digits;
        // k=0 gives "04A1000000".
        a.kartSeriNo = QStringLiteral("%1")
                           .arg(0x04A1000000ULL + quint64(k) * 0x3F1ULL, 10, 16, QLatin1Char('0'))
                           .toUpper();
        a.carpan = rnd.bounded(20) == 0 ? 2 : 1;
        for (const QString& v : {a.isim, a.adres, a.tel1, a.tel2}) q.addBindValue(v);
        q.addBindValue(a.sayacNo.rightJustified(8, QLatin1Char('0')));
        q.addBindValue(a.apartman);
        q.addBindValue(a.kat);
        q.addBindValue(a.daire);
        q.addBindValue(0.0);
        q.addBindValue(double(a.carpan));
        if (!q.exec()) fail(QStringLiteral("subscriber"), q.lastError());
        aboneler.push_back(std::move(a));
    }

    // Operations, oldest first, numbered in time order; a day's operations
    // fall between 08:00 and 20:00.
    QStringList columns = IslemlerColumns().mid(0, 28);
    columns << QStringLiteral("ISIM_ARAMA");
    prepare(q, insertSql(QStringLiteral("ISLEMLER"), columns));
    const QDateTime end = size.end.isValid() ? size.end : QDateTime::currentDateTime();
    const int days = qMax(1, size.years * 365);
    const QDate first = end.date().addDays(-days);
    const qint64 n = qMax<qint64>(0, size.operations);
    const QStringList operators = [] {
        QStringList l;
        for (const char* o : kOperatorler) l << QString::fromUtf8(o);
        return l;
    }();
    const QString tahsilat = QStringLiteral("0001");
    QVector<QString> foldedNames;
    foldedNames.reserve(int(aboneler.size()));
    // Each name is folded once here and reused for ISIM_ARAMA on all of that subscriber's
    // operations.
    for (const Abone& a : aboneler) foldedNames << FoldIsim(a.isim);
    // Spreads n operations evenly over the days. Example: n=730 and days=365 give two a day; for
    // i=5 the day is 2, dayFirst is 4 and dayNext is 6, so the step is 6 hours and the time falls
    // between 14:00 and 20:00.
    for (qint64 i = 0; i < n; ++i) {
        const int day = int(i * days / n);
        // dayFirst is the lowest i whose day is `day`, which is day*n/days rounded up, so i -
        // dayFirst counts from 0 within the day.
        const qint64 dayFirst = (qint64(day) * n + days - 1) / days;
        const qint64 dayNext = (qint64(day + 1) * n + days - 1) / days;
        const qint64 perDay = qMax<qint64>(1, dayNext - dayFirst);
        const qint64 stepMs = 12LL * 3600 * 1000 / perDay;
        const qint64 ms = 8LL * 3600 * 1000 + (i - dayFirst) * stepMs +
                          (stepMs > 1 ? rnd.bounded(int(qMin<qint64>(stepMs, 1 << 30))) : 0);
        const QDateTime ts(first.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
        const int k = rnd.bounded(int(aboneler.size()));
        const Abone& a = aboneler[size_t(k)];
        // The unit price rises by 0.35 for each full year after the first day, e.g. day 400 gives
        // 1.20 + 0.35 = 1.55.
        const double t0 = std::round((1.20 + 0.35 * (day / 365)) * 100) / 100;
        // About 4 in 100 operations are refunds.
        const bool refund = rnd.bounded(100) < 4;
        int units, kontor = 0, rkontor = 0, tkontor;
        if (refund) {
            units = 10 + rnd.bounded(120);
            rkontor = units;
            // A refund takes credit back, so TKONTOR is negative and scaled by the multiplier,
            // e.g. 50 units at multiplier 2 gives -100.
            tkontor = -units * a.carpan;
        } else {
            tkontor = kYuklemeler[rnd.bounded(int(std::size(kYuklemeler)))];
            // A load of 150 at multiplier 2 gives 75 units on the card.
            units = tkontor / a.carpan;
            kontor = units;
        }
        q.addBindValue(a.isim);
        q.addBindValue(a.adres);
        q.addBindValue(a.tel1);
        q.addBindValue(a.tel2);
        q.addBindValue(a.sayacNo);
        q.addBindValue(a.apartman);
        q.addBindValue(a.kat);
        q.addBindValue(a.daire);
        q.addBindValue(kontor);
        q.addBindValue(rkontor);
        q.addBindValue(tkontor);
        // The invoice number is the operation index mod one million, written as six digits, e.g.
        // i=1234567 gives "234567".
        q.addBindValue(QStringLiteral("%1").arg(i % 1000000, 6, 10, QLatin1Char('0')));
        q.addBindValue(t0);
        q.addBindValue(t0);
        // The other prices are fixed fractions of t0, rounded to cents; at t0=1.20 they are 1.80
        // and 0.66.
        q.addBindValue(std::round(t0 * 150) / 100);
        q.addBindValue(std::round(t0 * 55) / 100);
        q.addBindValue(0.0);
        q.addBindValue(tahsilat);
        q.addBindValue(rnd.bounded(10) == 0);
        q.addBindValue(10);
        q.addBindValue(1);
        q.addBindValue(a.kartSeriNo);
        q.addBindValue(0);
        q.addBindValue(IslemTimestampText(ts));
        q.addBindValue(site);
        q.addBindValue(rnd.bounded(10) < 7);
        q.addBindValue(operators[rnd.bounded(int(operators.size()))]);
        // Units over the price, to one decimal; 100 units at 1.20 give 83.3.
        q.addBindValue(std::round(units / t0 * 10) / 10);
        q.addBindValue(foldedNames[k]);
        if (!q.exec()) fail(QStringLiteral("operation %1").arg(i + 1), q.lastError());
        // Reports progress every 100000 rows with the count written so far.
        if (progress && (i + 1) % 100000 == 0) progress(i + 1);
    }
    // The prepared statement is released before the commit.
    q.finish();
    t.commit();
    // -2000 means about 2000 KiB; the cache goes back down once the bulk load is done.
    q.exec(QStringLiteral("PRAGMA cache_size = -2000"));
}
