#pragma once

#include <QAbstractItemView>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <array>

#include "database.h"

class QAbstractButton;

// A row of small buttons that move a dataset's current row (or a view's):
// first, a page back, one back, one on, a page on, last. A button is enabled
// only when its move leads somewhere; all are disabled while the dataset is
// closed or empty.
class TNavigator : public QWidget {
    Q_OBJECT
  public:
    enum Button { First, PriorPage, Prior, Next, NextPage, Last };

    explicit TNavigator(QWidget* parent = nullptr);

    // May be nullptr. The navigator follows the dataset's current row and
    // model resets.
    void setDataSet(TQueryDataSet* ds);
    TQueryDataSet* dataSet() const { return ds_; }
    // Or a view over a model of its own: the buttons move its current row,
    // keeping the column. May be nullptr; set it after the view's model.
    void setView(QAbstractItemView* view);
    QAbstractItemView* view() const { return view_; }

    // Rows moved by a page button (at least 1, default 10); a page move stops
    // at the first or last row.
    int pageSize() const { return pageSize_; }
    void setPageSize(int rows);

    QAbstractButton* button(int which) const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void move(Button which);
    void updateButtons();
    void updateHints();
    void detach();
    void moveView(Button which);

    std::array<QAbstractButton*, 6> buttons_{};
    QPointer<TQueryDataSet> ds_;
    QPointer<QAbstractItemView> view_;
    QList<QMetaObject::Connection> connections_;
    int pageSize_ = 10;
};
