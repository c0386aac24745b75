#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box and question of every window goes through here, so that
// tests can answer them and read what was shown.
class Prompts {
public:
    enum class Kind { Information, Warning, Error, Question };
    virtual ~Prompts() = default;
    virtual QMessageBox::StandardButton show(QWidget* parent, Kind kind, const QString& text,
                                             QMessageBox::StandardButtons buttons) = 0;
};

// The installed prompts; QMessageBox unless a test installed its own.
Prompts& prompts();
void SetPrompts(Prompts* p);  // nullptr restores the message boxes

// Shorthands over prompts().
void ShowMessage(QWidget* parent, Prompts::Kind kind, const QString& text);
bool AskYesNo(QWidget* parent, const QString& text);

// A test double: records every text and answers from a queue (Yes when empty).
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        Kind kind;
        QString text;
    };
    QMessageBox::StandardButton show(QWidget*, Kind kind, const QString& text,
                                     QMessageBox::StandardButtons) override {
        shown.append({kind, text});
        return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
    }
    QList<Shown> shown;
    QList<QMessageBox::StandardButton> answers;
};
