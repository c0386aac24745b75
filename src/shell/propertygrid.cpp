/*
 * Lays out rows of a caption and an editor in a two-column grid inside a scroll area, with
 * category rows in bold spanning both columns. Each add function builds its editor and passes it
 * to addRow, which places it, chains it into the tab order after the previous editor and connects
 * its signals to the new TPropertyRow. A row emits valueChanged as text is typed and once more
 * when editing finishes, but only if there was an edit since the last commit or setValue. Numbers
 * are held by TNumberEdit as integer counts of their smallest unit, checked as they are typed and
 * shown zero-padded to the display format's widths.
 */
#include "propertygrid.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>
#include <optional>

namespace {
// A number as a whole count of its smallest unit (0.01 for "000.00"), so that
// steps of 0.1 land exactly on the shown values.
class TNumberEdit final : public QAbstractSpinBox {
  public:
    // max_ is at least min_, so an inverted range collapses: min 5, max 2 allows only 5.
    TNumberEdit(qint64 min, qint64 max, int width, int decimals, qint64 step, qint64 largeStep,
                QWidget* parent)
        : QAbstractSpinBox(parent),
          min_(min),
          max_(qMax(min, max)),
          width_(width),
          decimals_(decimals),
          step_(step),
          largeStep_(largeStep) {
        setFrame(false);
        setFocusPolicy(Qt::StrongFocus);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    QLineEdit* edit() const { return lineEdit(); }
    int decimals() const { return decimals_; }
    // 10 to the power of decimals: 2 decimals give 100, so 12.34 is held as 1234.
    qint64 scale() const { return qint64(std::pow(10, decimals_)); }

    // The typed text as a count of units; nothing when empty or unreadable.
    std::optional<qint64> units() const { return parse(edit()->text()); }

    // Values outside the range are clamped; nothing empties the editor.
    void setUnits(std::optional<qint64> units) {
        edit()->setText(units ? format(clamp(*units)) : QString());
    }

    // Editing finished: a readable number is clamped and shown in the
    // display format, anything else empties the editor. No textChanged.
    void commit() {
        const auto u = units();
        const QString shown = u ? format(clamp(*u)) : QString();
        if (shown != edit()->text()) {
            // Blocking the line edit's signals keeps the reformatting from reaching noteEdit; the
            // caller's commitEdit then reports the edit once.
            const QSignalBlocker block(edit());
            edit()->setText(shown);
        }
    }

    qint64 clamp(qint64 u) const { return qBound(min_, u, max_); }

    // Steps are multiplied by step_ units: with 2 decimals and a step of 0.1, step_ is 10, so 1.25
    // (125) steps up to 1.35 (135).
    void stepBy(int steps) override { stepUnits(qint64(steps) * step_); }

  protected:
    // Digits (a leading "-" only when the range has negatives) and, for a
    // decimal, one separator with at most its decimals; nothing above max.
    QValidator::State validate(QString& input, int&) const override {
        static const QRegularExpression whole(QStringLiteral("^(-?)(\\d*)$"));
        // The first group is empty, so a "-" never matches and decimal editors reject any sign.
        static const QRegularExpression fraction(QStringLiteral("^()(\\d*)(?:[.,](\\d*))?$"));
        const auto m = (decimals_ == 0 ? whole : fraction).match(input);
        // A sign is refused when the range has no negatives, and whole digits plus decimals may
        // not exceed 17, keeping the unit count far inside qint64; with 2 decimals that allows 15
        // whole digits.
        if (!m.hasMatch() || (m.capturedLength(1) > 0 && min_ >= 0) ||
            m.capturedLength(3) > decimals_ || m.capturedLength(2) + decimals_ > 17)
            return QValidator::Invalid;
        // An empty editor is allowed and reads as no value.
        if (input.isEmpty()) return QValidator::Acceptable;
        const auto u = parse(input);
        if (!u) return QValidator::Intermediate;  // "-" or a separator alone
        // Above max the keystroke is refused; below min it stays intermediate, as more digits may
        // follow, e.g. "1" on the way to "15" with min 10.
        if (*u > max_) return QValidator::Invalid;
        return *u < min_ ? QValidator::Intermediate : QValidator::Acceptable;
    }

    // Left empty: commit does the cleanup when editing finishes.
    void fixup(QString&) const override {}

    StepEnabled stepEnabled() const override {
        if (isReadOnly() || !isEnabled()) return StepNone;
        const auto u = units();
        // An empty or unreadable editor can step either way, starting from clamp(0) in stepUnits.
        if (!u) return StepUpEnabled | StepDownEnabled;
        StepEnabled e = StepNone;
        if (*u < max_) e |= StepUpEnabled;
        if (*u > min_) e |= StepDownEnabled;
        return e;
    }

    // The wheel scrolls the grid unless the editor has the focus.
    void wheelEvent(QWheelEvent* event) override {
        if (hasFocus())
            QAbstractSpinBox::wheelEvent(event);
        else
            event->ignore();
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Only Page Up and Page Down without modifiers, the keypad flag aside, take the large
        // step; other keys go to the base spin box.
        if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
            !(event->modifiers() & ~Qt::KeypadModifier)) {
            event->accept();
            const bool up = key == Qt::Key_PageUp;
            // A page key at the range's end is still accepted but does nothing.
            if (stepEnabled() & (up ? StepUpEnabled : StepDownEnabled))
                stepUnits(up ? largeStep_ : -largeStep_);
            return;
        }
        QAbstractSpinBox::keyPressEvent(event);
    }

  private:
    void stepUnits(qint64 delta) {
        // A read-only editor never steps, although stepEnabled also reports no steps then.
        if (isReadOnly()) return;
        // An empty (or unreadable) editor steps from zero, within the range.
        const qint64 from = units().value_or(clamp(0));
        // Example: range 5 to 20, empty editor, one step up of 1: from is clamp(0) = 5, giving 6.
        setUnits(clamp(from + delta));
        // Selecting the new text lets the next keystroke replace it.
        selectAll();
    }

    // Reads "[-]whole[.|,]frac": "-" alone gives nothing, "3," with 2 decimals gives 300, ",5"
    // gives 50, and "-0" gives 0.
    std::optional<qint64> parse(const QString& text) const {
        static const QRegularExpression number(QStringLiteral("^(-?)(\\d*)(?:[.,](\\d*))?$"));
        const auto m = number.match(text);
        if (!m.hasMatch()) return std::nullopt;
        const QString whole = m.captured(2);
        QString frac = m.captured(3);
        if (whole.isEmpty() && frac.isEmpty()) return std::nullopt;
        // The same digit limits validate applies, so text set by code that breaks them also reads
        // as nothing.
        if (frac.size() > decimals_ || whole.size() + decimals_ > 17) return std::nullopt;
        // Pads the fraction to the full decimals: "5" becomes "50", i.e. fifty hundredths.
        frac = frac.leftJustified(decimals_, QLatin1Char('0'));
        const qint64 u = (whole.isEmpty() ? 0 : whole.toLongLong()) * scale() +
                         (frac.isEmpty() ? 0 : frac.toLongLong());
        return m.captured(1).isEmpty() ? u : -u;
    }

    QString format(qint64 u) const {
        const qint64 a = u < 0 ? -u : u;
        // Example: width 3, 2 decimals, u = -705: the whole part 7 becomes "007", the fraction 5
        // becomes "05", giving "-007.05".
        QString s = QString::number(a / scale()).rightJustified(width_, QLatin1Char('0'));
        if (decimals_ > 0)
            s += QLatin1Char('.') +
                 QString::number(a % scale()).rightJustified(decimals_, QLatin1Char('0'));
        return u < 0 ? QLatin1Char('-') + s : s;
    }

    qint64 min_, max_;
    int width_, decimals_;
    qint64 step_, largeStep_;
};

// A check box that, read-only, still takes focus but ignores clicks and keys.
class TGridCheckBox final : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;
    // Set by TPropertyRow::setReadOnly; the box stays enabled and focusable.
    bool readOnly = false;

  protected:
    bool hitButton(const QPoint& pos) const override {
        // A false hit test stops the mouse from toggling the box.
        return !readOnly && QCheckBox::hitButton(pos);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Skipping QCheckBox's handlers leaves out its Space key toggling while read-only.
        readOnly ? QWidget::keyPressEvent(e) : QCheckBox::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        readOnly ? QWidget::keyReleaseEvent(e) : QCheckBox::keyReleaseEvent(e);
    }
};

// "000.00" -> 3 digits before the point, 2 after; "000000" -> 6, 0.
std::pair<int, int> formatWidths(const QString& displayFormat) {
    const qsizetype dot = displayFormat.indexOf(QLatin1Char('.'));
    // A format without a point has no decimals; an empty format gives {0, 0}.
    if (dot < 0) return {int(displayFormat.size()), 0};
    return {int(dot), int(displayFormat.size() - dot - 1)};
}

// Far beyond any editor's range, well inside qint64.
qint64 toUnits(double v, qint64 scale) {
    // Rounds to the nearest unit, e.g. 0.1 at scale 100 gives 10; the ±1e17 bound keeps huge or
    // out-of-range doubles from overflowing the cast.
    return qint64(qBound(-1e17, std::round(v * double(scale)), 1e17));
}

TNumberEdit* numberEdit(QWidget* w) {
    // Only valid for the editors of Integer and Decimal rows, which addRow's callers create as
    // TNumberEdit.
    return static_cast<TNumberEdit*>(w);
}

bool isEmptyValue(const QVariant& v) {
    // A string of blanks also counts as empty.
    return v.isNull() || !v.isValid() ||
           (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Left and right padding of captions, read-only texts and check box cells.
constexpr int kCellMargin = 4;
}  // namespace

// --- TPropertyRow

TPropertyRow::TPropertyRow(TPropertyGrid* grid, const QString& name, Editor kind)
    : QObject(grid), kind_(kind) {
    // The name is how TPropertyGrid::row finds the row.
    setObjectName(name);
}

QString TPropertyRow::caption() const {
    // label_ is set by addRow, which creates every row.
    return label_->text();
}

void TPropertyRow::setCaption(const QString& caption) {
    label_->setText(caption);
}

QString TPropertyRow::text() const {
    switch (kind_) {
        case Editor::Category:
            return QString();
        case Editor::Integer:
        case Editor::Decimal:
            // The shown text, e.g. "007.05", not the parsed value.
            return numberEdit(editor_)->edit()->text();
        case Editor::Text:
            return static_cast<QLineEdit*>(editor_)->text();
        case Editor::Check:
            // A check box gives "true" or "false".
            return static_cast<QCheckBox*>(editor_)->isChecked() ? QStringLiteral("true")
                                                                 : QStringLiteral("false");
        case Editor::ReadOnlyText:
            return static_cast<QLabel*>(editor_)->text();
    }
    return QString();
}

QVariant TPropertyRow::value() const {
    switch (kind_) {
        case Editor::Category:
            return QVariant();
        case Editor::Integer: {
            const auto u = numberEdit(editor_)->units();
            // With no decimals the unit count is the number itself; an empty editor gives an
            // invalid QVariant.
            return u ? QVariant(*u) : QVariant();
        }
        case Editor::Decimal: {
            // Reads the shown text with a comma taken as the point, in the C locale: "012,50"
            // gives 12.5; empty text gives an invalid QVariant.
            QString t = text();
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double d = QLocale::c().toDouble(t, &ok);
            return ok ? QVariant(d) : QVariant();
        }
        case Editor::Check:
            return static_cast<QCheckBox*>(editor_)->isChecked();
        case Editor::Text:
        case Editor::ReadOnlyText:
            return text();
    }
    return QVariant();
}

void TPropertyRow::setValue(const QVariant& value) {
    // setText on a line edit emits textChanged when the text changes, which reaches noteEdit and
    // valueChanged.
    setContent(value);
    // Clearing the flag keeps the next editingFinished from reporting the code's value as an edit.
    edited_ = false;  // a value set by code is no edit to commit
}

void TPropertyRow::setContent(const QVariant& value) {
    switch (kind_) {
        case Editor::Category:
            return;
        case Editor::Integer: {
            auto* e = numberEdit(editor_);
            bool ok = false;
            // An empty value leaves ok false, so the editor is emptied rather than showing 0; a
            // non-number text empties it too.
            const qint64 n = isEmptyValue(value) ? 0 : value.toLongLong(&ok);
            e->setUnits(ok ? std::optional<qint64>(n) : std::nullopt);
            return;
        }
        case Editor::Decimal: {
            auto* e = numberEdit(editor_);
            bool ok = false;
            double d = 0;
            if (!isEmptyValue(value)) {
                if (value.metaType().id() == QMetaType::QString) {
                    QString t = value.toString().trimmed();
                    t.replace(QLatin1Char(','), QLatin1Char('.'));
                    // Strings are read in the C locale with a comma taken as the point, so "12,5"
                    // at 2 decimals becomes 1250 units.
                    d = QLocale::c().toDouble(t, &ok);
                } else {
                    d = value.toDouble(&ok);
                }
            }
            // NaN and infinities empty the editor instead of being clamped.
            ok = ok && std::isfinite(d);
            e->setUnits(ok ? std::optional<qint64>(toUnits(d, e->scale())) : std::nullopt);
            return;
        }
        case Editor::Text:
            static_cast<QLineEdit*>(editor_)->setText(value.toString());
            return;
        case Editor::Check:
            // An empty value, including a blank string, unchecks the box.
            static_cast<QCheckBox*>(editor_)->setChecked(!isEmptyValue(value) && value.toBool());
            return;
        case Editor::ReadOnlyText:
            // A label has no change signal connected, so the row reports a changed text itself,
            // and only when it differs.
            if (auto* l = static_cast<QLabel*>(editor_); l->text() != value.toString()) {
                l->setText(value.toString());
                emit valueChanged();
            }
            return;
    }
}

// Connected to textChanged: every typed change is reported at once and marked for commitEdit.
void TPropertyRow::noteEdit() {
    edited_ = true;
    emit valueChanged();
}

void TPropertyRow::commitEdit() {
    // Connected to editingFinished: reports once per run of edits, then clears the flag, so
    // leaving an untouched editor emits nothing.
    if (!edited_) return;
    edited_ = false;
    emit valueChanged();
}

void TPropertyRow::setRowVisible(bool visible) {
    visible_ = visible;
    label_->setVisible(visible);
    // Category rows have no cell, only the label.
    if (cell_) cell_->setVisible(visible);
}

// Kept in readOnly_; categories and read-only texts have no editing to turn off.
void TPropertyRow::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    switch (kind_) {
        case Editor::Integer:
        case Editor::Decimal:
            numberEdit(editor_)->setReadOnly(readOnly);
            return;
        case Editor::Text:
            static_cast<QLineEdit*>(editor_)->setReadOnly(readOnly);
            return;
        case Editor::Check:
            static_cast<TGridCheckBox*>(editor_)->readOnly = readOnly;
            return;
        case Editor::Category:
        case Editor::ReadOnlyText:
            return;
    }
}

// --- TPropertyGrid

TPropertyGrid::TPropertyGrid(QWidget* parent) : QWidget(parent) {
    // The scroll area itself takes no focus, leaving Tab to the editors.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* page = new QWidget(scroll);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);

    // The table's own background shows through the 1-pixel gaps as grid lines.
    table_ = new QWidget(page);
    table_->setAutoFillBackground(true);
    // Mid gives the colour of the grid lines between the cells.
    table_->setBackgroundRole(QPalette::Mid);
    layout_ = new QGridLayout(table_);
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(1);
    layout_->setColumnStretch(0, 0);
    // Captions keep their size; the editor column takes the spare width.
    layout_->setColumnStretch(1, 1);
    pageLayout->addWidget(table_);
    // The stretch keeps the rows at the top when the page is taller than the table.
    pageLayout->addStretch(1);
    scroll->setWidget(page);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

// Places a caption and its editor on the next layout row, links the editor into the tab chain
// after the last row that has one, and connects the editor's signals to the row by kind; the grid
// keeps rows in the order added.
TPropertyRow* TPropertyGrid::addRow(const QString& name, const QString& caption,
                                    TPropertyRow::Editor kind, QWidget* editor) {
    auto* r = new TPropertyRow(this, name, kind);
    const int line = layout_->rowCount();
    r->label_ = new QLabel(caption, table_);
    r->label_->setTextFormat(Qt::PlainText);
    r->label_->setAutoFillBackground(true);
    r->label_->setContentsMargins(kCellMargin, 2, kCellMargin, 2);

    // A category has no editor and takes no tab stop; it spans both columns and gets its shade
    // from applyColours.
    if (kind == TPropertyRow::Editor::Category) {
        QFont bold = r->label_->font();
        bold.setBold(true);
        r->label_->setFont(bold);
        layout_->addWidget(r->label_, line, 0, 1, 2);
        rows_.append(r);
        applyColours();
        return r;
    }

    r->label_->setBackgroundRole(QPalette::AlternateBase);
    r->label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets eventFilter move the focus to the editor when the caption is clicked.
    r->label_->installEventFilter(this);
    r->editor_ = editor;
    r->cell_ = editor;
    if (kind == TPropertyRow::Editor::Check) {
        // The box sits in a cell of its own so that the cell keeps the table's look.
        r->cell_ = new QWidget(table_);
        auto* l = new QHBoxLayout(r->cell_);
        l->setContentsMargins(kCellMargin, 0, kCellMargin, 0);
        editor->setParent(r->cell_);
        l->addWidget(editor);
        l->addStretch(1);
    } else {
        editor->setParent(table_);
    }
    r->cell_->setAutoFillBackground(true);
    r->cell_->setBackgroundRole(QPalette::Base);
    layout_->addWidget(r->label_, line, 0);
    layout_->addWidget(r->cell_, line, 1);

    // Editors follow one another in row order; the first one takes the place
    // of the grid in the window's tab chain, wherever the window made it.
    QWidget* previous = table_;
    // Scans back for the latest row with an editor, skipping categories.
    for (auto it = rows_.crbegin(); it != rows_.crend(); ++it) {
        if ((*it)->editor_) {
            previous = (*it)->editor_;
            break;
        }
    }
    if (previous == table_) {
        table_->setFocusPolicy(Qt::TabFocus);  // setTabOrder skips NoFocus widgets
        QWidget::setTabOrder(table_, editor);
        table_->setFocusPolicy(Qt::NoFocus);
    } else {
        QWidget::setTabOrder(previous, editor);
    }
    rows_.append(r);

    switch (kind) {
        case TPropertyRow::Editor::Integer:
        case TPropertyRow::Editor::Decimal: {
            TNumberEdit* e = numberEdit(editor);
            // Typing reports at once; editingFinished reformats the number first and then reports
            // the finished edit.
            connect(e->edit(), &QLineEdit::textChanged, r, &TPropertyRow::noteEdit);
            connect(e, &QAbstractSpinBox::editingFinished, r, [r, e] {
                e->commit();
                r->commitEdit();
            });
            break;
        }
        case TPropertyRow::Editor::Text: {
            auto* e = static_cast<QLineEdit*>(editor);
            connect(e, &QLineEdit::textChanged, r, &TPropertyRow::noteEdit);
            connect(e, &QLineEdit::editingFinished, r, &TPropertyRow::commitEdit);
            break;
        }
        case TPropertyRow::Editor::Check:
            // A check box has no edit in progress: each toggle reports at once, without the
            // edited_ flag.
            connect(static_cast<QCheckBox*>(editor), &QCheckBox::toggled, r,
                    &TPropertyRow::valueChanged);
            break;
        case TPropertyRow::Editor::Category:
        case TPropertyRow::Editor::ReadOnlyText:
            break;
    }
    return r;
}

TPropertyRow* TPropertyGrid::addCategory(const QString& name, const QString& caption) {
    return addRow(name, caption, TPropertyRow::Editor::Category, nullptr);
}

TPropertyRow* TPropertyGrid::addInteger(const QString& name, const QString& caption, qint64 min,
                                        qint64 max, const QString& displayFormat) {
    const int width = formatWidths(displayFormat).first;
    // No decimals, a step of 1 and a Page step of 10.
    auto* e = new TNumberEdit(min, max, width, 0, 1, 10, table_);
    return addRow(name, caption, TPropertyRow::Editor::Integer, e);
}

TPropertyRow* TPropertyGrid::addDecimal(const QString& name, const QString& caption, double max,
                                        const QString& displayFormat, double step,
                                        double largeStep) {
    // Example: "000.00" gives width 3, 2 decimals and scale 100.
    const auto [width, decimals] = formatWidths(displayFormat);
    const qint64 scale = qint64(std::pow(10, decimals));
    // Decimal rows start at 0; step and large step are turned into units and kept at least 1, so a
    // step of 0.1 at scale 100 is 10 units and a step of 0.001 rounds to 0, then becomes 1.
    auto* e = new TNumberEdit(0, toUnits(max, scale), width, decimals,
                              qMax<qint64>(1, toUnits(step, scale)),
                              qMax<qint64>(1, toUnits(largeStep, scale)), table_);
    return addRow(name, caption, TPropertyRow::Editor::Decimal, e);
}

TPropertyRow* TPropertyGrid::addText(const QString& name, const QString& caption) {
    auto* e = new QLineEdit(table_);
    e->setFrame(false);
    return addRow(name, caption, TPropertyRow::Editor::Text, e);
}

TPropertyRow* TPropertyGrid::addCheck(const QString& name, const QString& caption) {
    return addRow(name, caption, TPropertyRow::Editor::Check, new TGridCheckBox(table_));
}

TPropertyRow* TPropertyGrid::addReadOnly(const QString& name, const QString& caption) {
    auto* e = new QLabel(table_);
    e->setTextFormat(Qt::PlainText);
    e->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Focus lets the text be reached with Tab and copied from the keyboard.
    e->setFocusPolicy(Qt::StrongFocus);  // a stop for Tab, to select and copy
    e->setContentsMargins(kCellMargin, 2, kCellMargin, 2);
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return addRow(name, caption, TPropertyRow::Editor::ReadOnlyText, e);
}

TPropertyRow* TPropertyGrid::row(const QString& name) const {
    // The first row with that name wins; none gives nullptr.
    for (TPropertyRow* r : rows_)
        if (r->objectName() == name) return r;
    return nullptr;
}

void TPropertyGrid::setReadOnly(bool readOnly) {
    for (TPropertyRow* r : rows_) r->setReadOnly(readOnly);
}

bool TPropertyGrid::eventFilter(QObject* watched, QEvent* event) {
    // A click on a caption puts the cursor in the row's editor.
    if (event->type() == QEvent::MouseButtonPress) {
        for (TPropertyRow* r : rows_) {
            // Rows without an editor and disabled editors are skipped.
            if (r->label_ == watched && r->editor_ && r->editor_->isEnabled()) {
                r->editor_->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
    }
    // The base result is returned, so the label still gets the press.
    return QWidget::eventFilter(watched, event);
}

void TPropertyGrid::changeEvent(QEvent* event) {
    // The shade depends on the palette, so it is worked out again when the palette or style
    // changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
    QWidget::changeEvent(event);
}

void TPropertyGrid::applyColours() {
    // Headings: the window colour, a shade darker.
    const QColor shade = palette().color(QPalette::Window).darker(108);
    for (TPropertyRow* r : rows_) {
        // Only category labels are shaded; other captions keep the AlternateBase background set in
        // addRow.
        if (r->kind_ != TPropertyRow::Editor::Category) continue;
        QPalette p = r->label_->palette();
        p.setColor(QPalette::Window, shade);
        r->label_->setPalette(p);
    }
}
