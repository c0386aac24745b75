#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

#include "databaseerror.h"
#include "databasesite.h"

// The database file: the program's path with the extension ".mdb".
QString DatabasePath();

// The site's database this run works on: the file DatabasePath() unless the
// start-up chose a server from the settings.
TDatabaseSite ActiveDatabaseSite();
void SetActiveDatabaseSite(const std::optional<TDatabaseSite>& site);  // nullopt: the file

// How YUKLENME_TS is stored: local time as "yyyy-MM-ddTHH:mm:ss.zzz", so that
// text order is time order and range filters can bind the same form.
QString IslemTimestampText(const QDateTime& ts);
QDateTime IslemTimestampFromText(const QString& text);

// Table of the named statements kept in the database file.
inline constexpr char kQueryCatalogue[] = "ORVEXA_QUERIES";

// The stored queries that both engines take as they are.
inline constexpr char kSpAboneEkleSql[] =
    "INSERT INTO ABONE (ISIM, ADRES, TEL1, TEL2, SAYAC_NO, APARTMAN, KAT, DAIRE_NO, BAKIYE, "
    "CARPAN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr char kSqlAboneListeleSeriNoIleSql[] = "SELECT * FROM ABONE WHERE SAYAC_NO = ?";

// The columns of ISLEMLER after ISLEM_ID, in spIslemEkle parameter order
// (0..27), then BAKIYE and CARPAN.
const QStringList& IslemlerColumns();

// A name as look-ups compare it: lower case, with the Turkish i's made one
// letter (I, İ, ı and i all become i). The SQL function ORVEXA_FOLD, registered
// on every connection, is the same fold.
QString FoldIsim(const QString& text);

// ISLEMLER.ISIM_ARAMA, the folded name searched by prefix, as an SQL
// expression over the row's ISIM: '' for a row without a name. Every row the
// program writes gets it in the transaction that writes the row.
inline constexpr char kIsimAramaSql[] = "ORVEXA_FOLD(ifnull(ISIM, ''))";

// Throws DatabaseError kind Refused, naming `what`, when a text among
// `values` holds a character `db` cannot store (U+0000 on a server).
void RefuseUnstorableText(const QSqlDatabase& db, const QVariantList& values, const QString& what);

// Registers ORVEXA_FOLD on an open connection; throws DatabaseError naming
// `path`.
void RegisterDatabaseFunctions(QSqlDatabase& db, const QString& path);

// One operation row as spIslemEkle takes it: parameters 0..27 in order.
struct IslemRow {
    QString ISIM;
    QString ADRES;
    QString TEL1;
    QString TEL2;
    QString SAYAC_NO;  // decimal, no leading zeros
    QString APARTMAN;
    QString KAT;
    QString DAIRE_NO;
    int KONTOR = 0;     // units loaded; 0 on a refund
    int RKONTOR = 0;    // units taken back; 0 on a load
    int TKONTOR = 0;    // lira; negative on a refund
    QString FATURA_NO;  // at most 6 characters
    double T0 = 0, T1 = 0, T2 = 0, T3 = 0, T4 = 0;
    QString TAHSILAT_YERI;  // at most 4 characters
    bool COKLU_TARIFE = false;
    quint8 DUSUK_ALARM = 0;
    quint8 TARIFE_YAPISI = 0;
    QString KART_SERINO;  // ten upper-case hex digits
    quint8 CIHAZ_ID = 0;
    QDateTime YUKLENME_TS;
    QString SITE_ADI;
    bool PESIN_ODEME = true;  // cash; false: credit card
    QString OPERATOR;
    double KWH = 0;

    // The 29 positional values of spIslemEkle; the 29th is always null.
    QVariantList spIslemEkleParameters() const;
};

// One named connection to a site's database: the SQLite file, which must
// already exist, or the site's PostgreSQL server. Opening never creates the
// file or the site and checks that it is one of ours.
class TDbConnection {
  public:
    explicit TDbConnection(const QString& connectionName, const QString& path = QString());
    TDbConnection(const QString& connectionName, const TDatabaseSite& site);
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    void setDatabasePath(const QString& path);      // closes first
    QString databasePath() const { return path_; }  // empty for a server
    const TDatabaseSite& site() const { return site_; }
    QString connectionName() const { return name_; }

    // How long a statement waits for another program's lock (on a server:
    // another desk's row) before it fails with kind Busy; 5 s unless set.
    // Applies at once when open.
    void setBusyTimeoutMs(int ms);
    int busyTimeoutMs() const { return busyTimeoutMs_; }

    // Opens (if closed) with WAL, synchronous=FULL, foreign keys and the busy
    // timeout, and brings a file of an older version up to SchemaVersion() in
    // one transaction. Throws DatabaseError when the file is missing,
    // unreadable, not a database, lacks the tables and stored queries, was
    // made by a newer program, or cannot be migrated (it is then left as it
    // was).
    void open();
    void close();
    bool isOpen() const;
    // Opens and closes again, as start-up does.
    void check();

    // The open connection (opened on demand).
    QSqlDatabase database();
    // Changes each time the connection is opened: prepared statements of an
    // earlier opening are stale.
    quint64 generation() const { return generation_; }

    // SQL text of a stored query from the catalogue; throws when missing.
    QString storedQuerySql(const QString& name);

  private:
    void openServer();
    void applyServerLockWait();

    QString name_;
    QString path_;
    TDatabaseSite site_;
    quint64 generation_ = 0;
    int busyTimeoutMs_ = 5000;
    QHash<QString, QString> storedSql_;  // catalogue texts read since opening
};

// Throws when `path` is not an existing, readable and writable file.
void CheckDatabaseFileExists(const QString& path);

// One of the two log files SQLite keeps beside the database (-wal, -shm).
enum class LogFileState { Missing, Writable, ReadOnly };
// The state of the log file `file` for this user.
LogFileState LogFileStateOf(const QString& file);

// SQLite keeps its write-ahead log in two files beside the database (-wal,
// -shm) and must be able to make them, or write them where they are. Given
// whether the folder can be written and the state of each of the two, the
// reason the database cannot be written (naming the log files that are there
// but read-only, else the folder), or an empty text when it can.
QString WalFilesProblem(const QString& path, bool folderWritable, LogFileState wal,
                        LogFileState shm);
// Throws kind ReadOnly when the log files cannot be made or written beside
// `path`.
void CheckWalFilesCanBeMade(const QString& path);

// The kind of SQLite's failure `code` (primary or extended) on the database
// file `path`. A failure of the file system itself (an I/O error, a file that
// cannot be opened or locked) is told by the state of the file and its disk
// now: ReadOnly when the file, or the folder where its log files must go,
// cannot be written; Full when the disk has (next to) no room left; else
// Other. Any other code as DatabaseError::kindOfSqliteCode.
DatabaseError::Kind SqliteFileFailureKind(const QString& path, int code);

// SQLite's failure `code`, with its words `detail`, while reading the
// database file `path` (its header, schema or pages), as the error to throw.
// Only a damaged file, or one that is no database at all, is kind Corrupt,
// and so is a refusal that is no fault of the machine (an unsupported file
// format); a sound file that cannot be used now keeps its cause (see
// SqliteFileFailureKind) and its text says so.
DatabaseError DatabaseFileError(const QString& path, int code, const QString& detail);

// Told when a statement starts waiting for another program's lock (true) and
// when that wait is over (false), so that the window can show the busy
// pointer meanwhile. Returns the hook it replaces.
using DatabaseWaitHook = std::function<void(bool waiting)>;
DatabaseWaitHook SetDatabaseWaitHook(DatabaseWaitHook hook);

// A write transaction: BEGIN IMMEDIATE when made, so that another program
// holding the file is found before anything is done (kind Busy, after the
// busy timeout); ROLLBACK when it ends without commit(). `what` names the
// work in the error texts. Throws DatabaseError.
class TDbTransaction {
  public:
    TDbTransaction(QSqlDatabase db, const QString& what);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;
    void commit();

  private:
    QSqlDatabase db_;
    QString what_;
    bool active_ = false;
};

// A dataset on a connection: runs plain SQL or a stored query called by
// name, with positional parameters. open() takes a static snapshot of the
// rows (positioned on the first); it is also a table model for grids.
class TQueryDataSet : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TQueryDataSet(TDbConnection& con, QObject* parent = nullptr);

    void setCommandText(const QString& sql);   // plain SQL
    void setStoredQuery(const QString& name);  // from the catalogue, by name
    QString commandText() const { return sql_; }
    QString storedQueryName() const { return storedName_; }

    void clearParameters() { params_.clear(); }
    void addParameter(const QVariant& value) { params_.append(value); }
    QVariantList parameters() const { return params_; }

    // Runs the statement and keeps its rows; throws DatabaseError.
    void open();
    void close();
    bool isOpen() const { return open_; }
    // Runs a statement that returns no rows; throws DatabaseError. Returns
    // the number of rows changed.
    int execSQL();

    int recordCount() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    int recNo() const { return current_; }  // -1 when empty or closed
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int row);
    bool eof() const { return eofFlag_; }
    QStringList fieldNames() const;
    // Value of a field in the current row; throws when there is no such field
    // or no current row.
    QVariant fieldByName(const QString& field) const;
    QVariant value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  signals:
    void currentRowChanged(int row);

  private:
    QString statementText();
    QSqlQuery& runQuery();
    int fieldIndex(const QString& field) const;
    void setCurrent(int row, bool eof);

    TDbConnection& con_;
    QString sql_;
    QString storedName_;
    QVariantList params_;
    QSqlQuery query_;  // prepared statement, reused while the connection stays open
    QString querySql_;
    quint64 queryGeneration_ = 0;
    QSqlRecord header_;
    QVector<QVariantList> rows_;
    int current_ = -1;
    bool eofFlag_ = true;
    bool open_ = false;
};
