#pragma once

#include <QList>

#include "prompts.h"

// Records every message and question. Questions are answered from a queue
// (Yes when it is empty); a message with only an OK button takes no answer.
class ScriptedPrompts : public Prompts {
  public:
    struct Shown {
        Kind kind;
        QString text;
        QMessageBox::StandardButtons buttons;
        std::optional<QString> title;
    };
    QMessageBox::StandardButton show(QWidget*, const Message& m) override {
        shown.append({m.kind, m.text, m.buttons, m.title});
        if (onShow) onShow(shown.last());
        if (m.buttons == QMessageBox::Ok) return QMessageBox::Ok;
        return answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
    }
    // Text questions: recorded in `shown` (kind Question, the label as its
    // text) and answered from `textAnswers`; cancelled when it is empty.
    std::optional<QString> askText(QWidget*, const QString&, const QString& label) override {
        shown.append({Kind::Question, label, QMessageBox::Ok | QMessageBox::Cancel, std::nullopt});
        if (onShow) onShow(shown.last());
        if (textAnswers.isEmpty()) return std::nullopt;
        return textAnswers.takeFirst();
    }
    QStringList texts() const {
        QStringList t;
        for (const Shown& s : shown) t << s.text;
        return t;
    }
    QList<Shown> shown;
    QList<QMessageBox::StandardButton> answers;
    QStringList textAnswers;
    std::function<void(const Shown&)> onShow;  // runs while the box would be open
};
