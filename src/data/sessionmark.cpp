#include "sessionmark.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "database.h"
#include "programpath.h"

// The mark: a line "ORVEXA" and then one operation number a line.
std::optional<QList<int>> TSessionMark::Unfinished() const {
    QFile f(path_);
    if (!f.exists()) return std::nullopt;
    QList<int> ids;
    if (!f.open(QIODevice::ReadOnly)) return ids;
    while (!f.atEnd()) {
        bool ok = false;
        const int id = f.readLine(64).trimmed().toInt(&ok);
        if (ok && id > 0 && !ids.contains(id)) ids << id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool TSessionMark::Begin(const QList<int>& owed, QString* error) {
    QSaveFile f(path_);
    if (f.open(QIODevice::WriteOnly)) {
        QByteArray text = "ORVEXA\n";
        for (int id : owed) text += QByteArray::number(id) + '\n';
        f.write(text);
        if (f.commit()) return true;
    }
    if (error) *error = f.errorString();
    return false;
}

void TSessionMark::Recorded(int islemId) {
    // Appended at once; what a crash of the program leaves in the system's
    // buffers still reaches the file.
    QFile f(path_);
    if (f.open(QIODevice::Append)) f.write(QByteArray::number(islemId) + '\n');
}

void TSessionMark::End() {
    if (!owed_) QFile::remove(path_);
}

QString SessionMarkPath() {
    return ProgramFolder() + QStringLiteral("/orvexa.oturum");
}

QList<int> FindMissingReceipts(TDbConnection& con, const QList<int>& ids,
                               const QString& receiptFolder) {
    QList<int> missing;
    const QDir folder(receiptFolder);
    for (int id : ids) {
        if (folder.exists(QStringLiteral("%1.pdf").arg(id))) continue;
        QSqlQuery q(con.database());
        q.prepare(QStringLiteral("SELECT 1 FROM ISLEMLER WHERE ISLEM_ID = ?"));
        q.addBindValue(id);
        if (!q.exec())
            throw DatabaseError(
                QStringLiteral("Operation %1 cannot be read: %2").arg(id).arg(q.lastError().text()),
                q.lastError());
        // A number written just before a commit that failed has no row.
        if (q.next()) missing << id;
    }
    return missing;
}
