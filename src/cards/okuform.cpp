/*
 * Builds the card reading window: a read-only subscriber grid that follows the
 * spAboneListeleSeriNoIle query through a navigator, and a card grid that a card read fills. The
 * "Kart Oku" button runs ReadCardIntoView through runCommand and passes this window as the reading
 * view. Its TCardReadingView overrides lock the read button, show the device step, and empty or
 * fill the card rows. The subscriber grid is refilled each time the query's current row changes or
 * its model resets. Closing or destroying the window closes the query and the database connection
 * once.
 */
#include "okuform.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include "tdm.h"

namespace {
// Name is the grid row's object name, which rows are looked up by later. Only showSubscriber reads
// field, and it does so only for subscriber rows, so a card row's null field is never touched.
struct Row {
    const char* name;
    const char* field;  // subscriber rows only
    const char16_t* caption;
};
// Each entry both adds a row in the constructor and names the row and field that showSubscriber
// fills, so one table keeps the two in step.
const Row kSubscriberRows[] = {
    {"cxDBVerticalGrid1ID", "ID", u"Abone ID"},
    {"cxDBVerticalGrid1ISIM", "ISIM", u"Abone İsmi"},
    {"cxDBVerticalGrid1ADRES", "ADRES", u"Adres"},
    {"cxDBVerticalGrid1APARTMAN", "APARTMAN", u"Apartman"},
    {"cxDBVerticalGrid1KAT", "KAT", u"Kat"},
    {"cxDBVerticalGrid1DAIRE_NO", "DAIRE_NO", u"Daire No"},
    {"cxDBVerticalGrid1TEL1", "TEL1", u"Telefon-1"},
    {"cxDBVerticalGrid1TEL2", "TEL2", u"Telefon-2"},
    {"cxDBVerticalGrid1SAYAC_NO", "SAYAC_NO", u"Sayaç Seri No"},
    {"cxDBVerticalGrid1Bakiye", "BAKIYE", u"Bakiye"},
    {"cxDBVerticalGrid1Carpan", "CARPAN", u"Akım Çarpanı"},
};
// The card rows in display order; the date row cannot be edited and the
// multi-tariff row is a check box.
const Row kCardRows[] = {
    {"vgKontorRow", nullptr, u"Kontör"},
    {"vgFaturaNoRow", nullptr, u"Fatura No"},
    {"vgT0Row", nullptr, u"T0"},
    {"vgT1Row", nullptr, u"T1"},
    {"vgT2Row", nullptr, u"T2"},
    {"vgT3Row", nullptr, u"T3"},
    {"vgT4Row", nullptr, u"T4"},
    {"vgTahsilatYeriRow", nullptr, u"Tahsilat Yeri"},
    {"vgCokluTarifeRow", nullptr, u"Çoklu Tarife"},
    {"vgDusukAlarmRow", nullptr, u"Düşük Alarm"},
    {"vgTarifeYapisiRow", nullptr, u"Tarife Yapısı"},
    {"vgYuklenmeTarihiRow", nullptr, u"Yüklenme Tarihi"},
};
// The order in which a read empties the rows.
const char* const kClearOrder[] = {"vgKontorRow",       "vgFaturaNoRow",     "vgT1Row",
                                   "vgT2Row",           "vgT3Row",           "vgT4Row",
                                   "vgT0Row",           "vgTarifeYapisiRow", "vgDusukAlarmRow",
                                   "vgTahsilatYeriRow", "vgCokluTarifeRow",  "vgYuklenmeTarihiRow"};
}  // namespace

// Every widget is parented to the window, so Qt deletes them with it. The data module is held by
// reference and is used again from the destructor, so it must outlive the window.
TOkuForm::TOkuForm(TDM& dm, QWidget* parent)
    : TCardWindow(parent),
      cxNavigator1(new TNavigator(this)),
      cxDBVerticalGrid1(new TPropertyGrid(this)),
      cxVerticalGrid1(new TPropertyGrid(this)),
      cxButton1(new QPushButton(QStringLiteral("Kart Oku"), this)),
      cxButton2(new QPushButton(QStringLiteral("İptal"), this)),
      StatusLabel(new QLabel(this)),
      siLangLinked1(this, QStringLiteral("TOkuForm")),
      dm_(dm) {
    setObjectName(QStringLiteral("TOkuForm"));
    setWindowTitle(QStringLiteral("Kart Okuma Formu"));
    cxNavigator1->setObjectName(QStringLiteral("cxNavigator1"));
    cxDBVerticalGrid1->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    // Enter anywhere in the window presses "Kart Oku".
    cxButton1->setDefault(true);

    cxDBVerticalGrid1->addCategory(QStringLiteral("cxDBVerticalGrid1CategoryRow1"),
                                   QStringLiteral("Abone Bilgileri"));
    for (const Row& r : kSubscriberRows)
        cxDBVerticalGrid1->addReadOnly(QLatin1String(r.name), QString::fromUtf16(r.caption));
    cxVerticalGrid1->addCategory(QStringLiteral("cxVerticalGrid1CategoryRow1"),
                                 QStringLiteral("Kart Bilgileri"));
    // The card rows come from kCardRows, and only two are special-cased by name: the multi-tariff
    // row becomes a check box and the date row is read-only.
    for (const Row& r : kCardRows) {
        const QString name = QLatin1String(r.name);
        const QString caption = QString::fromUtf16(r.caption);
        if (name == QLatin1String("vgCokluTarifeRow"))
            cxVerticalGrid1->addCheck(name, caption);
        else if (name == QLatin1String("vgYuklenmeTarihiRow"))
            cxVerticalGrid1->addReadOnly(name, caption);
        else
            cxVerticalGrid1->addText(name, caption);
    }
    cxNavigator1->setDataSet(&dm_.spAboneListeleSeriNoIle);

    auto* left = new QVBoxLayout;
    left->addWidget(cxNavigator1);
    left->addWidget(cxDBVerticalGrid1, 1);
    auto* views = new QHBoxLayout;
    views->addWidget(cxVerticalGrid1, 1);
    views->addLayout(left, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addStretch();
    buttons->addWidget(cxButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(views, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusLabel);
    resize(760, 460);

    connect(cxButton1, &QPushButton::clicked, this, &TOkuForm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TOkuForm::cxButton2Click);
    // The grid follows the query on both a row move and a reset, so reopening or closing the query
    // also refreshes it.
    connect(&dm_.spAboneListeleSeriNoIle, &TQueryDataSet::currentRowChanged, this,
            &TOkuForm::showSubscriber);
    connect(&dm_.spAboneListeleSeriNoIle, &QAbstractItemModel::modelReset, this,
            &TOkuForm::showSubscriber);
    // Runs last, because showSubscriber writes into the grid rows that were added above.
    FormCreate();
}

// closeOnce runs FormClose even when the window is destroyed without closing. Its flag stops a
// second run after done() has already closed it.
TOkuForm::~TOkuForm() {
    closeOnce();
}

void TOkuForm::FormCreate() {
    // The window opens with the query closed, so showSubscriber shows empty rows until something
    // opens it.
    dm_.spAboneListeleSeriNoIle.close();
    siLangLinked1.TakeOverLanguage();
    showSubscriber();
}

void TOkuForm::FormClose() {
    dm_.spAboneListeleSeriNoIle.close();
    dm_.adoCon.close();
}

void TOkuForm::cxButton1Click() {
    // A click while a command runs is ignored. A close asked for during the read happens once the
    // read has ended.
    runCommand([this] { ReadCardIntoView(dm_, siLangLinked1, *this); });
}

void TOkuForm::cxButton2Click() {
    // close() goes through closeEvent, which defers the close while a command runs.
    close();
}

void TOkuForm::showSubscriber() {
    const TQueryDataSet& ds = dm_.spAboneListeleSeriNoIle;
    // An open query with no current row (recNo below zero) is treated like a closed one, and every
    // row is emptied.
    const bool present = ds.isOpen() && ds.recNo() >= 0;
    for (const Row& r : kSubscriberRows) {
        QString shown;
        if (present) {
            const QVariant v = ds.fieldByName(QLatin1String(r.field));
            // A null field shows empty. A double is written in the C locale with up to 15
            // significant digits, so a balance of 12.5 shows "12.5" whatever the system's decimal
            // comma is.
            if (v.isNull())
                shown.clear();
            else if (v.typeId() == QMetaType::Double)
                shown = QLocale::c().toString(v.toDouble(), 'g', 15);
            else
                shown = v.toString();
        }
        cxDBVerticalGrid1->row(QLatin1String(r.name))->setValue(shown);
    }
}

// setRunning is what lets done() and closeEvent defer a close. Disabling the button stops a second
// read from being started.
void TOkuForm::setCommandRunning(bool running) {
    setRunning(running);
    cxButton1->setEnabled(!running);
}

void TOkuForm::setDeviceStep(DeviceStep step) {
    const QString key = DeviceStepKey(step);
    // A step with no text key empties the status line.
    StatusLabel->setText(key.isEmpty() ? QString() : siLangLinked1.GetTextOrDefault(key));
}

void TOkuForm::clearCardRows() {
    // An empty QVariant clears each card row, in kClearOrder order.
    for (const char* name : kClearOrder) cxVerticalGrid1->row(QLatin1String(name))->setValue({});
}

void TOkuForm::showCardRows(const TCardRowTexts& t) {
    auto set = [this](const char* name, const QVariant& v) {
        cxVerticalGrid1->row(QLatin1String(name))->setValue(v);
    };
    set("vgKontorRow", t.Kontor);
    set("vgFaturaNoRow", t.FaturaNo);
    set("vgT1Row", t.T1);
    set("vgT2Row", t.T2);
    set("vgT3Row", t.T3);
    set("vgT4Row", t.T4);
    set("vgT0Row", t.T0);
    set("vgTarifeYapisiRow", t.TarifeYapisi);
    set("vgDusukAlarmRow", t.DusukAlarm);
    set("vgTahsilatYeriRow", t.TahsilatYeri);
    set("vgCokluTarifeRow", t.CokluTarife);
    set("vgYuklenmeTarihiRow", t.YuklenmeTarihi);
}
