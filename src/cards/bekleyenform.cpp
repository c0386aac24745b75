/*
 * A dialog that lists the operations left half done between a card write and their row, and
 * settles them one at a time. The card can settle one through the settler, or an operator with the
 * right can record or discard it by hand with a reason. Reload fills the grid from the data module
 * and must run before the dialog shows; it runs again after every attempt, and the dialog closes
 * itself once the list is empty. SettlePendingOperations builds the dialog and shows it only when
 * something is pending.
 */
#include "bekleyenform.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include "busypointer.h"
#include "cardformat.h"
#include "databasetexts.h"
#include "localclock.h"
#include "prompts.h"
#include "tdm.h"

namespace {
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Device steps, device failures and receipt errors are read from the loading window's string
// table, so they read the same here as there.
QString loadingFormText(const char* key) {
    return ActiveText(QStringLiteral("TYukleForm"), TextSection::stStrings, QLatin1String(key));
}

// The order of the cells built in Reload and of the header names in the constructor; ColumnCount,
// last, is the number of columns.
enum Column { No, Kind, State, Date, Name, Meter, Credit, Sum, ColumnCount };
}  // namespace

TBekleyenForm::TBekleyenForm(TDM& dm, QWidget* parent)
    : TCardWindow(parent),
      cxLabel1(new QLabel(this)),
      cxGrid1(new QTableWidget(this)),
      cxButton1(button(this, "cxButton1", QStringLiteral("Kartı Oku ve Sonuçlandır"))),
      cxButton2(button(this, "cxButton2", QStringLiteral("Kart Yazıldı: Kaydet"))),
      cxButton3(button(this, "cxButton3", QStringLiteral("Kart Yazılmadı: Sil"))),
      cxButton4(button(this, "cxButton4", QStringLiteral("Kapat"))),
      StatusLabel(new QLabel(this)),
      siLangLinked1(this, QStringLiteral("TBekleyenForm")),
      dm_(dm),
      settler_(dm) {
    setObjectName(QStringLiteral("TBekleyenForm"));
    setWindowTitle(QStringLiteral("Yarım Kalan İşlemler"));
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel1->setWordWrap(true);
    cxLabel1->setText(QStringLiteral(
        "Bu işlemler kart yazılırken yarıda kaldı. Her birinin kartını cihaza koyup "
        "\"Kartı Oku ve Sonuçlandır\" düğmesine basın. Kart yoksa ya da kart söyleyemiyorsa, "
        "ne olduğunu bilen bir şef ya da site yöneticisi gerekçesiyle elle karar verir."));
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    cxGrid1->setColumnCount(ColumnCount);
    cxGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("İşlem"), QStringLiteral("Durum"),
         QStringLiteral("Tarih"), QStringLiteral("Abone İsmi"), QStringLiteral("Sayaç Seri No"),
         QStringLiteral("Kontör (önce > sonra)"), QStringLiteral("Tutar (TL)")});
    // Names the language table uses to translate each header, in Column order.
    const char* const headers[] = {"cxGrid1No",   "cxGrid1Kind",  "cxGrid1State",  "cxGrid1Date",
                                   "cxGrid1Name", "cxGrid1Meter", "cxGrid1Credit", "cxGrid1Sum"};
    for (int c = 0; c < ColumnCount; ++c)
        siLangLinked1.registerHeader(QLatin1String(headers[c]), cxGrid1->model(), c);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cxButton1, cxButton2, cxButton3}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cxButton4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxLabel1);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusLabel);
    resize(860, 360);

    connect(cxButton1, &QPushButton::clicked, this, &TBekleyenForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TBekleyenForm::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TBekleyenForm::cxButton3Click);
    connect(cxButton4, &QPushButton::clicked, this, &QDialog::close);
    siLangLinked1.TakeOverLanguage();
}

QString TBekleyenForm::text(const char* key) const {
    return siLangLinked1.GetTextOrDefault(QLatin1String(key));
}

// Returns whether anything is pending, so callers close or skip the dialog when it returns false.
bool TBekleyenForm::Reload() {
    pending_ = dm_.PendingIslemler();
    // Rows past the new count are dropped, and each remaining cell gets a new item, so nothing
    // from the previous list is left on screen.
    cxGrid1->setRowCount(int(pending_.size()));
    for (int i = 0; i < pending_.size(); ++i) {
        const TPendingIslem& p = pending_[i];
        const bool refund = p.kind == TPendingIslem::Kind::Refund;
        const QString cells[] = {
            QString::number(p.id),
            text(refund ? "KIND_REFUND" : "KIND_LOAD"),
            text(p.state == TPendingIslem::State::Unknown ? "STATE_UNKNOWN" : "STATE_PENDING"),
            DateTimeText(p.created, false),
            p.row.ISIM,
            p.row.SAYAC_NO,
            QStringLiteral("%1 > %2").arg(p.creditBefore).arg(p.creditAfter),
            QString::number(p.row.TKONTOR)};
        for (int c = 0; c < ColumnCount; ++c)
            cxGrid1->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // A first row is selected only when none is current, so after a reload the same row index
    // stays selected.
    if (!pending_.isEmpty() && cxGrid1->currentRow() < 0) cxGrid1->selectRow(0);
    cxGrid1->resizeColumnsToContents();
    const bool any = !pending_.isEmpty();
    cxButton1->setEnabled(any && !commandRunning());
    // Deciding without the card's word is for those with the right to.
    bool mayDecide = false;
    try {
        // If the rights cannot be read, mayDecide stays false and both hand buttons stay off.
        mayDecide = dm_.CurrentAccess().allows(TRight::DecidePending);
    } catch (const DatabaseError&) {
        // Checked again, and said, when a decision is tried.
    }
    for (QPushButton* b : {cxButton2, cxButton3}) {
        b->setEnabled(any && !commandRunning() && mayDecide);
        b->setToolTip(mayDecide ? QString() : text("NO_RIGHT_TO_DECIDE"));
    }
    return any;
}

// Points into pending_, which the next Reload replaces; callers copy the entry before anything
// that may reload.
const TPendingIslem* TBekleyenForm::current() const {
    const int row = cxGrid1->currentRow();
    return row >= 0 && row < pending_.size() ? &pending_[row] : nullptr;
}

void TBekleyenForm::setCommandRunning(bool running) {
    setRunning(running);
    // Turning off never re-enables the buttons; Reload, which follows every command, sets them
    // again from the list and the rights.
    if (running)
        for (QPushButton* b : {cxButton1, cxButton2, cxButton3}) b->setEnabled(false);
    else
        StatusLabel->clear();
}

// Asks again until the text is not blank or the operator cancels, and returns it trimmed: "  card
// lost " comes back as "card lost"; a cancel gives nullopt.
std::optional<QString> TBekleyenForm::askReason(const TPendingIslem& entry) {
    for (;;) {
        const std::optional<QString> reason =
            AskText(this, text("REASON_TITLE"),
                    FormatMessage(text("REASON_LABEL"), {QString::number(entry.id)}));
        if (!reason) return std::nullopt;
        if (!reason->trimmed().isEmpty()) return reason->trimmed();
        ShowMessage(this, Prompts::Kind::Warning, text("REASON_NEEDED"));
    }
}

void TBekleyenForm::showRecorded(const TPendingSettler::Result& r) {
    ShowMessage(this, Prompts::Kind::Information,
                FormatMessage(text("SETTLED_WRITTEN"), {QString::number(r.islemId)}));
    // The operation is recorded even when its receipt was not saved, so the receipt failure comes
    // as a separate error after the success message.
    if (!r.receiptError.isEmpty())
        ShowMessage(this, Prompts::Kind::Error,
                    FormatMessage(loadingFormText("RECEIPT_NOT_SAVED"),
                                  {QString::number(r.islemId), r.receiptError}));
}

void TBekleyenForm::cxButton1Click() {
    runCommand([this] { settleWithCard(); });
}

void TBekleyenForm::settleWithCard() {
    const TPendingIslem* p = current();
    if (!p) return;
    // Copied because the catch below reloads, which would leave p dangling.
    const TPendingIslem entry = *p;
    TPendingSettler::Result r;
    try {
        setCommandRunning(true);
        BusyPointer busy;
        r = settler_.SettleWithCard(entry, [this](DeviceStep s) {
            const QString key = DeviceStepKey(s);
            StatusLabel->setText(key.isEmpty() ? QString() : loadingFormText(key.toLatin1()));
        });
        busy.release();
        // Turned off before any message so the status label is cleared while the outcome is shown.
        setCommandRunning(false);
    } catch (const DatabaseError& e) {
        setCommandRunning(false);
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
        Reload();
        return;
    }
    // A device failure means the card said nothing, so no verdict is reported; only a lost device
    // message takes the port name.
    if (r.failure != DeviceFailure::None) {
        const QString message = loadingFormText(kLoadingFormDeviceKeys.key(r.failure));
        ShowMessage(this, Prompts::Kind::Plain,
                    r.failure == DeviceFailure::DeviceLost ? FormatMessage(message, {r.portName})
                                                           : message);
    } else {
        switch (r.verdict) {
            case TPendingVerdict::Written:
                showRecorded(r);
                break;
            case TPendingVerdict::NotWritten:
                ShowMessage(this, Prompts::Kind::Information, text("SETTLED_NOT_WRITTEN"));
                break;
            case TPendingVerdict::Unknown:
                ShowMessage(
                    this, Prompts::Kind::Warning,
                    FormatMessage(text("SETTLED_UNKNOWN"), {QString::number(r.cardKontor),
                                                            QString::number(entry.creditBefore),
                                                            QString::number(entry.creditAfter)}));
                break;
            case TPendingVerdict::OtherCard:
                ShowMessage(this, Prompts::Kind::Warning,
                            FormatMessage(text("SETTLED_OTHER_CARD"),
                                          {r.cardSerial, entry.row.KART_SERINO}));
                break;
        }
    }
    // Closes the dialog once the last pending operation is settled.
    if (!Reload()) accept();
}

void TBekleyenForm::cxButton2Click() {
    decideByHand(true);
}

void TBekleyenForm::cxButton3Click() {
    decideByHand(false);
}

// The order is: the right, the age check, a confirmation, then a reason; a refusal or cancel at
// any step leaves the entry as it was.
void TBekleyenForm::decideByHand(bool written) {
    const TPendingIslem* p = current();
    if (!p || commandRunning()) return;
    const TPendingIslem entry = *p;
    try {
        // Checked again here even though the buttons are off without the right, since the right
        // can change while the dialog is open.
        dm_.RequireRight(TRight::DecidePending);
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
        return;
    }
    // Only an entry still Pending and younger than TDM::kPendingInFlightSecs is refused; an
    // Unknown entry can be decided whatever its age.
    if (entry.state == TPendingIslem::State::Pending &&
        entry.created.secsTo(LocalNow()) < TDM::kPendingInFlightSecs) {
        ShowMessage(this, Prompts::Kind::Warning,
                    FormatMessage(text("TOO_RECENT"), {QString::number(entry.id)}));
        return;
    }
    if (!AskYesNo(this,
                  FormatMessage(text(written ? "CONFIRM_RECORD" : "CONFIRM_DISCARD"),
                                {QString::number(entry.id)}),
                  Prompts::Kind::Warning))
        return;
    const std::optional<QString> reason = askReason(entry);
    if (!reason) return;
    try {
        if (written)
            showRecorded(settler_.Record(entry, *reason));
        else
            settler_.Discard(entry, *reason);
    } catch (const DatabaseError& e) {
        // A failed record or discard is shown, and the list is reloaded anyway so the grid matches
        // the database.
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
    }
    if (!Reload()) accept();
}

// With sayWhenNone, an empty list is said in a message; without it, nothing is shown when nothing
// is pending. An error while building or loading the dialog is shown as the database's failure
// text.
void SettlePendingOperations(TDM& dm, QWidget* parent, bool sayWhenNone) {
    try {
        TBekleyenForm form(dm, parent);
        if (form.Reload())
            form.exec();
        else if (sayWhenNone)
            ShowMessage(parent, Prompts::Kind::Information, form.text("NONE_PENDING"));
    } catch (const DatabaseError& e) {
        ShowMessage(parent, Prompts::Kind::Error, DatabaseFailureText(e));
    }
}
