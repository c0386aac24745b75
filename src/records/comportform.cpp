/*
 * A modal dialog for choosing a serial port. fillPorts lists the system's ports into ComCombo,
 * trims blanks and control characters from each name and drops COM names whose number is above
 * 255. ComPortSec preselects the current number, runs the dialog and turns the chosen name back
 * into a number. btOK is enabled only while an item is selected; ComComboPropertiesChange keeps
 * that in step and runs on every index change, and it is also called by hand where signals were
 * blocked or the list was emptied.
 */
#include "comportform.h"

#include <QHBoxLayout>
#include <QRegularExpression>

#include "portnames.h"
#include "prompts.h"

namespace {
// Without blanks and control characters at either end.
QString trimmedName(QString name) {
    // Any code unit up to and including a space counts as junk, as does anything in the control
    // category.
    const auto junk = [](QChar c) {
        return c.unicode() <= ' ' || c.category() == QChar::Other_Control;
    };
    while (!name.isEmpty() && junk(name.front())) name.remove(0, 1);
    while (!name.isEmpty() && junk(name.back())) name.chop(1);
    return name;
}

// The number of a "COM<n>" name, or -1.
int comNumber(const QString& name) {
    // Built once and anchored, so "COM3x" or "com3" give -1.
    static const QRegularExpression re(QStringLiteral("^COM(\\d+)$"));
    const auto m = re.match(name);
    bool ok = false;
    const int n = m.hasMatch() ? m.captured(1).toInt(&ok) : -1;
    return ok ? n : -1;
}
}  // namespace

TComPortForm::TComPortForm(QWidget* parent)
    : QDialog(parent),
      ComCombo(new QComboBox(this)),
      btOK(new QPushButton(QStringLiteral("&TAMAM"), this)),
      siLangLinked1(this, QStringLiteral("TComPortForm")) {
    setObjectName(QStringLiteral("TComPortForm"));
    setWindowTitle(QStringLiteral("COM Port Seçimi"));
    ComCombo->setObjectName(QStringLiteral("ComCombo"));
    btOK->setObjectName(QStringLiteral("btOK"));
    ComCombo->setEditable(false);
    ComCombo->setMinimumWidth(140);
    btOK->setDefault(true);
    btOK->setAutoDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ComCombo, 1);
    layout->addWidget(btOK);

    connect(ComCombo, &QComboBox::currentIndexChanged, this,
            [this] { ComComboPropertiesChange(); });
    // A click with nothing selected is ignored, so the dialog is accepted only with a port chosen.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (ComCombo->currentIndex() >= 0) accept();
    });
    FormCreate();
}

void TComPortForm::FormCreate() {
    siLangLinked1.TakeOverLanguage();
    ComComboPropertiesChange();
}

void TComPortForm::ComComboPropertiesChange() {
    btOK->setEnabled(ComCombo->currentIndex() >= 0);
}

void TComPortForm::fillPorts() {
    // Blocks currentIndexChanged during the rebuild, so the button state is not updated here;
    // ComPortSec does that after choosing the selection.
    const QSignalBlocker block(ComCombo);
    ComCombo->clear();
    for (const QString& entry : ListSerialPorts()) {
        const QString name = trimmedName(entry);
        // The setting holds 0..255.
        if (comNumber(name) > 255) continue;
        ComCombo->addItem(name);
    }
}

bool TComPortForm::ComPortSec(quint8& number) {
    try {
        fillPorts();
    } catch (const PortListError& e) {
        ComCombo->clear();
        ComComboPropertiesChange();
        ShowMessage(
            parentWidget(), Prompts::Kind::Error,
            FormatMessage(siLangLinked1.GetTextOrDefault(QStringLiteral("PORTS_UNREADABLE")),
                          {QString::fromStdString(e.what())}));
        return false;
    }
    // findText gives -1 when the current number is not listed, which leaves no selection and btOK
    // disabled.
    ComCombo->setCurrentIndex(ComCombo->findText(QStringLiteral("COM%1").arg(number)));
    ComComboPropertiesChange();
    if (exec() != QDialog::Accepted) return false;
    const int i = ComCombo->currentIndex();
    if (i < 0) return false;
    QString text = ComCombo->itemText(i);
    // Only the first "COM" is removed. A name whose remainder is not a number in 0..255 leaves
    // `number` as it was, yet the call still returns true.
    const qsizetype com = text.indexOf(QLatin1String("COM"));
    if (com >= 0) text.remove(com, 3);
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok && n >= 0 && n <= 255) number = quint8(n);
    return true;
}
