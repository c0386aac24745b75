// Damaged database files opened by the program: bytes flipped, pages zeroed
// or copied over others, the file cut short, the header overwritten. The
// start-up check and every kind of use (log-in, look-ups, the operations
// list with sums and groups, pending entries, recording) either work or
// throw DatabaseError, which the windows turn into the clerk's message: never
// a crash, a hang or another failure. A file that cannot be opened as a
// database at all is named damaged, and none passes for a sound file that
// another program holds, that cannot be written or whose disk is full.
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "database.h"
#include "databasecheck.h"
#include "databaseschema.h"
#include "databaseusers.h"
#include "fuzz.h"
#include "tdm.h"

namespace {
constexpr int kPage = 4096;

// What a clerk's session would ask of the file: nothing when all of it
// worked, else the refusal.
std::optional<DatabaseError> use(const QString& path) {
    try {
        TDM dm(nullptr, path);
        dm.CheckConnection();
        TKullanicilar users(dm.adoCon);
        for (const TKullanici& k : users.List()) users.CheckSifre(k.ISIM, QStringLiteral("1"));
        dm.FindIslemlerMaxId();
        dm.FindAboneByIsim(QStringLiteral("a"));
        dm.FindAboneBySeriNo(QStringLiteral("12"));
        dm.PendingIslemler();
        TIslemlerList& list = dm.dsIslemlerList;
        list.open();
        list.sums();
        list.rows(0, 200);
        list.setSort(TIslemCol::KONTOR, Qt::DescendingOrder);
        list.row(list.count() / 2);
        list.setGroupColumns({TIslemCol::ISIM});
        for (const TIslemGroup& g : list.groups().mid(0, 5)) list.groupRows({g.key}, 0, 50);
        list.close();
        IslemRow r;
        r.ISIM = QStringLiteral("Ayşe");
        r.KONTOR = r.TKONTOR = 5;
        dm.AppendIslem(r);
        return std::nullopt;
    } catch (const DatabaseError& e) {
        return e;
    }
}
}  // namespace

class TestDatabaseFuzz : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray sound;

  private slots:
    void initTestCase() {
        const QString path = dir.filePath("sound.mdb");
        CreateDatabase(path, "Op", "1");
        TSiteSize size;
        size.operations = 4000;
        size.subscribers = 300;
        size.end = QDateTime(QDate(2026, 6, 1), QTime(12, 0));
        GenerateSite(path, size);
        {
            TDbConnection con("flat", path);
            QSqlQuery q(con.database());
            QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
            q.finish();
            con.close();
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        sound = f.readAll();
        QVERIFY(sound.size() > 20 * kPage);
        QVERIFY(!use(path));
    }

    void damagedFiles() {
        QRandomGenerator g = fuzzGenerator(3141);
        const QString path = dir.filePath("damaged.mdb");
        int found = 0, worked = 0, refused = 0, namedDamaged = 0;
        const int rounds = 60 * fuzzRounds();
        for (int round = 0; round < rounds; ++round) {
            QByteArray bytes = sound;
            const qsizetype pages = bytes.size() / kPage;
            QString how;
            switch (g.bounded(6)) {
                case 0: {
                    const int n = 1 + g.bounded(64);
                    for (int i = 0; i < n; ++i)
                        bytes[g.bounded(bytes.size())] = char(g.bounded(256));
                    how = QStringLiteral("%1 bytes changed").arg(n);
                    break;
                }
                case 1: {
                    const qsizetype p = g.bounded(pages);
                    std::fill_n(bytes.begin() + p * kPage, kPage, '\0');
                    how = QStringLiteral("page %1 zeroed").arg(p + 1);
                    break;
                }
                case 2: {
                    const qsizetype from = g.bounded(pages), to = g.bounded(pages);
                    std::copy_n(sound.constBegin() + from * kPage, kPage,
                                bytes.begin() + to * kPage);
                    how = QStringLiteral("page %1 over page %2").arg(from + 1).arg(to + 1);
                    break;
                }
                case 3: {
                    bytes.truncate(g.bounded(bytes.size()));
                    how = QStringLiteral("cut at %1").arg(bytes.size());
                    break;
                }
                case 4: {
                    const int at = g.bounded(100);
                    for (int i = at; i < at + 1 + g.bounded(8) && i < 100; ++i)
                        bytes[i] = char(g.bounded(256));
                    how = QStringLiteral("header at %1").arg(at);
                    break;
                }
                default: {
                    // Random bytes over a whole page of the operations' tree.
                    const qsizetype p = 1 + g.bounded(pages - 1);
                    for (int i = 0; i < kPage; ++i) bytes[p * kPage + i] = char(g.bounded(256));
                    how = QStringLiteral("page %1 random").arg(p + 1);
                }
            }
            RemoveDatabaseFiles(path);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();

            const TDatabaseCheck check = QuickCheckDatabase(path);
            if (check.damaged()) ++found;
            // Nothing holds the file, its folder is writable and the disk
            // has room: damage never passes for one of those.
            if (check.notChecked)
                QFAIL(qPrintable(how + QLatin1Char(' ') + check.notChecked->text()));
            const std::optional<DatabaseError> error = use(path);
            if (!error) {
                ++worked;
                continue;
            }
            ++refused;
            if (error->kind() == DatabaseError::Kind::Corrupt) ++namedDamaged;
            QVERIFY2(error->kind() != DatabaseError::Kind::Busy &&
                         error->kind() != DatabaseError::Kind::ReadOnly &&
                         error->kind() != DatabaseError::Kind::Full,
                     qPrintable(how + QLatin1Char(' ') + error->text()));
            // A file that does not open as a database is named damaged.
            QVERIFY2(!error->text().contains("is not a usable database") ||
                         error->kind() == DatabaseError::Kind::Corrupt,
                     qPrintable(how + QLatin1Char(' ') + error->text()));
        }
        qInfo(
            "%d damaged files: %d found damaged by the start-up check; in use %d worked, %d "
            "refused with a database error (%d of them naming the file damaged)",
            rounds, found, worked, refused, namedDamaged);
        QVERIFY(found > 0);
    }
};

QTEST_MAIN(TestDatabaseFuzz)
#include "tst_databasefuzz.moc"
