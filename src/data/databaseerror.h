#pragma once

#include <QString>
#include <stdexcept>

// A failure of the database (file missing or damaged, a refused statement, a
// missing stored query). The command that called shows what() to the clerk.
class DatabaseError : public std::runtime_error {
  public:
    explicit DatabaseError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};
