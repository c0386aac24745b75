#pragma once

#include <QFrame>
#include <QHeaderView>
#include <QList>
#include <QMap>
#include <QPoint>
#include <functional>

class QAbstractItemView;
class QHBoxLayout;
class QLabel;

// The drag of a column header onto the group line carries the column.
inline constexpr char kColumnMimeType[] = "application/x-orvexa-column";

// A header whose captions can be dragged (up or down, out of the header) onto
// a group line. A click still sorts and the edges still resize.
class TGroupingHeader : public QHeaderView {
    Q_OBJECT
  public:
    explicit TGroupingHeader(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QPoint pressPos_;
    int pressSection_ = -1;
};

// The line above the grid that holds the grouping: a text that says what to
// drag there while nothing is grouped, else a button per grouped column
// (outermost first) that removes it. Columns are dropped on it from the
// header.
class TGroupPanel : public QFrame {
    Q_OBJECT
  public:
    using Caption = std::function<QString(int column)>;
    explicit TGroupPanel(Caption caption, QWidget* parent = nullptr);

    QList<int> columns() const { return columns_; }
    // Shows `columns` without saying so.
    void setColumns(const QList<int>& columns);
    void setHintText(const QString& text);
    // Captions changed (another language).
    void refresh() { setColumns(columns_); }

  signals:
    // The clerk added or removed a column.
    void columnsChanged(const QList<int>& columns);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    Caption caption_;
    QList<int> columns_;
    QHBoxLayout* layout_;
    QLabel* hint_;
};

// The grid's footer: a text under some of its columns (the sums), kept under
// them when columns are resized or the grid scrolls sideways.
class TSumFooter : public QWidget {
    Q_OBJECT
  public:
    explicit TSumFooter(QWidget* parent = nullptr);
    // The grid whose columns the texts stand under, with its column header.
    void setView(QAbstractItemView* view, QHeaderView* header);
    void setText(int column, const QString& text);
    QString text(int column) const { return texts_.value(column); }
    void clearTexts();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QAbstractItemView* view_ = nullptr;
    QHeaderView* header_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    QMap<int, QString> texts_;
};
