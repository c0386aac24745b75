#include "inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "codepage.h"

namespace {
constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF", 3);
constexpr QByteArrayView kUtf16LeBom("\xFF\xFE", 2);
constexpr QByteArrayView kUtf16BeBom("\xFE\xFF", 2);
constexpr QByteArrayView kUtf32LeBom("\xFF\xFE\0\0", 4);
constexpr QByteArrayView kUtf32BeBom("\0\0\xFE\xFF", 4);

// Wide text (UTF-16 or UTF-32) without its byte-order mark: every ASCII
// character brings one zero byte or more, which 8-bit text has next to none of.
bool looksWide(const QByteArray& bytes) {
    return bytes.size() >= 4 && bytes.count('\0') * 4 >= bytes.size();
}
}  // namespace

IniFile IniFile::load(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return IniFile();
    IniFile unread;
    // Not opened: a pipe would wait for a writer, a device may never end.
    if (!info.isFile()) {
        unread.unreadable_ = info.isDir() ? Unreadable::Folder : Unreadable::NotAFile;
        return unread;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (!info.isReadable()) {
            unread.unreadable_ = Unreadable::NoAccess;
        } else {
            unread.unreadable_ = Unreadable::ReadFailed;
            unread.readError_ = f.errorString();
        }
        return unread;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        unread.unreadable_ = Unreadable::ReadFailed;
        unread.readError_ = f.errorString();
        return unread;
    }
    return fromBytes(bytes);
}

IniFile IniFile::fromBytes(const QByteArray& bytes) {
    IniFile ini;
    const auto refuse = [&ini, &bytes](Unreadable why) {
        ini.lines_.clear();
        ini.unreadable_ = why;
        ini.unread_ = bytes;
        return ini;
    };
    // UTF-32's marks begin with UTF-16's: they are looked for first.
    if (bytes.startsWith(kUtf32LeBom) || bytes.startsWith(kUtf32BeBom))
        return refuse(Unreadable::Utf32);
    if (bytes.startsWith(kUtf16LeBom) || bytes.startsWith(kUtf16BeBom)) {
        ini.encoding_ = bytes.startsWith(kUtf16LeBom) ? Encoding::Utf16LE : Encoding::Utf16BE;
        ini.bom_ = bytes.left(2);
        if (!ini.readUtf16(bytes.mid(2))) return refuse(Unreadable::BrokenUtf16);
        return ini;
    }
    if (looksWide(bytes)) return refuse(Unreadable::Utf16WithoutBom);
    if (bytes.startsWith(kUtf8Bom)) {
        ini.bom_ = bytes.left(3);
        ini.readBytes(bytes.mid(3));
    } else {
        ini.readBytes(bytes);
    }
    return ini;
}

void IniFile::readBytes(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    Q_UNUSED(decoded);
    encoding_ = utf8.hasError() ? Encoding::Cp1254 : Encoding::Utf8;

    // Split on the bytes: CR and LF are the same bytes in both encodings, and
    // each line keeps what it was read from.
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', start);
        const bool last = nl < 0;
        const bool cr = !last && nl > start && bytes.at(nl - 1) == '\r';
        const qsizetype end = last ? bytes.size() : (cr ? nl - 1 : nl);
        Line line;
        line.raw = bytes.mid(start, end - start);
        line.text =
            encoding_ == Encoding::Utf8 ? QString::fromUtf8(line.raw) : FromCp1254(line.raw);
        line.written = false;
        line.eol = last ? QString() : (cr ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        lines_.append(line);
        if (cr) crlf_ = true;
        if (last) break;
        start = nl + 1;
    }
}

bool IniFile::readUtf16(const QByteArray& bytes) {
    if (bytes.size() % 2 != 0) return false;
    const bool le = encoding_ == Encoding::Utf16LE;
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = uchar(bytes.at(2 * i));
        const auto second = uchar(bytes.at(2 * i + 1));
        text[i] = QChar(le ? char16_t(second << 8 | first) : char16_t(first << 8 | second));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate()) return false;
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate()) return false;
            ++i;
        }
    }

    // Split on the characters; each line keeps the bytes it was read from.
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        const bool last = nl < 0;
        const bool cr = !last && nl > start && text.at(nl - 1) == QLatin1Char('\r');
        const qsizetype end = last ? text.size() : (cr ? nl - 1 : nl);
        Line line;
        line.text = text.mid(start, end - start);
        line.raw = bytes.mid(2 * start, 2 * (end - start));
        line.written = false;
        line.eol = last ? QString() : (cr ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        lines_.append(line);
        if (cr) crlf_ = true;
        if (last) break;
        start = nl + 1;
    }
    return true;
}

IniFile::Parsed IniFile::parse(const QString& text) {
    Parsed p;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    if (i == text.size()) return p;
    if (text.at(i) == QLatin1Char('[')) {
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > i) {
            p.kind = Kind::Section;
            p.name = text.mid(i + 1, close - i - 1).trimmed();
            return p;
        }
    }
    // As Windows does, the key has at least one character: "=" is searched from
    // the second one on.
    const qsizetype eq = text.indexOf(QLatin1Char('='), i + 1);
    if (eq < 0) return p;
    p.name = text.mid(i, eq - i).trimmed();
    if (p.name.isEmpty()) return p;
    p.kind = Kind::Key;
    QString v = text.mid(eq + 1).trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    // A lone carriage return does not end a line here; it reads as the blank
    // that writing a value makes of it.
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    p.value = v;
    return p;
}

IniFile::Line IniFile::written(const QString& text, const QString& eol) {
    Line line;
    line.text = text;
    line.eol = eol;
    return line;
}

int IniFile::findSection(const QString& section) const {
    const QString wanted = section.trimmed();
    for (int i = 0; i < lines_.size(); ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Section && p.name.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int IniFile::sectionEnd(int header) const {
    int i = header + 1;
    while (i < lines_.size() && parse(lines_[i].text).kind != Kind::Section) ++i;
    return i;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const int h = findSection(section);
    if (h < 0) return std::nullopt;
    const QString wanted = key.trimmed();
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind == Kind::Key && p.name.compare(wanted, Qt::CaseInsensitive) == 0) return p.value;
    }
    return std::nullopt;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    if (unreadable_ != Unreadable::No) return;
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Reading trims a value and drops one pair of quotes around it: a value
    // with outer blanks, or in quotes of its own, is written in a pair of
    // quotes, so that it reads back whole.
    if (v != v.trimmed() ||
        (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
         v.back() == v.front()))
        v = QLatin1Char('"') + v + QLatin1Char('"');
    const QString eol = newLineEnding();

    const int h = findSection(section);
    if (h < 0) {
        if (!lines_.isEmpty()) {
            if (lines_.back().eol.isEmpty()) lines_.back().eol = eol;
            if (!lines_.back().text.trimmed().isEmpty()) lines_.append(written(QString(), eol));
        }
        lines_.append(written(QLatin1Char('[') + section + QLatin1Char(']'), eol));
        lines_.append(written(key + QLatin1Char('=') + v, eol));
        return;
    }

    const QString wanted = key.trimmed();
    const int end = sectionEnd(h);
    int lastKey = h;
    for (int i = h + 1; i < end; ++i) {
        const Parsed p = parse(lines_[i].text);
        if (p.kind != Kind::Key) continue;
        if (p.name.compare(wanted, Qt::CaseInsensitive) == 0) {
            lines_[i].text = p.name + QLatin1Char('=') + v;
            lines_[i].written = true;
            return;
        }
        lastKey = i;
    }
    if (lines_[lastKey].eol.isEmpty()) lines_[lastKey].eol = eol;
    lines_.insert(lastKey + 1, written(key + QLatin1Char('=') + v, eol));
}

bool IniFile::writtenFitCp1254() const {
    for (const Line& l : lines_)
        if (l.written && FromCp1254(ToCp1254(l.text)) != l.text) return false;
    return true;
}

QByteArray IniFile::encode(const QString& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return text.toUtf8();
        case Encoding::Cp1254:
            return ToCp1254(text);
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            break;
    }
    // Code unit by code unit: UTF-16 is the string's own form.
    const bool le = encoding == Encoding::Utf16LE;
    QByteArray out(2 * text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        out[2 * i] = char(le ? u & 0xFF : u >> 8);
        out[2 * i + 1] = char(le ? u >> 8 : u & 0xFF);
    }
    return out;
}

QByteArray IniFile::toBytes() const {
    if (unreadable_ != Unreadable::No) return unread_;
    // A Windows-1254 file stays so unless a written value needs more; then the
    // whole file turns UTF-8, every line's text kept.
    const Encoding out =
        encoding_ == Encoding::Cp1254 && !writtenFitCp1254() ? Encoding::Utf8 : encoding_;
    const bool keepRaw = out == encoding_;
    QByteArray bytes = bom_;
    for (const Line& l : lines_) {
        bytes += keepRaw && !l.written ? l.raw : encode(l.text, out);
        bytes += encode(l.eol, out);
    }
    return bytes;
}

bool IniFile::save(const QString& path) const {
    if (unreadable_ != Unreadable::No) return false;
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || !info.isWritable())) return false;
    QSaveFile f(path);
    // Unbuffered, so that a short write (disk full, size limit) shows here.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray bytes = toBytes();
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
