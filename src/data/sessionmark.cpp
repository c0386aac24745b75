#include "sessionmark.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include "database.h"
#include "programpath.h"

std::optional<int> TSessionMark::Unfinished() const {
    QFile f(path_);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) return 0;
    bool ok = false;
    const int id = QString::fromLatin1(f.read(32)).trimmed().toInt(&ok);
    return ok && id >= 0 ? id : 0;
}

bool TSessionMark::Begin(int fromId, QString* error) {
    QSaveFile f(path_);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(fromId) + '\n');
        if (f.commit()) return true;
    }
    if (error) *error = f.errorString();
    return false;
}

void TSessionMark::End() {
    if (!owed_) QFile::remove(path_);
}

QString SessionMarkPath() {
    return ProgramFolder() + QStringLiteral("/orvexa.oturum");
}

QList<int> FindMissingReceipts(TDbConnection& con, int afterId, const QString& receiptFolder,
                               int limit) {
    QSqlQuery q(con.database());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT ISLEM_ID FROM ISLEMLER WHERE ISLEM_ID > ? "
                       "ORDER BY ISLEM_ID DESC LIMIT ?"));
    q.addBindValue(afterId);
    q.addBindValue(limit);
    if (!q.exec())
        throw DatabaseError(
            QStringLiteral("The newest operations cannot be read: %1").arg(q.lastError().text()),
            q.lastError());
    QList<int> missing;
    const QDir folder(receiptFolder);
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (!folder.exists(QStringLiteral("%1.pdf").arg(id))) missing.prepend(id);
    }
    return missing;
}
