#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A settings file with the rules of Windows profile files: section and key
// names match without regard to case, the first matching section and the first
// matching key in it win, values are trimmed (and a matching pair of quotes
// around them dropped). Writing a key rewrites only its own line; a new key
// goes after the last key of its section, a new section at the end of the
// file; every other line keeps its bytes.
//
// Encoding: read as UTF-8 when the bytes are valid UTF-8, else as
// Windows-1254 (the old program and the site's tools write that). Written back
// in the encoding it was read in, a byte-order mark kept: a line the program
// did not write keeps its bytes. When a Windows-1254 file gets a value the
// code page lacks, the whole file is written as UTF-8 (its text kept) rather
// than losing that character. A new file is UTF-8 without BOM. Line endings:
// each line keeps its own; new lines get CRLF when the file has any CRLF
// line, else LF (a new file gets LF).
class IniFile {
  public:
    IniFile() = default;

    // A missing or unreadable file gives an empty document.
    static IniFile load(const QString& path);
    static IniFile fromBytes(const QByteArray& bytes);

    std::optional<QString> value(const QString& section, const QString& key) const;
    // Line breaks in the value become blanks: a value is one line. A value
    // with outer blanks, or in quotes of its own, is written in a pair of
    // quotes, as reading trims and drops one pair.
    void setValue(const QString& section, const QString& key, const QString& value);

    QByteArray toBytes() const;
    // Replaces the file at once (all or nothing). False when it cannot be written.
    bool save(const QString& path) const;

  private:
    struct Line {
        QString text;         // without its line ending
        QString eol;          // "\r\n", "\n" or "" (last line of a file without a final break)
        QByteArray raw;       // the bytes read, without the line ending
        bool written = true;  // set or added by the program: raw no longer holds it
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        QString name;   // section or key name, trimmed
        QString value;  // key's value, trimmed, quotes dropped
    };
    static Parsed parse(const QString& text);
    // Index of the section header line, or -1.
    int findSection(const QString& section) const;
    // [header+1, end) of the section starting at header.
    int sectionEnd(int header) const;
    QString newLineEnding() const { return crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n"); }

    // True when the lines the program wrote fit Windows-1254.
    bool writtenFitCp1254() const;

    QList<Line> lines_;
    bool crlf_ = false;
    bool utf8_ = true;
    bool bom_ = false;
};
