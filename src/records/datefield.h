#pragma once

#include <QDate>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QLineEdit;
class QToolButton;

// A date that may be left empty: typed as dd.MM.yyyy, or picked from the
// button's calendar (also Alt+Down or F4), which also clears it or sets it
// to now or today. Dates
// from 1 January 2009 to 1 January 2099.
class TDateField : public QWidget {
    Q_OBJECT
  public:
    explicit TDateField(QWidget* parent = nullptr);

    static QDate minimumDate() { return QDate(2009, 1, 1); }
    static QDate maximumDate() { return QDate(2099, 1, 1); }

    // Nothing typed at all.
    bool isEmpty() const;
    // The date typed; invalid when empty, incomplete, no date or out of range.
    QDate date() const;
    // An invalid date empties the field; one out of range is brought into it.
    void setDate(const QDate& date);
    void clear() { setDate(QDate()); }

    QLineEdit* edit() const { return edit_; }
    QToolButton* button() const { return button_; }
    QAction* clearAction() const { return clear_; }
    QAction* nowAction() const { return now_; }
    QAction* todayAction() const { return today_; }
    // The menu's words in the window's language.
    void setActionTexts(const QString& clear, const QString& now, const QString& today);

  signals:
    void dateEdited();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* edit_;
    QToolButton* button_;
    QCalendarWidget* calendar_;
    QAction* clear_;
    QAction* now_;
    QAction* today_;
};
