/*
 * Makes a line edit mask its text with asterisks shown at once, instead of briefly revealing each
 * typed character, through a proxy style that the edit owns.
 */
#include "passwordfield.h"

#include <QProxyStyle>

namespace {
class AsteriskStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
}  // namespace

void MakePasswordField(QLineEdit* edit) {
    auto* style = new AsteriskStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
