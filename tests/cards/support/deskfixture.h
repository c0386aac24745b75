#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "appsettings.h"
#include "capturingprinter.h"
#include "carddesk.h"
#include "fakeport.h"
#include "guards.h"
#include "scriptedprompts.h"
#include "tdm.h"
#include "texttable.h"

// The loading form's world without a screen: a program folder with a fresh
// database and a few subscribers, the in-memory loader on the virtual clock,
// scripted prompts, a capturing printer, a fixed local clock and the settings
// of a run. Everything global is put back when the fixture ends.
class DeskFixture {
  public:
    // The local time every write and receipt is stamped with.
    static QDateTime now() { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 41)); }

    explicit DeskFixture(int language = 2);
    ~DeskFixture();

    QString folder() const { return dir_.path(); }
    QString databasePath() const { return dir_.filePath(QStringLiteral("orvexa.mdb")); }

    // Registers a subscriber; returns it as the loading form shows it.
    TAbone addAbone(const QString& isim, const QVariant& sayacNo, double bakiye = 0,
                    const QVariant& carpan = 1.0);

    // The subscriber as stored now, as the loading form shows it.
    TAbone abone(const QVariant& id);

    // The card on the loader: credit, meter, T0 (the rest: a plain card).
    void putCard(quint16 kontor, quint32 seriNo, double t0 = 0.5,
                 const QByteArray& serial = "04A1B2C3D4");
    TRFIDPARAM card() const;
    // The commands the loader heard since the last call, one letter each
    // ("p", "k", "s", "r", "y").
    QStringList commands();

    // Every ISLEMLER row, columns by name; and the pending entries' count.
    QList<QVariantMap> islemler();
    int pendingCount();
    // Runs a statement on a connection of the test's own.
    void exec(const QString& sql);

    FakeLink link;
    Installed<ScriptedPrompts> prompts{SetPrompts};
    Installed<CapturingReceiptPrinter> printer{SetReceiptPrinter};
    std::unique_ptr<TDM> dm;
    TTextTable texts;

  private:
    QSqlDatabase raw();
    QTemporaryDir dir_;
    QString rawName_;
    TAppSettings savedSettings_;
    QString savedOperator_;
};

// What the form would show, recorded.
struct RecordingView : TCardDeskView {
    QWidget* dialogParent() override { return nullptr; }
    void setHeading(const QString& text) override { heading = text; }
    void setReturnKontor(const QString& text) override { returnKontor = text; }
    void setCommandRunning(bool r) override {
        running = r;
        runningChanges << r;
    }
    void setDeviceStep(DeviceStep step) override { steps << step; }
    void showReadCard(const QString& seriNo, quint16 kontor) override {
        readSeriNo = seriNo;
        readKontor = kontor;
    }
    void refreshSubscriber() override { ++refreshed; }
    int refreshed = 0;
    QString heading, returnKontor, readSeriNo;
    int readKontor = -1;
    bool running = false;
    QList<bool> runningChanges;
    QList<DeviceStep> steps;
};

// The default card values of a freshly opened loading form.
TCardValues DefaultValues(qint64 kontor, const QString& t0 = QStringLiteral("0.5"));
