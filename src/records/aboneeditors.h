#pragma once

#include <QLineEdit>

// The editors of the subscriber registry, shared by its entry fields and its
// grid. They take whatever is typed; the registry checks the value when it is
// stored (abonevalues.h) and refuses it there with a message.

// Telephone: "(0232) 555 12 34". Every digit is optional, so that a field can
// be left empty or partly typed.
inline constexpr char kPhoneMask[] = "(0000) 000 00 00;_";

// A telephone field. A pasted text goes in only whole: its digits at the
// cursor, as if typed, or nothing at all when the mask would drop some of it
// (a "+90", an extension, too many digits). Nothing can be dropped on it.
class TPhoneEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TPhoneEdit(QWidget* parent = nullptr);
    // Pastes `text`: true when its digits went in. Digits may be separated by
    // blanks, brackets, "-", "." or "/", which are left out.
    bool pasteText(const QString& text);
    // Digit places from a position of the field to its end.
    static int placesFrom(int position);

  signals:
    // A paste refused, nothing changed; `places`: the digits there was room
    // for from the cursor.
    void pasteRefused(const QString& text, int places);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// What a telephone field stores: empty when no digit was typed, else what it
// shows up to the last digit (and the bracket after a complete area code), an
// unfilled place in between as a blank: "(0232) 555 12 34", "(0232) 55",
// "(0232)".
QString PhoneFieldText(const QLineEdit* edit);

// A text field that never cuts what is typed or pasted into it (a line edit
// keeps at most 32767 characters unless told otherwise).
void MakeTextField(QLineEdit* edit);
// A number field: right aligned, any text; read when it is stored.
void MakeNumberField(QLineEdit* edit);

// 1 to 8 decimal digits, nothing else.
bool IsMeterNumber(const QString& text);
// A meter number of up to eight digits as it is stored: eight digits, zero
// padded on the left, the form in which the card carries it and every look-up
// (the loading form's serial search, the card's read) asks for it.
QString MeterNumberText(const QString& digits);

// Numbers as the registry shows them: "." before the decimals, no exponent,
// no trailing zeros ("0", "1", "12.5").
QString FormatAboneNumber(double value);
