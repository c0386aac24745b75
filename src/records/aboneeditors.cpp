#include "aboneeditors.h"

#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <cmath>

void MakePhoneField(QLineEdit* edit) {
    edit->setInputMask(QLatin1String(kPhoneMask));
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

void MakeMeterField(QLineEdit* edit) {
    // Blanks around the digits (a pasted number) are taken off when it is used.
    static const QRegularExpression digits(QStringLiteral("\\s*[0-9]{0,8}\\s*"));
    edit->setValidator(new QRegularExpressionValidator(digits, edit));
}

bool IsMeterNumber(const QString& text) {
    static const QRegularExpression meter(QStringLiteral("^[0-9]{1,8}$"));
    return meter.match(text).hasMatch();
}

QString MeterNumberText(const QString& digits) {
    return digits.rightJustified(8, QLatin1Char('0'));
}

QString FormatAboneNumber(double value) {
    if (value == 0) return QStringLiteral("0");  // also -0
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

TNumberValidator::TNumberValidator(std::optional<double> minimum, QObject* parent)
    : QValidator(parent), minimum_(minimum) {}

QValidator::State TNumberValidator::validate(QString& input, int&) const {
    static const QRegularExpression shape(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
    if (!shape.match(input).hasMatch()) return Invalid;
    if (input.startsWith(QLatin1Char('-')) && minimum_ && *minimum_ >= 0) return Invalid;
    QString digits;
    for (QChar c : input)
        if (c.isDigit()) digits += c;
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0')) ++lead;
    if (digits.size() - lead > kMaxDigits) return Invalid;
    if (digits.isEmpty()) return Intermediate;  // "", "-", "."
    bool ok = false;
    const double v = QLocale::c().toDouble(input, &ok);
    if (!ok) return Intermediate;
    if (minimum_ && v < *minimum_) return Intermediate;
    return Acceptable;
}

TNumberEdit::TNumberEdit(std::optional<double> minimum, double initial, QWidget* parent)
    : QLineEdit(parent), minimum_(minimum), value_(initial) {
    setValidator(new TNumberValidator(minimum, this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(FormatAboneNumber(value_));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!hasAcceptableInput()) return;
        value_ = QLocale::c().toDouble(text);
    });
}

void TNumberEdit::setValue(double v) {
    if (minimum_ && v < *minimum_) v = *minimum_;
    value_ = v;
    setText(FormatAboneNumber(v));
}

void TNumberEdit::commit() {
    const QString shown = FormatAboneNumber(value_);
    if (text() != shown) setText(shown);
}

void TNumberEdit::focusOutEvent(QFocusEvent* e) {
    commit();
    QLineEdit::focusOutEvent(e);
}
