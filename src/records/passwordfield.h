#pragma once

#include <QLineEdit>

// A one-line field that shows every character as "*".
void MakePasswordField(QLineEdit* edit);
