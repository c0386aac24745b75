#pragma once

#include <QList>
#include <QString>
#include <optional>

class TDbConnection;

// A desk's working session, marked by a small file beside the program: made
// at start-up, added to as the desk records each operation, removed when the
// program closes. A mark found at start-up tells that the last session ended
// without closing (a crash, a power cut, a kill), and which operations this
// desk recorded then, so that one recorded just before may be found without
// its receipt. Other desks of the site keep their own marks and receipts.
class TSessionMark {
  public:
    explicit TSessionMark(QString path) : path_(std::move(path)) {}

    // The operations the unfinished session recorded (those still owed a
    // receipt from before it included); nothing when the last session closed.
    std::optional<QList<int>> Unfinished() const;
    // Marks this session begun, still owing the receipts of `owed`. Returns
    // false (with the reason in `error`) when the mark cannot be written.
    bool Begin(const QList<int>& owed = {}, QString* error = nullptr);
    // An operation this desk is recording: written to the mark before its
    // row is committed, so that a crash in between finds it.
    void Recorded(int islemId);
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

// Of the operations `ids`, those stored whose receipt `<receiptFolder>/<number>.pdf`
// does not exist, in number order. Throws DatabaseError.
QList<int> FindMissingReceipts(TDbConnection& con, const QList<int>& ids,
                               const QString& receiptFolder);
