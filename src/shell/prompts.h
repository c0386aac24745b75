#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

// Every message box and question of every window goes through here, so that
// tests can answer them and read what was shown.
class Prompts {
  public:
    // Plain: no icon.
    enum class Kind { Information, Warning, Error, Question, Plain };
    struct Message {
        Kind kind = Kind::Information;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        // No title: the dialog word of the kind ("Uyarı", "Warning"...);
        // an empty title stays empty.
        std::optional<QString> title;
    };
    virtual ~Prompts() = default;
    virtual QMessageBox::StandardButton show(QWidget* parent, const Message& message) = 0;
    // Asks for a text (several lines allowed); nothing when the clerk cancels
    // (and from prompts that take no text).
    virtual std::optional<QString> askText(QWidget*, const QString&, const QString&) {
        return std::nullopt;
    }
};

// The installed prompts; message boxes unless a test installed its own.
Prompts& prompts();
void SetPrompts(Prompts* p);  // nullptr restores the message boxes

// Shorthands over prompts().
void ShowMessage(QWidget* parent, Prompts::Kind kind, const QString& text,
                 std::optional<QString> title = std::nullopt);
// True only for Yes.
bool AskYesNo(QWidget* parent, const QString& text, Prompts::Kind kind = Prompts::Kind::Question,
              std::optional<QString> title = std::nullopt);
// A question whose only button is Yes: true when it was answered Yes (not
// closed some other way).
bool AskYesOnly(QWidget* parent, const QString& text);

// Asks for a text through prompts(); nothing when cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label);

// A standard dialog word ("Warning", "Yes") in the program's active language.
QString ActiveDialogWord(const QString& key);
