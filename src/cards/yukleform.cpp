/*
 * Builds the card loading window. Search boxes find subscribers by name or meter serial into
 * dsAboneBul, which a navigator and a read-only grid show, while an editable grid holds the values
 * to write to a card. The load, refund, read and print buttons all call the card desk through
 * runCommand; load and refund hand it CurrentAbone and CardValues. The desk is given this window
 * as its view, and the TCardDeskView overrides here lock the controls, show device steps, show a
 * card's credit and refresh the subscriber. The values grid starts from AppSettings.Param when
 * shown, and what fits is stored back on close. shownAboneId_ ties the returned credit box to the
 * subscriber it was shown for.
 */
#include "yukleform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "appsettings.h"
#include "busypointer.h"
#include "cardformat.h"
#include "databasetexts.h"
#include "link.h"
#include "prompts.h"
#include "rights.h"
#include "tdm.h"

namespace {
// The subscriber view's rows: field, row name, built-in caption.
struct SubscriberField {
    const char* field;
    const char* row;
    const char16_t* caption;
};
// showSubscriber pairs these entries by index with its values array, so the order here must match
// that array's order.
const SubscriberField kSubscriberFields[] = {
    {"ID", "cxDBVerticalGrid1ID", u"Abone ID"},
    {"ISIM", "cxDBVerticalGrid1ISIM", u"Abone İsmi"},
    {"ADRES", "cxDBVerticalGrid1ADRES", u"Adres"},
    {"APARTMAN", "cxDBVerticalGrid1APARTMAN", u"Apartman"},
    {"KAT", "cxDBVerticalGrid1KAT", u"Kat"},
    {"DAIRE_NO", "cxDBVerticalGrid1DAIRE_NO", u"Daire No"},
    {"TEL1", "cxDBVerticalGrid1TEL1", u"Telefon-1"},
    {"TEL2", "cxDBVerticalGrid1TEL2", u"Telefon-2"},
    {"SAYAC_NO", "cxDBVerticalGrid1SAYAC_NO", u"Sayaç Seri No"},
    {"BAKIYE", "cxDBVerticalGrid1BAKIYE", u"Bakiye"},
    {"CARPAN", "cxDBVerticalGrid1CARPAN", u"Çarpan"},
};

QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Enter in a search box searches; it never presses a command.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Uses the C locale with up to 15 significant digits, so 12.5 becomes "12.5" rather than a
// system-dependent "12,5".
QString number(double v) {
    return QLocale::c().toString(v, 'g', 15);
}
}  // namespace

// The desk is given the data module, the text table and this window, through which it reports
// back.
TYukleForm::TYukleForm(TDM& dm, QWidget* parent)
    : TCardWindow(parent),
      cxLabel1(new QLabel(this)),
      IsimBulEdit(lineEdit(this, "IsimBulEdit")),
      cxLabel2(new QLabel(this)),
      SeriNoBulEdit(lineEdit(this, "SeriNoBulEdit")),
      cxLabel3(new QLabel(this)),
      ReturnKontorEdit(lineEdit(this, "ReturnKontorEdit")),
      cxDBNavigator1(new TNavigator(this)),
      cxDBVerticalGrid1(new TPropertyGrid(this)),
      cxVerticalGrid1(new TPropertyGrid(this)),
      cxButton3(commandButton(this, "cxButton3", QStringLiteral("Kart Yükle"))),
      cxButton5(commandButton(this, "cxButton5", QStringLiteral("İade"))),
      cxButton4(commandButton(this, "cxButton4", QStringLiteral("Kart Oku"))),
      cxButton1(commandButton(this, "cxButton1", QStringLiteral("Yazdır"))),
      cxButton2(commandButton(this, "cxButton2", QStringLiteral("İptal"))),
      StatusLabel(new QLabel(this)),
      siLangLinked1(this, QStringLiteral("TYukleForm")),
      desk(dm, siLangLinked1, *this),
      dm_(dm) {
    setObjectName(QStringLiteral("TYukleForm"));
    setWindowTitle(QStringLiteral("Kart Yükleme Formu"));
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxLabel3->setObjectName(QStringLiteral("cxLabel3"));
    cxDBNavigator1->setObjectName(QStringLiteral("cxDBNavigator1"));
    cxDBVerticalGrid1->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));

    // The keys each search box takes; a pasted text must hold only those too.
    IsimBulEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[ .0-9A-Za-zÇÖÜçöüĞğİıŞş]*")), IsimBulEdit));
    IsimBulEdit->setToolTip(QStringLiteral("Aradığınız ismi yazıp ENTER a basın"));
    // The serial box takes digits and dots only, at most 8 characters.
    SeriNoBulEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[.0-9]*")), SeriNoBulEdit));
    SeriNoBulEdit->setMaxLength(8);
    SeriNoBulEdit->setToolTip(QStringLiteral("Aradığınız Seri Numarasını yazıp ENTER a basın"));
    // Only the window fills this box (setReturnKontor, showReadCard), so the user cannot edit it.
    ReturnKontorEdit->setEnabled(false);
    // The filter turns Enter in either search box into a search (eventFilter).
    for (QLineEdit* e : {IsimBulEdit, SeriNoBulEdit}) e->installEventFilter(this);
    cxLabel1->setBuddy(IsimBulEdit);
    cxLabel2->setBuddy(SeriNoBulEdit);

    cxDBVerticalGrid1->addCategory(QStringLiteral("cxDBVerticalGrid1CategoryRow1"),
                                   QStringLiteral("Abone Bilgileri"));
    for (const SubscriberField& f : kSubscriberFields)
        cxDBVerticalGrid1->addReadOnly(QLatin1String(f.row), QString::fromUtf16(f.caption));

    cxVerticalGrid1->addCategory(QStringLiteral("cxVerticalGrid1CategoryRow1"),
                                 QStringLiteral("Yüklenecek Değer: "));
    // The grid accepts up to 300000, but FormClose keeps only sums up to 65535 as the next
    // default.
    vgKontorRow =
        cxVerticalGrid1->addInteger(QStringLiteral("vgKontorRow"), QStringLiteral("Kontör"), 0,
                                    300000, QStringLiteral("000000"));
    vgFaturaNoRow =
        cxVerticalGrid1->addText(QStringLiteral("vgFaturaNoRow"), QStringLiteral("Fatura No"));
    // The loop fills the five price members through their addresses. For example, i = 2 builds the
    // row named "vgT2Row" with caption "T2" and stores it in vgT2Row.
    TPropertyRow** prices[] = {&vgT0Row, &vgT1Row, &vgT2Row, &vgT3Row, &vgT4Row};
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("T%1").arg(i);
        *prices[i] = cxVerticalGrid1->addDecimal(QStringLiteral("vg%1Row").arg(name), name, 999.99,
                                                 QStringLiteral("000.00"), 0.1, 1.0);
    }
    vgTahsilatYeriRow = cxVerticalGrid1->addText(QStringLiteral("vgTahsilatYeriRow"),
                                                 QStringLiteral("Tahsilat Yeri"));
    vgCokluTarifeRow = cxVerticalGrid1->addCheck(QStringLiteral("vgCokluTarifeRow"),
                                                 QStringLiteral("Çoklu Tarife"));
    vgDusukAlarmRow =
        cxVerticalGrid1->addText(QStringLiteral("vgDusukAlarmRow"), QStringLiteral("Düşük Alarm"));
    vgTarifeYapisiRow = cxVerticalGrid1->addText(QStringLiteral("vgTarifeYapisiRow"),
                                                 QStringLiteral("Tarife Yapısı"));
    // Payment in advance is not stored in the settings; FormShow turns it on at each showing.
    vgPesinOdeme =
        cxVerticalGrid1->addCheck(QStringLiteral("vgPesinOdeme"), QStringLiteral("Peşin Ödeme"));

    cxDBNavigator1->setDataSet(&dm_.dsAboneBul);

    auto* search = new QGridLayout;
    search->addWidget(cxLabel1, 0, 0);
    search->addWidget(IsimBulEdit, 0, 1);
    search->addWidget(cxLabel2, 1, 0);
    search->addWidget(SeriNoBulEdit, 1, 1);
    search->addWidget(cxLabel3, 2, 0);
    search->addWidget(ReturnKontorEdit, 2, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(cxDBNavigator1);
    left->addWidget(cxDBVerticalGrid1, 1);
    auto* views = new QHBoxLayout;
    views->addLayout(left, 1);
    views->addWidget(cxVerticalGrid1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cxButton3, cxButton5, cxButton4, cxButton1}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cxButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addLayout(views, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusLabel);
    resize(820, 520);

    connect(cxButton3, &QPushButton::clicked, this, &TYukleForm::cxButton3Click);
    connect(cxButton5, &QPushButton::clicked, this, &TYukleForm::cxButton5Click);
    connect(cxButton4, &QPushButton::clicked, this, &TYukleForm::cxButton4Click);
    connect(cxButton1, &QPushButton::clicked, this, &TYukleForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TYukleForm::cxButton2Click);
    // Only the credit and T0 refresh the kWh preview. Changes to T1–T4 do not.
    connect(vgKontorRow, &TPropertyRow::valueChanged, this,
            &TYukleForm::vgKontorRowEditPropertiesEditValueChanged);
    connect(vgT0Row, &TPropertyRow::valueChanged, this,
            &TYukleForm::vgKontorRowEditPropertiesEditValueChanged);
    connect(vgCokluTarifeRow, &TPropertyRow::valueChanged, this,
            &TYukleForm::vgCokluTarifeRowEditPropertiesEditValueChanged);
    connect(&dm_.dsAboneBul, &TQueryDataSet::currentRowChanged, this, &TYukleForm::showSubscriber);
    connect(&dm_.dsAboneBul, &QAbstractItemModel::modelReset, this, &TYukleForm::showSubscriber);
    // Runs after the connections exist, so its showSubscriber call fills the rows added above.
    FormCreate();
}

// Makes FormClose, and with it the saving of the grid values, happen even when the window is
// destroyed without closing. The child widgets are still alive in this body, so CardValues can
// still read them.
TYukleForm::~TYukleForm() {
    closeOnce();
}

void TYukleForm::FormCreate() {
    siLangLinked1.TakeOverLanguage();
    // A refund is a supervisor's; the card desk checks it again.
    try {
        mayRefund_ = dm_.CurrentAccess().allows(TRight::Refund);
    } catch (const DatabaseError&) {
        mayRefund_ = true;  // the refund itself says what the database says
    }
    // Without the right, the refund button stays disabled and its tooltip says why.
    // setCommandRunning keeps it that way too.
    cxButton5->setEnabled(mayRefund_);
    cxButton5->setToolTip(
        mayRefund_ ? QString() : siLangLinked1.GetTextOrDefault(QStringLiteral("NO_RIGHT_REFUND")));
    cxLabel1->setText(siLangLinked1.GetTextOrDefault(QStringLiteral("CUSTOMER_NAME")));
    cxLabel2->setText(siLangLinked1.GetTextOrDefault(QStringLiteral("METER_SERIAL_NUMBER")));
    cxLabel3->setText(siLangLinked1.GetTextOrDefault(QStringLiteral("KONTOR_NUMBER")));
    desk.bIade = false;
    showSubscriber();
}

void TYukleForm::showEvent(QShowEvent* e) {
    TCardWindow::showEvent(e);
    // Only a show asked for by the program reloads the defaults. A spontaneous show from the
    // window system, such as a restore from minimized, keeps what was typed.
    if (!e->spontaneous()) FormShow();
}

void TYukleForm::FormShow() {
    const TRFIDPARAM& p = AppSettings.Param;
    vgKontorRow->setValue(qint64(p.Kontor));
    // The invoice and the collection place start from the text table, not from the values
    // FormClose stored.
    vgFaturaNoRow->setValue(siLangLinked1.GetTextOrDefault(QStringLiteral("IDS_13")));
    vgT0Row->setValue(p.T0);
    vgT1Row->setValue(p.T1);
    vgT2Row->setValue(p.T2);
    vgT3Row->setValue(p.T3);
    vgT4Row->setValue(p.T4);
    vgTarifeYapisiRow->setValue(QStringLiteral("1"));
    vgDusukAlarmRow->setValue(QString::number(p.DusukAlarm));
    vgTahsilatYeriRow->setValue(siLangLinked1.GetTextOrDefault(QStringLiteral("IDS_14")));
    vgCokluTarifeRow->setValue(p.CokluTarifeAktif);
    vgPesinOdeme->setValue(true);
    // Applied here so that the T1–T4 rows match the check box just loaded.
    vgCokluTarifeRowEditPropertiesEditValueChanged();
}

void TYukleForm::FormClose() {
    // Closes both subscriber queries and the shared connection, then stores the grid values as
    // defaults.
    dm_.spAboneListeleSeriNoIle.close();
    dm_.dsAboneBul.close();
    dm_.adoCon.close();
    TRFIDPARAM& p = AppSettings.Param;
    const TCardValues v = CardValues();
    // The values are kept for the next opening as they are; one the settings
    // cannot hold as it is (a sum above 65535, a text too long, a number out
    // of range) leaves the kept value as it was rather than change it.
    if (const auto k = SumPaidOf(v); k && *k <= 65535) p.Kontor = quint16(*k);
    // An invoice longer than 6 characters leaves the stored one unchanged.
    if (v.FaturaNo.size() <= 6) p.FaturaNo = v.FaturaNo;
    p.T0 = ReadPrice(v.T0);
    p.T1 = ReadPrice(v.T1);
    p.T2 = ReadPrice(v.T2);
    p.T3 = ReadPrice(v.T3);
    p.T4 = ReadPrice(v.T4);
    // A tariff structure outside 0–127, for example "200", or one that is not a number, leaves
    // TekTarife as it was.
    if (const auto tariff = ReadDecimalInteger(v.TarifeYapisi);
        tariff && *tariff >= 0 && *tariff <= 127)
        p.TekTarife = quint8(*tariff);
    // The alarm is kept only when it is 0–255.
    if (const auto alarm = ReadDecimalInteger(v.DusukAlarm); alarm && *alarm >= 0 && *alarm <= 255)
        p.DusukAlarm = quint8(*alarm);
    // A collection place longer than 4 characters is not stored.
    if (v.TahsilatYeri.size() <= 4) p.TahsilatYeri = v.TahsilatYeri;
    p.CokluTarifeAktif = v.CokluTarife;
}

TAbone TYukleForm::CurrentAbone() const {
    return TAbone::FromCurrentRow(dm_.dsAboneBul);
}

TCardValues TYukleForm::CardValues() const {
    TCardValues v;
    // The values are taken as shown: Kontor as the row's raw value and the rest as text. Callers
    // parse and check them.
    v.Kontor = vgKontorRow->value();
    v.FaturaNo = vgFaturaNoRow->text();
    v.T0 = vgT0Row->text();
    v.T1 = vgT1Row->text();
    v.T2 = vgT2Row->text();
    v.T3 = vgT3Row->text();
    v.T4 = vgT4Row->text();
    v.TahsilatYeri = vgTahsilatYeriRow->text();
    v.CokluTarife = vgCokluTarifeRow->value().toBool();
    v.DusukAlarm = vgDusukAlarmRow->text();
    v.TarifeYapisi = vgTarifeYapisiRow->text();
    v.PesinOdeme = vgPesinOdeme->value().toBool();
    return v;
}

void TYukleForm::cxButton3Click() {
    // Each button goes through runCommand, so a click while another command runs does nothing.
    runCommand([this] { desk.Load(CurrentAbone(), CardValues()); });
}

void TYukleForm::cxButton5Click() {
    runCommand([this] { desk.Refund(CurrentAbone(), CardValues()); });
}

void TYukleForm::cxButton4Click() {
    runCommand([this] { desk.ReadCardIntoSearch(); });
}

void TYukleForm::cxButton1Click() {
    runCommand([this] { desk.Print(); });
}

void TYukleForm::cxButton2Click() {
    close();
}

// --- searches

bool TYukleForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == IsimBulEdit || watched == SeriNoBulEdit) {
        const auto type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The search runs when Enter is released; its press is no
                // command of the dialog.
                if (type == QEvent::KeyRelease && !key->isAutoRepeat() && !commandRunning()) {
                    if (watched == IsimBulEdit)
                        IsimBulEditKeyUp();
                    else
                        SeriNoBulEditKeyUp();
                }
                // Both the press and the release are swallowed, so Enter never reaches the dialog
                // from a search box.
                return true;
            }
        }
    }
    // Every other key and event passes to the base class.
    return TCardWindow::eventFilter(watched, event);
}

void TYukleForm::IsimBulEditKeyUp() {
    runCommand([this] {
        try {
            BusyPointer busy;
            // Clearing the serial box keeps the two searches from appearing to apply together.
            SeriNoBulEdit->clear();
            dm_.dsAboneBul.close();
            // Lets pending events, such as the repaint of the emptied view, be served before the
            // search runs.
            QCoreApplication::processEvents();
            dm_.FindAboneByIsim(IsimBulEdit->text());
            // The current row goes to the first match, and its row change fills the subscriber
            // grid.
            dm_.dsAboneBul.first();
            // Selecting the text lets the next typing replace it.
            IsimBulEdit->selectAll();
        } catch (const DatabaseError& e) {
            // A database error is shown to the user here and does not leave the command.
            ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
        }
    });
}

void TYukleForm::SeriNoBulEditKeyUp() {
    runCommand([this] {
        try {
            BusyPointer busy;
            dm_.dsAboneBul.close();
            QCoreApplication::processEvents();
            IsimBulEdit->clear();
            // An empty serial box still closes the list and clears the name box, but it runs no
            // search.
            if (SeriNoBulEdit->text().trimmed().isEmpty()) return;
            dm_.FindAboneBySeriNo(SeriNoBulEdit->text());
            dm_.dsAboneBul.first();
            SeriNoBulEdit->selectAll();
        } catch (const DatabaseError& e) {
            ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
        }
    });
}

void TYukleForm::showSubscriber() {
    const TAbone a = CurrentAbone();
    // The card credit shown belongs to the subscriber it was shown for.
    const QVariant id = a.present ? a.ID : QVariant();
    // For example, moving from subscriber 5 to subscriber 6, or to no subscriber at all (a null
    // id), empties the box. Reading subscriber 5 again keeps it.
    if (id != shownAboneId_) ReturnKontorEdit->clear();
    shownAboneId_ = id;
    const QVariant values[] = {a.ID,   a.ISIM, a.ADRES,    a.APARTMAN, a.KAT,   a.DAIRE_NO,
                               a.TEL1, a.TEL2, a.SAYAC_NO, a.BAKIYE,   a.CARPAN};
    int i = 0;
    for (const SubscriberField& f : kSubscriberFields) {
        const QVariant& v = values[i++];
        QString shown;
        // With no current subscriber every row is emptied. The ID is zero-padded to width 8 by
        // ZeroPadNumber, and doubles use number().
        if (!a.present || v.isNull())
            shown.clear();
        else if (qstrcmp(f.field, "ID") == 0)
            shown = ZeroPadNumber(v.toULongLong(), 8);
        else if (v.typeId() == QMetaType::Double)
            shown = number(v.toDouble());
        else
            shown = v.toString();
        cxDBVerticalGrid1->row(QLatin1String(f.row))->setValue(shown);
    }
    // The kWh figure follows the subscriber's balance and multiplier.
    desk.KwhPreview(a, CardValues());
}

void TYukleForm::vgKontorRowEditPropertiesEditValueChanged() {
    // Uses the current subscriber and the grid as they are now, whichever of the credit or T0 rows
    // changed.
    desk.KwhPreview(CurrentAbone(), CardValues());
}

void TYukleForm::vgCokluTarifeRowEditPropertiesEditValueChanged() {
    const bool multi = vgCokluTarifeRow->value().toBool();
    // T1–T4 are shown only for a multi-tariff card. T0 always stays visible.
    for (TPropertyRow* r : {vgT1Row, vgT2Row, vgT3Row, vgT4Row}) r->setRowVisible(multi);
}

// --- TCardDeskView

void TYukleForm::setHeading(const QString& text) {
    // The heading is the values grid's category row, found by its name. If no such row exists,
    // nothing changes.
    if (TPropertyRow* heading = cxVerticalGrid1->row(QStringLiteral("cxVerticalGrid1CategoryRow1")))
        heading->setCaption(text);
}

void TYukleForm::setReturnKontor(const QString& text) {
    ReturnKontorEdit->setText(text);
}

// setRunning is what lets a close wait for the command. The searches and the navigator are locked
// too, so the subscriber cannot move under the command.
void TYukleForm::setCommandRunning(bool running) {
    setRunning(running);
    for (QWidget* w : std::initializer_list<QWidget*>{cxButton3, cxButton5, cxButton4, cxButton1,
                                                      IsimBulEdit, SeriNoBulEdit, cxDBNavigator1})
        w->setEnabled(!running);
    // Overrides the loop's setting, so the refund button comes back only for a user with the
    // right.
    cxButton5->setEnabled(!running && mayRefund_);
    // The values being written cannot change under the command.
    cxVerticalGrid1->setReadOnly(running);
}

void TYukleForm::setDeviceStep(DeviceStep step) {
    const QString key = DeviceStepKey(step);
    // A step with no text key empties the status line.
    StatusLabel->setText(key.isEmpty() ? QString() : siLangLinked1.GetTextOrDefault(key));
}

void TYukleForm::showReadCard(const QString& seriNo, quint16 kontor) {
    dm_.dsAboneBul.close();
    SeriNoBulEdit->setText(seriNo);
    SeriNoBulEdit->selectAll();
    // The search's row change or reset calls showSubscriber, which empties the credit box when the
    // subscriber differs. That is why the credit is set only afterwards.
    dm_.FindAboneBySeriNo(seriNo);
    dm_.dsAboneBul.first();
    // After the search: the credit is the card's, shown with its subscriber.
    ReturnKontorEdit->setText(QString::number(kontor));
}

void TYukleForm::refreshSubscriber() {
    try {
        // A closed query, or an open one with no current row, is left as it is.
        const int row = dm_.dsAboneBul.recNo();
        if (!dm_.dsAboneBul.isOpen() || row < 0) return;
        // The same subscriber, read again: the credit shown for it stays.
        const QString credit = ReturnKontorEdit->text();
        const QVariant id = shownAboneId_;
        dm_.dsAboneBul.open();
        // The old position is clamped to the new record count. For example, row 3 with only 2
        // records after reopening moves to row 1.
        dm_.dsAboneBul.moveTo(qMin(row, dm_.dsAboneBul.recordCount() - 1));
        // Reopening and moving pass through showSubscriber, which may empty the box on the way.
        // The saved credit is put back only when the final subscriber id equals the one shown
        // before.
        if (shownAboneId_ == id) ReturnKontorEdit->setText(credit);
    } catch (const DatabaseError& e) {
        ShowMessage(this, Prompts::Kind::Error, DatabaseFailureText(e));
    }
}
