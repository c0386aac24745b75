/*
 * Implements Prompts with QMessageBox and QInputDialog, giving titles and button texts in the
 * active language through ActiveDialogWord. prompts() returns the object set with SetPrompts, or
 * else a static MessageBoxPrompts. Each shorthand builds a Message with its buttons and passes it
 * to prompts().show, then reads the button returned.
 */
#include "prompts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputDialog>

#include "texttable.h"

namespace {
// Keys into the dialog captions; Plain has none, so its title falls back to the application name.
const char* titleWord(Prompts::Kind kind) {
    switch (kind) {
        case Prompts::Kind::Information:
            return "Information";
        case Prompts::Kind::Warning:
            return "Warning";
        case Prompts::Kind::Error:
            return "Error";
        case Prompts::Kind::Question:
            return "Confirm";
        case Prompts::Kind::Plain:
            return nullptr;
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

QMessageBox::Icon icon(Prompts::Kind kind) {
    switch (kind) {
        case Prompts::Kind::Information:
            return QMessageBox::Information;
        case Prompts::Kind::Warning:
            return QMessageBox::Warning;
        case Prompts::Kind::Error:
            return QMessageBox::Critical;
        case Prompts::Kind::Question:
            return QMessageBox::Question;
        case Prompts::Kind::Plain:
            return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Message boxes whose title and buttons speak the active language.
class MessageBoxPrompts : public Prompts {
  public:
    QMessageBox::StandardButton show(QWidget* parent, const Message& m) override {
        QString title;
        // Title order: the given title, even when empty; then the kind's dialog word; then the
        // application name.
        if (m.title)
            title = *m.title;
        else if (const char* word = titleWord(m.kind))
            title = ActiveDialogWord(QLatin1String(word));
        else
            title = QCoreApplication::applicationName();
        QMessageBox box(icon(m.kind), title, m.text, m.buttons, parent);
        // A shown button that is not listed here, or whose word is empty, keeps Qt's own text.
        static const std::pair<QMessageBox::StandardButton, const char*> kWords[] = {
            {QMessageBox::Yes, "Yes"},      {QMessageBox::No, "No"},
            {QMessageBox::Ok, "OK"},        {QMessageBox::Cancel, "Cancel"},
            {QMessageBox::Abort, "Abort"},  {QMessageBox::Retry, "Retry"},
            {QMessageBox::Ignore, "Ignore"}};
        for (const auto& [button, word] : kWords) {
            // Null for buttons not in m.buttons, so only the shown ones are renamed.
            QAbstractButton* b = box.button(button);
            const QString text = ActiveDialogWord(QLatin1String(word));
            if (b && !text.isEmpty()) b->setText(text);
        }
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
    std::optional<QString> askText(QWidget* parent, const QString& title,
                                   const QString& label) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        // A multi-line editor instead of a single-line field.
        dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
        dialog.setOkButtonText(ActiveDialogWord(QStringLiteral("OK")));
        dialog.setCancelButtonText(ActiveDialogWord(QStringLiteral("Cancel")));
        // Only a cancel gives nothing; accepting an empty text returns an empty string.
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.textValue();
    }
};

MessageBoxPrompts& messageBoxes() {
    static MessageBoxPrompts p;
    return p;
}
// Not owned; the caller keeps it alive while installed.
Prompts* installed = nullptr;
}  // namespace

Prompts& prompts() {
    return installed ? *installed : messageBoxes();
}
void SetPrompts(Prompts* p) {
    installed = p;
}

void ShowMessage(QWidget* parent, Prompts::Kind kind, const QString& text,
                 std::optional<QString> title) {
    prompts().show(parent, {kind, text, QMessageBox::Ok, std::move(title)});
}

bool AskYesNo(QWidget* parent, const QString& text, Prompts::Kind kind,
              std::optional<QString> title) {
    // No, or any other way of closing, gives false.
    return prompts().show(parent, {kind, text, QMessageBox::Yes | QMessageBox::No,
                                   std::move(title)}) == QMessageBox::Yes;
}

bool AskYesOnly(QWidget* parent, const QString& text) {
    // The empty title means no title, so the Question kind's word is used.
    return prompts().show(parent, {Prompts::Kind::Question, text, QMessageBox::Yes, {}}) ==
           QMessageBox::Yes;
}

QString ActiveDialogWord(const QString& key) {
    // Dialog words come from the TMainForm entry's dialog captions section.
    return ActiveText(QStringLiteral("TMainForm"), TextSection::stDlgsCaptions, key);
}

std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label) {
    return prompts().askText(parent, title, label);
}
