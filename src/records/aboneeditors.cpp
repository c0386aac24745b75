#include "aboneeditors.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <limits>

TPhoneEdit::TPhoneEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask(QLatin1String(kPhoneMask));
    setAcceptDrops(false);
}

int TPhoneEdit::placesFrom(int position) {
    // The mask has no escapes or case marks: its n-th character is the n-th
    // place of the field.
    const QLatin1StringView format =
        QLatin1StringView(kPhoneMask).left(QLatin1StringView(kPhoneMask).indexOf(QLatin1Char(';')));
    int places = 0;
    for (qsizetype i = qMax(0, position); i < format.size(); ++i)
        if (format[i] == QLatin1Char('0')) ++places;
    return places;
}

bool TPhoneEdit::pasteText(const QString& text) {
    static const QString separators = QStringLiteral("()-./");
    const int places = placesFrom(hasSelectedText() ? selectionStart() : cursorPosition());
    QString digits;
    bool other = false;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (!c.isSpace() && !separators.contains(c))
            other = true;
    }
    if (text.trimmed().isEmpty()) return false;  // nothing to paste
    if (other || digits.isEmpty() || digits.size() > places) {
        emit pasteRefused(text, places);
        return false;
    }
    // Digits alone fill the places one by one, as typing does.
    insert(digits);
    return true;
}

void TPhoneEdit::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste)) {
        if (!isReadOnly()) pasteText(QGuiApplication::clipboard()->text());
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TPhoneEdit::contextMenuEvent(QContextMenuEvent* e) {
    QPointer<QMenu> menu = createStandardContextMenu();
    if (!menu) return;
    // The menu's paste goes through pasteText too. Its text is the line
    // edit's own "&Paste", then the shortcut after a tab.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction* a : menu->actions()) {
        if (a->text().section(QLatin1Char('\t'), 0, 0) != paste) continue;
        // Whatever way the line edit made its connection.
        a->disconnect(this);
        connect(a, &QAction::triggered, this,
                [this] { pasteText(QGuiApplication::clipboard()->text()); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TPhoneEdit::mouseReleaseEvent(QMouseEvent* e) {
    // The middle button pastes the selection where the system has one.
    if (e->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly()) {
        deselect();
        pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

QString PhoneFieldText(const QLineEdit* edit) {
    QString shown = edit->displayText();
    qsizetype lastDigit = -1;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i).isDigit()) lastDigit = i;
    if (lastDigit < 0) return QString();
    // A complete area code keeps its closing bracket.
    qsizetype end = lastDigit + 1;
    if (end < shown.size() && shown.at(end) == QLatin1Char(')')) ++end;
    shown.truncate(end);
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return shown;
}

void MakeTextField(QLineEdit* edit) {
    edit->setMaxLength(std::numeric_limits<int>::max());
}

void MakeNumberField(QLineEdit* edit) {
    MakeTextField(edit);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool IsMeterNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 8) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString MeterNumberText(const QString& digits) {
    return digits.rightJustified(8, QLatin1Char('0'));
}

QString FormatAboneNumber(double value) {
    if (value == 0) return QStringLiteral("0");  // also -0
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}
