#pragma once

#include <QLineEdit>
#include <QValidator>
#include <optional>

// The editors of the subscriber registry, shared by its entry fields and its
// grid.

// Telephone: "(0232) 555 12 34". Every digit is optional, so that a field can
// be left empty or partly typed.
inline constexpr char kPhoneMask[] = "(0000) 000 00 00;_";
void MakePhoneField(QLineEdit* edit);
// What a telephone field stores: empty when no digit was typed, else what it
// shows up to the last digit (and the bracket after a complete area code), an
// unfilled place in between as a blank: "(0232) 555 12 34", "(0232) 55",
// "(0232)".
QString PhoneFieldText(const QLineEdit* edit);

// Meter serial number: up to eight decimal digits, blanks around them allowed.
void MakeMeterField(QLineEdit* edit);
// 1 to 8 decimal digits, nothing else.
bool IsMeterNumber(const QString& text);
// A meter number of up to eight digits as it is stored: eight digits, zero
// padded on the left, the form in which the card carries it and every look-up
// (the loading form's serial search, the card's read) asks for it.
QString MeterNumberText(const QString& digits);

// Numbers as the registry shows them: "." before the decimals, no exponent,
// no trailing zeros ("0", "1", "12.5").
QString FormatAboneNumber(double value);

// Digits with one "." (and a leading "-" when no minimum is set), at most ten
// significant digits. Below the minimum is only an intermediate state.
class TNumberValidator : public QValidator {
  public:
    TNumberValidator(std::optional<double> minimum, QObject* parent);
    State validate(QString& input, int& pos) const override;
    static constexpr int kMaxDigits = 10;

  private:
    std::optional<double> minimum_;
};

// A number field. It keeps the last acceptable value typed: when editing ends
// it shows that value in its own form ("012.5" becomes "12.5"; empty, "-" or
// below the minimum go back to the value before).
class TNumberEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TNumberEdit(std::optional<double> minimum, double initial, QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double v);
    // Ends editing now: shows the kept value.
    void commit();

  protected:
    void focusOutEvent(QFocusEvent* e) override;

  private:
    std::optional<double> minimum_;
    double value_;
};
