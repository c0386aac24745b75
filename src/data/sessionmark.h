#pragma once

#include <QList>
#include <QString>
#include <optional>

class TDbConnection;

// A desk's working session, marked by a small file beside the program: made
// at start-up with the newest operation number, removed when the program
// closes. A mark found at start-up tells that the last session ended without
// closing (a crash, a power cut, a kill), so that an operation recorded just
// before may lack its receipt.
class TSessionMark {
  public:
    explicit TSessionMark(QString path) : path_(std::move(path)) {}

    // The newest operation number when the unfinished session began; nothing
    // when the last session closed. A mark that cannot be read counts as 0.
    std::optional<int> Unfinished() const;
    // Marks this session begun after operation `fromId`. Returns false (with
    // the reason in `error`) when the mark cannot be written.
    bool Begin(int fromId, QString* error = nullptr);
    // Removes the mark at a clean close, unless receipts are still owed: then
    // the next start-up looks for them again.
    void End();
    void SetReceiptsOwed(bool owed) { owed_ = owed; }
    QString path() const { return path_; }

  private:
    QString path_;
    bool owed_ = false;
};

// The file holding the session mark of the program's folder ("orvexa.oturum").
QString SessionMarkPath();

// Operations numbered above `afterId` (the newest `limit` of them at most)
// whose receipt `<receiptFolder>/<number>.pdf` does not exist, oldest first.
// Throws DatabaseError.
QList<int> FindMissingReceipts(TDbConnection& con, int afterId, const QString& receiptFolder,
                               int limit = 1000);
