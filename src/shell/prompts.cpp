#include "prompts.h"

#include <QCoreApplication>

namespace {
class MessageBoxPrompts : public Prompts {
public:
    QMessageBox::StandardButton show(QWidget* parent, Kind kind, const QString& text,
                                     QMessageBox::StandardButtons buttons) override {
        const QString title = QCoreApplication::applicationName();
        switch (kind) {
            case Kind::Information: return QMessageBox::information(parent, title, text, buttons);
            case Kind::Warning: return QMessageBox::warning(parent, title, text, buttons);
            case Kind::Error: return QMessageBox::critical(parent, title, text, buttons);
            case Kind::Question: return QMessageBox::question(parent, title, text, buttons);
        }
        return QMessageBox::NoButton;
    }
};

MessageBoxPrompts& messageBoxes() {
    static MessageBoxPrompts p;
    return p;
}
Prompts* installed = nullptr;
}  // namespace

Prompts& prompts() { return installed ? *installed : messageBoxes(); }
void SetPrompts(Prompts* p) { installed = p; }

void ShowMessage(QWidget* parent, Prompts::Kind kind, const QString& text) {
    prompts().show(parent, kind, text, QMessageBox::Ok);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    return prompts().show(parent, Prompts::Kind::Question, text,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
