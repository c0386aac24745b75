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
// Encoding: UTF-16 (little or big endian) when the file begins with its
// byte-order mark; otherwise UTF-8 when the bytes are valid UTF-8, else
// Windows-1254 (the old program and the site's tools write that). Written back
// in the encoding it was read in, a byte-order mark kept: a line the program
// did not write keeps its bytes. When a Windows-1254 file gets a value the
// code page lacks, the whole file is written as UTF-8 (its text kept) rather
// than losing that character. A new file is UTF-8 without BOM. Line endings:
// each line keeps its own; new lines get CRLF when the file has any CRLF
// line, else LF (a new file gets LF).
//
// A file that cannot be read, or could not be written back faithfully, is
// not read at all (see Unreadable): it holds no values, takes none, and keeps
// its bytes.
class IniFile {
  public:
    // Why a file is not read.
    enum class Unreadable {
        No,
        Utf32,            // UTF-32, with its byte-order mark
        Utf16WithoutBom,  // wide text (UTF-16 or UTF-32) without a byte-order mark
        BrokenUtf16,      // a UTF-16 byte-order mark, then bytes that are no UTF-16
        Folder,           // a folder stands where the file should be
        NotAFile,         // something that is no ordinary file does (a device, a pipe)
        NoAccess,         // the file is there, but this user may not read it
        ReadFailed,       // opening or reading it failed otherwise (see readError())
    };

    IniFile() = default;

    // A missing file gives an empty document. One that is there but cannot be
    // read (no access, a folder in its place, a read that fails) is not read:
    // unreadable() says why, and it holds no values and is never written.
    static IniFile load(const QString& path);
    static IniFile fromBytes(const QByteArray& bytes);

    Unreadable unreadable() const { return unreadable_; }
    // The system's words for a read that failed (ReadFailed); else empty.
    QString readError() const { return readError_; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    // Line breaks in the value become blanks: a value is one line. A value
    // with outer blanks, or in quotes of its own, is written in a pair of
    // quotes, as reading trims and drops one pair. Nothing on an unreadable
    // file.
    void setValue(const QString& section, const QString& key, const QString& value);

    // An unreadable file gives the bytes it was read from.
    QByteArray toBytes() const;
    // Replaces the file at once (all or nothing). False when it cannot be
    // written, and for an unreadable file (which is never written).
    bool save(const QString& path) const;

  private:
    enum class Encoding { Utf8, Cp1254, Utf16LE, Utf16BE };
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
    // A line the program adds.
    static Line written(const QString& text, const QString& eol);
    // Index of the section header line, or -1.
    int findSection(const QString& section) const;
    // [header+1, end) of the section starting at header.
    int sectionEnd(int header) const;
    QString newLineEnding() const { return crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n"); }

    // The lines of 8-bit text, UTF-8 or Windows-1254.
    void readBytes(const QByteArray& bytes);
    // The lines of UTF-16 text after its byte-order mark; false when the bytes
    // are no UTF-16 (an odd count, a surrogate without its pair).
    bool readUtf16(const QByteArray& bytes);
    static QByteArray encode(const QString& text, Encoding encoding);
    // True when the lines the program wrote fit Windows-1254.
    bool writtenFitCp1254() const;

    QList<Line> lines_;
    bool crlf_ = false;
    Encoding encoding_ = Encoding::Utf8;
    QByteArray bom_;  // the byte-order mark read, written back before the lines
    Unreadable unreadable_ = Unreadable::No;
    QByteArray unread_;  // an unreadable file's bytes
    QString readError_;
};
