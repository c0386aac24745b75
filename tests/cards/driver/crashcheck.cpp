// orvexa-crash-check: the site of the crash runs and its invariants.
//
//   orvexa-crash-check setup DIR CREDIT
//       a new database with subscriber Ayşe on meter 123, and the simulator's
//       card state file DIR/card.state holding CREDIT units for her
//   orvexa-crash-check check DIR START_CREDIT ROWS_BEFORE
//       checks the database after a run and its settlement; prints
//       "rows=<n> pending=<n> card=<units> books=<units> missing=<ids>" and a
//       "violation: ..." line for each broken invariant; exit code 1 on any
//
// The invariants: the file passes PRAGMA integrity_check; nothing is left
// pending; the card holds the start credit plus the loads minus the refunds
// of ISLEMLER; a run adds at most one row; every row's receipt
// Makbuzlar/<ISLEM_ID>.pdf exists (a kill before it was saved is mended by
// the next start-up; those missing are listed), and a new row's receipt reads
// back as a PDF of its subscriber.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

#include "databaseschema.h"
#include "programpath.h"
#include "tdm.h"

namespace {
void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, bytes.size(), stdout);
    fflush(stdout);
}

QByteArray cardImage(int kontor) {
    return QStringLiteral("%1").arg(kontor, 4, 16, QChar('0')).toUpper().toLatin1() + "00000123" +
           "A1234" + '\0' + "0019001E0014000F0016010A00012403050907";
}

// Credit units of the card in the simulator's state file, -1 when unreadable.
int cardCredit(const QString& statePath) {
    QFile f(statePath);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith("image=")) continue;
        const QByteArray image = QByteArray::fromHex(line.mid(6));
        bool ok = false;
        const int v = image.left(4).toInt(&ok, 16);
        return ok ? v : -1;
    }
    return -1;
}

int setup(const QString& dir, int credit) {
    SetProgramFilePath(dir + QStringLiteral("/orvexa"));
    CreateDatabase(dir + QStringLiteral("/orvexa.mdb"), QStringLiteral("Yönetici"),
                   QStringLiteral("1234"));
    {
        TDM dm(nullptr, dir + QStringLiteral("/orvexa.mdb"));
        if (!dm.dbAboneEkle(QStringLiteral("Ayşe"), "", "", "", "00000123", "", "", "", 0, 1)) {
            say(QStringLiteral("error: the subscriber was not added"));
            return 1;
        }
    }
    QFile f(dir + QStringLiteral("/card.state"));
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write("present=1\nserial=0A1B2C3D4E\nimage=" + cardImage(credit).toHex() + "\n");
    return 0;
}

int check(const QString& dir, int startCredit, int rowsBefore) {
    QStringList violations;
    int rows = 0, pending = 0, books = 0;
    QStringList missing;
    QString newestName;
    int newestId = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        db.setDatabaseName(dir + QStringLiteral("/orvexa.mdb"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            say(QStringLiteral("violation: the database does not open"));
            return 1;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA integrity_check"));
        QStringList integrity;
        while (q.next()) integrity << q.value(0).toString();
        if (integrity != QStringList{QStringLiteral("ok")})
            violations << QStringLiteral("integrity_check: ") + integrity.join(u' ');
        q.exec(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(KONTOR) - SUM(RKONTOR), 0) "
                           "FROM ISLEMLER"));
        if (q.next()) {
            rows = q.value(0).toInt();
            books = q.value(1).toInt();
        }
        q.exec(QStringLiteral("SELECT COUNT(*) FROM ISLEM_BEKLEYEN"));
        if (q.next()) pending = q.value(0).toInt();
        q.exec(QStringLiteral("SELECT ISLEM_ID, ISIM FROM ISLEMLER ORDER BY ISLEM_ID"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (!QFile::exists(dir + QStringLiteral("/Makbuzlar/%1.pdf").arg(id)))
                missing << QString::number(id);
            newestId = id;
            newestName = q.value(1).toString();
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("check");

    const int card = cardCredit(dir + QStringLiteral("/card.state"));
    if (pending != 0) violations << QStringLiteral("%1 entries left pending").arg(pending);
    if (card != startCredit + books)
        violations << QStringLiteral("card holds %1, the rows account for %2")
                          .arg(card)
                          .arg(startCredit + books);
    if (rows > rowsBefore + 1)
        violations << QStringLiteral("%1 rows recorded by one operation").arg(rows - rowsBefore);
    if (rows < rowsBefore) violations << QStringLiteral("%1 rows lost").arg(rowsBefore - rows);
    if (!missing.isEmpty()) violations << QStringLiteral("receipts missing: ") + missing.join(u',');

    // The new row's receipt, when it was saved, is a whole PDF of its subscriber.
    const QString newest = dir + QStringLiteral("/Makbuzlar/%1.pdf").arg(newestId);
    if (rows > rowsBefore && QFile::exists(newest)) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {newest, QStringLiteral("-")});
        text.waitForFinished(30000);
        const QString body = QString::fromUtf8(text.readAllStandardOutput());
        if (text.exitCode() != 0 || !body.contains(newestName))
            violations << QStringLiteral("receipt %1 does not read back").arg(newestId);
    }

    say(QStringLiteral("rows=%1 pending=%2 card=%3 books=%4 missing=%5")
            .arg(rows)
            .arg(pending)
            .arg(card)
            .arg(startCredit + books)
            .arg(missing.join(u',')));
    for (const QString& v : violations) say(QStringLiteral("violation: ") + v);
    return violations.isEmpty() ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("setup"))
        return setup(args[2], args[3].toInt());
    if (args.size() == 5 && args[1] == QLatin1String("check"))
        return check(args[2], args[3].toInt(), args[4].toInt());
    say(
        QStringLiteral("usage: orvexa-crash-check setup DIR CREDIT | check DIR START_CREDIT "
                       "ROWS_BEFORE"));
    return 2;
}
