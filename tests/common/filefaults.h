#pragma once

// Sound files made unusable for a while, as a site's machine makes them: a
// file or folder that cannot be written, a disk that is full, a database that
// another program holds. Each piece undoes itself at the end of its scope and
// says when this machine cannot do it (failure(), for QSKIP).

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <cstring>

// Makes a file or a folder read-only for this process: an ordinary user
// loses the write permission; root, which ignores permissions, gets the
// immutable attribute (as chattr +i), which it cannot write through either.
class ReadOnlyPath {
  public:
    explicit ReadOnlyPath(const QString& path) : path_(path) {
        if (::geteuid() != 0) {
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
                failure_ =
                    QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
                return;
            }
            mode_ = st.st_mode & 07777;
            if (::chmod(QFile::encodeName(path).constData(), mode_ & ~mode_t(0222)) != 0) {
                failure_ = QStringLiteral("chmod %1: %2")
                               .arg(path, QString::fromLocal8Bit(strerror(errno)));
                return;
            }
            made_ = true;
            return;
        }
        if (!setImmutable(true, &failure_)) {
            failure_ = QStringLiteral(
                           "root writes whatever the permissions say, and this file system does "
                           "not take the immutable attribute (%1)")
                           .arg(failure_);
            return;
        }
        made_ = true;
    }
    ~ReadOnlyPath() { undo(); }
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    // Why it could not be made read-only; empty when it was.
    QString failure() const { return failure_; }
    void undo() {
        if (!made_) return;
        made_ = false;
        QString ignored;
        if (::geteuid() != 0)
            ::chmod(QFile::encodeName(path_).constData(), mode_);
        else
            setImmutable(false, &ignored);
    }

  private:
    bool setImmutable(bool on, QString* why) {
        const int fd =
            ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *why = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (!ok) *why = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return ok;
    }

    QString path_;
    QString failure_;
    mode_t mode_ = 0;
    bool made_ = false;
};

// A small file system of its own (tmpfs) on an empty folder, that fill()
// fills to the last byte: a full disk. Mounting needs root; an ordinary user
// gets failure().
class FullDisk {
  public:
    explicit FullDisk(const QString& folder, qint64 bytes = 2 * 1024 * 1024) : folder_(folder) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0770";
        if (::mount("orvexa-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            failure_ = QStringLiteral("a small file system cannot be mounted here (%1)")
                           .arg(QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        mounted_ = true;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    QString failure() const { return failure_; }
    QString folder() const { return folder_; }

    // Writes a file of its own until the disk takes no more; nothing unless
    // the small file system is there (never onto the machine's own disk).
    void fill() {
        if (!mounted_) return;
        QFile f(fillerPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
        for (int i = 0; i < 4096 && f.write("f", 1) == 1; ++i) {
        }
    }
    // Removes what fill() wrote.
    void makeRoom() { QFile::remove(fillerPath()); }

  private:
    QString fillerPath() const { return folder_ + QStringLiteral("/filler"); }

    QString folder_;
    QString failure_;
    bool mounted_ = false;
};

// Another connection that holds the database file: for itself (exclusive
// locking mode, a write transaction open), so that every other connection,
// reading or writing, waits and then hears SQLITE_BUSY; or for its writes
// only (a write transaction open), so that others read but cannot write.
class ExclusiveHolder {
  public:
    enum class Hold { Whole, Writes };
    explicit ExclusiveHolder(const QString& path, Hold hold = Hold::Whole) {
        const char* sql = hold == Hold::Whole ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                                "SELECT count(*) FROM sqlite_master;"
                                              : "BEGIN IMMEDIATE;";
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK ||
            sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            failure_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    ~ExclusiveHolder() { release(); }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

    QString failure() const { return failure_; }
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

  private:
    sqlite3* db_ = nullptr;
    QString failure_;
};

// The stock sqlite3 shell, another program, holding the database file for
// itself as ExclusiveHolder does, until it ends.
class LockingShell {
  public:
    explicit LockingShell(const QString& path) {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty()) {
            failure_ = QStringLiteral("the sqlite3 shell is not installed");
            return;
        }
        p_.start(shell, {path});
        if (!p_.waitForStarted()) {
            failure_ = p_.errorString();
            return;
        }
        p_.write(
            "PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\n"
            "SELECT count(*) FROM sqlite_master;\nSELECT 'held';\n");
        QByteArray out;
        while (!out.contains("held") && p_.waitForReadyRead(10000))
            out += p_.readAllStandardOutput();
        if (!out.contains("held"))
            failure_ = QStringLiteral("the shell did not take the file: %1")
                           .arg(QString::fromUtf8(out + p_.readAllStandardError()));
    }
    ~LockingShell() { release(); }
    LockingShell(const LockingShell&) = delete;
    LockingShell& operator=(const LockingShell&) = delete;

    QString failure() const { return failure_; }
    void release() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.write("ROLLBACK;\n");
        p_.closeWriteChannel();
        if (!p_.waitForFinished(10000)) p_.kill();
        p_.waitForFinished();
    }

  private:
    QProcess p_;
    QString failure_;
};

// The bytes of a file, to show that nothing was written into it.
inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
