/*
 * A date editor made of a masked line edit and a tool button whose popup menu holds a calendar
 * plus clear, now and today actions. The line edit's text is the only state: date() parses it and
 * setDate writes it, clamped to the range. Every change the user makes emits dateEdited, whether
 * typed, picked in the calendar or chosen from the menu. setDate and clear emit nothing
 * themselves, so code can fill the field without the form reacting as to a user edit.
 */
#include "datefield.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include "localclock.h"

namespace {
// Matches the input mask 99.99.9999 character for character.
const QString kFormat = QStringLiteral("dd.MM.yyyy");
}

TDateField::TDateField(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      button_(new QToolButton(this)),
      calendar_(new QCalendarWidget(this)) {
    // Text is cleared after the mask is set, so the field starts showing only the blanks and
    // separators.
    edit_->setInputMask(QStringLiteral("99.99.9999;_"));
    edit_->setText(QString());
    // Room for one more digit than the mask holds, plus a margin for the frame.
    edit_->setFixedWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) +
                         16);
    setFocusProxy(edit_);
    calendar_->setDateRange(minimumDate(), maximumDate());
    calendar_->setGridVisible(true);

    auto* menu = new QMenu(button_);
    auto* pick = new QWidgetAction(menu);
    pick->setDefaultWidget(calendar_);
    menu->addAction(pick);
    menu->addSeparator();
    clear_ = menu->addAction(QStringLiteral("Temizle"));
    now_ = menu->addAction(QStringLiteral("Şimdi"));
    today_ = menu->addAction(QStringLiteral("Bugün"));
    button_->setMenu(menu);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);

    connect(menu, &QMenu::aboutToShow, this, [this] {
        const QDate d = date();
        // The calendar opens on the field's date, or on the current date when the field holds no
        // valid one.
        calendar_->setSelectedDate(d.isValid() ? d : LocalNow().date());
    });
    // A click and activation by keyboard or double-click both set the date and close the menu.
    connect(calendar_, &QCalendarWidget::clicked, this, [this, menu](const QDate& d) {
        setDate(d);
        menu->close();
        emit dateEdited();
    });
    connect(calendar_, &QCalendarWidget::activated, this, [this, menu](const QDate& d) {
        setDate(d);
        menu->close();
        emit dateEdited();
    });
    connect(clear_, &QAction::triggered, this, [this] {
        clear();
        emit dateEdited();
    });
    // The field holds a day: now and today both give the current date.
    connect(now_, &QAction::triggered, this, [this] {
        setDate(LocalNow().date());
        emit dateEdited();
    });
    connect(today_, &QAction::triggered, this, [this] {
        setDate(LocalNow().date());
        emit dateEdited();
    });
    // textEdited fires only on user typing, not on setText, so setDate emits nothing.
    connect(edit_, &QLineEdit::textEdited, this, &TDateField::dateEdited);
    edit_->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(button_);
}

// Only digits count, so the separators the mask keeps do not make the field non-empty.
bool TDateField::isEmpty() const {
    for (QChar c : edit_->text())
        if (c.isDigit()) return false;
    return true;
}

QDate TDateField::date() const {
    const QDate d = QDate::fromString(edit_->text(), kFormat);
    // An incomplete text such as "12.03.20" does not parse, so it reads as no date.
    if (!d.isValid() || d < minimumDate() || d > maximumDate()) return QDate();
    return d;
}

void TDateField::setDate(const QDate& date) {
    if (!date.isValid()) {
        edit_->setText(QString());
        return;
    }
    // A date past the range is clamped: 5 March 2100 becomes 1 January 2099.
    edit_->setText(qBound(minimumDate(), date, maximumDate()).toString(kFormat));
}

bool TDateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F4, or Down with Alt, opens the menu and the key is consumed.
        if (key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            button_->showMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TDateField::setActionTexts(const QString& clear, const QString& now, const QString& today) {
    clear_->setText(clear);
    now_->setText(now);
    today_->setText(today);
}
