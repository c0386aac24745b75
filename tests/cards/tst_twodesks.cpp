// Two desks loading cards at the same time on one site on the tests'
// PostgreSQL server, each its own process with its own loader simulator (the
// device's time-outs shortened on both sides). Afterwards: every load
// recorded once, numbers unique, each receipt at the desk that made it and
// numbered with its own row, each card's credit what its rows add up to,
// nothing left pending. ORVEXA_TWO_DESKS_LOADS sets the loads per desk.
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include "databaseschema.h"
#include "pgserver.h"
#include "simprocess.h"
#include "tdm.h"

namespace {
const char* const kTimeouts = "p=40,k=60,s=40,r=120,y=300";

QByteArray cardImage(int kontor) {
    return QStringLiteral("%1").arg(kontor, 4, 16, QChar('0')).toUpper().toLatin1() + "00000000" +
           "A1234" + '\0' + "0019001E0014000F0016010A00012403050907";
}
}  // namespace

class TestTwoDesks : public QObject {
    Q_OBJECT

  private slots:
    void loadAtTheSameTime() {
        ORVEXA_REQUIRE_PG_SERVER(server);
        QString why;
        const int loads = qEnvironmentVariableIsSet("ORVEXA_TWO_DESKS_LOADS")
                              ? qMax(1, qEnvironmentVariableIntValue("ORVEXA_TWO_DESKS_LOADS"))
                              : 25;
        const QString name = UniqueTestDatabaseName();
        const TDatabaseSite site =
            TDatabaseSite::Server(server->host, server->port, name, server->user);
        CreateDatabase(site, "Yönetici", "1234");
        const QStringList meters = {"00000111", "00000222"};
        {
            TDM dm(nullptr, site);
            QVERIFY(dm.dbAboneEkle("Ayşe Masa-Bir", "", "", "", meters[0], "", "", "", 0, 1));
            QVERIFY(dm.dbAboneEkle("Ali Masa-İki", "", "", "", meters[1], "", "", "", 0, 1));
        }

        QTemporaryDir desks[2];
        SimProcess sims[2];
        QProcess drivers[2];
        for (int d = 0; d < 2; ++d) {
            // Each desk's card has a serial of its own, as real cards do.
            QVERIFY(WriteSimState(desks[d].filePath("card.state"), cardImage(0),
                                  d == 0 ? "0A1B2C3D4E" : "0A1B2C3D4F"));
            QVERIFY(sims[d].start(desks[d].path(), {"--state", desks[d].filePath("card.state"),
                                                    "--port", "1", "--timeouts", kTimeouts}));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            drivers[d].setProcessEnvironment(env);
            drivers[d].start(
                BinPath("../tests/orvexa-load-driver"),
                {"--dir", desks[d].path(), "--meter", meters[d], "--load", QString::number(10 + d),
                 "--repeat", QString::number(loads), "--timeouts", kTimeouts, "--server",
                 QString("%1:%2").arg(server->host).arg(server->port), "--database", name, "--user",
                 server->user});
        }
        QStringList done[2];
        QString said[2];  // what each desk said, for a failure's message
        for (int d = 0; d < 2; ++d) {
            QVERIFY(drivers[d].waitForFinished(loads * 10000 + 60000));
            said[d] = QString::fromUtf8(drivers[d].readAllStandardOutput());
            const QStringList lines = said[d].split('\n');
            done[d] = lines.filter(QRegularExpression("^done "));
            QCOMPARE(drivers[d].exitCode(), 0);
            QCOMPARE(done[d].size(), loads);
        }

        QMap<int, int> deskOfRow;  // ISLEM_ID -> desk, from what each desk said
        for (int d = 0; d < 2; ++d)
            for (const QString& line : std::as_const(done[d])) {
                const QRegularExpressionMatch m =
                    QRegularExpression("written=1 islem=(\\d+) pending=0 receipt=(\\d+)")
                        .match(line);
                QVERIFY2(m.hasMatch(), qPrintable(line + "\n" + said[d]));
                // The receipt is numbered with its own row.
                QCOMPARE(m.captured(2), m.captured(1));
                QVERIFY2(!deskOfRow.contains(m.captured(1).toInt()), "a number given twice");
                deskOfRow.insert(m.captured(1).toInt(), d);
                QVERIFY(QFile::exists(desks[d].filePath("Makbuzlar/" + m.captured(1) + ".pdf")));
            }
        QCOMPARE(deskOfRow.size(), 2 * loads);

        TDM dm(nullptr, site);
        QSqlQuery q(dm.adoCon.database());
        QVERIFY(q.exec("SELECT ISLEM_ID, SAYAC_NO, KONTOR FROM ISLEMLER ORDER BY ISLEM_ID"));
        int rows = 0;
        int credit[2] = {0, 0};
        while (q.next()) {
            ++rows;
            const int d = deskOfRow.value(q.value(0).toInt(), -1);
            QVERIFY2(d >= 0, "a row no desk recorded");
            QCOMPARE(q.value(1).toString(), QString::number(meters[d].toInt()));
            credit[d] += q.value(2).toInt();
        }
        QCOMPARE(rows, 2 * loads);
        QVERIFY(dm.PendingIslemler().isEmpty());
        for (int d = 0; d < 2; ++d) {
            QCOMPARE(credit[d], loads * (10 + d));
            QCOMPARE(sims[d].shown("Kontor").toInt(), credit[d]);
        }
        q.finish();
        DropTestDatabase(*server, name, &why);
    }
};

QTEST_GUILESS_MAIN(TestTwoDesks)
#include "tst_twodesks.moc"
