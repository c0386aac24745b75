#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

class QGridLayout;
class QLabel;
class TPropertyGrid;

// One row of a property grid: a caption and an editor, or a category heading.
// Its objectName is the row's name, so that text tables find it; the caption
// is the "caption" property they write.
class TPropertyRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
  public:
    enum class Editor { Category, Integer, Decimal, Text, Check, ReadOnlyText };

    Editor editorKind() const { return kind_; }
    // For a category: the heading text.
    QString caption() const;
    void setCaption(const QString& caption);

    // What the editor holds as text ("" when empty): exactly as typed while
    // being edited, in the display format once committed or set. A check row
    // gives "true" or "false", a category "".
    QString text() const;
    // Integer: qint64, Decimal: double, Check: bool, Text and ReadOnlyText:
    // QString. Null for an empty (or, for a decimal, unreadable) number.
    QVariant value() const;
    // A null or empty value empties the editor (unticks a check row). Numbers
    // are clamped to the editor's range and shown in its display format.
    void setValue(const QVariant& value);

    // Hides or shows caption and editor together; the value is kept.
    void setRowVisible(bool visible);
    bool isRowVisible() const { return visible_; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    // The editing widget; nullptr for a category.
    QWidget* editor() const { return editor_; }

  signals:
    // Every change of the content: each keystroke, spin step or tick, a
    // setValue() that changes it, and once more when an edit is committed
    // (Return or focus leaving the editor).
    void valueChanged();

  private:
    friend class TPropertyGrid;
    TPropertyRow(TPropertyGrid* grid, const QString& name, Editor kind);
    void setContent(const QVariant& value);
    void noteEdit();    // the content changed
    void commitEdit();  // editing finished: valueChanged once more if edited since

    Editor kind_;
    QLabel* label_ = nullptr;  // caption, or the heading of a category
    QWidget* cell_ = nullptr;  // what sits in the editor column
    QWidget* editor_ = nullptr;
    bool visible_ = true;
    bool readOnly_ = false;
    bool edited_ = false;
};

// A vertical record editor: one row under another, a caption column sized to
// the longest caption and an editor column, grouped under category headings,
// drawn as one table with thin grid lines. Tab and Shift+Tab follow the rows.
class TPropertyGrid : public QWidget {
    Q_OBJECT
  public:
    explicit TPropertyGrid(QWidget* parent = nullptr);

    TPropertyRow* addCategory(const QString& name, const QString& caption);
    // Whole numbers min..max; Up/Down step 1, PageUp/PageDown 10. Shown
    // zero-padded to the width of displayFormat ("000000") when not edited.
    TPropertyRow* addInteger(const QString& name, const QString& caption, qint64 min, qint64 max,
                             const QString& displayFormat);
    // A price 0..max: digits and one separator ("." or ","), at most as many
    // decimals as displayFormat ("000.00") has. Up/Down step `step`,
    // PageUp/PageDown `largeStep`.
    TPropertyRow* addDecimal(const QString& name, const QString& caption, double max,
                             const QString& displayFormat, double step = 0.1,
                             double largeStep = 1.0);
    TPropertyRow* addText(const QString& name, const QString& caption);
    TPropertyRow* addCheck(const QString& name, const QString& caption);
    // Selectable text that cannot be changed; a multi-line text makes the row
    // taller.
    TPropertyRow* addReadOnly(const QString& name, const QString& caption);

    TPropertyRow* row(const QString& name) const;  // nullptr when unknown
    QList<TPropertyRow*> rows() const { return rows_; }
    // Every row.
    void setReadOnly(bool readOnly);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    TPropertyRow* addRow(const QString& name, const QString& caption, TPropertyRow::Editor kind,
                         QWidget* editor);
    void applyColours();

    QWidget* table_;
    QGridLayout* layout_;
    QList<TPropertyRow*> rows_;
};
