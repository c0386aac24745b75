#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include "texttable.h"

// The choice of the card loader's port among the ports of the system.
class TComPortForm : public QDialog {
    Q_OBJECT
  public:
    explicit TComPortForm(QWidget* parent = nullptr);

    QComboBox* ComCombo;
    QPushButton* btOK;
    TTextTable siLangLinked1;

    // Offers the ports with `number`'s preselected and shows the dialog
    // modally. True when a port was chosen with btOK: `number` is then its
    // number (kept when the name holds none). False, and `number` unchanged,
    // when the dialog was closed any other way or the list could not be read
    // (which is shown).
    bool ComPortSec(quint8& number);

  private:
    void FormCreate();
    void ComComboPropertiesChange();
    // Rebuilds the list; throws PortListError.
    void fillPorts();
};
