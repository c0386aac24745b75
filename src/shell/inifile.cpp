#include "inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "codepage.h"

IniFile IniFile::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return IniFile();
    return fromBytes(f.readAll());
}

IniFile IniFile::fromBytes(const QByteArray& raw) {
    IniFile ini;
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        ini.bom_ = true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString decoded = utf8(bytes);
    Q_UNUSED(decoded);
    ini.utf8_ = !utf8.hasError();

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
        line.text = ini.utf8_ ? QString::fromUtf8(line.raw) : FromCp1254(line.raw);
        line.written = false;
        line.eol = last ? QString() : (cr ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        ini.lines_.append(line);
        if (cr) ini.crlf_ = true;
        if (last) break;
        start = nl + 1;
    }
    return ini;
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
            if (!lines_.back().text.trimmed().isEmpty()) lines_.append({QString(), eol});
        }
        lines_.append({QLatin1Char('[') + section + QLatin1Char(']'), eol});
        lines_.append({key + QLatin1Char('=') + v, eol});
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
    lines_.insert(lastKey + 1, {key + QLatin1Char('=') + v, eol});
}

bool IniFile::writtenFitCp1254() const {
    for (const Line& l : lines_)
        if (l.written && FromCp1254(ToCp1254(l.text)) != l.text) return false;
    return true;
}

QByteArray IniFile::toBytes() const {
    // A Windows-1254 file stays so unless a written value needs more; then the
    // whole file turns UTF-8, every line's text kept.
    const bool cp1254 = !utf8_ && writtenFitCp1254();
    const bool keepRaw = utf8_ || cp1254;
    QByteArray out;
    if (bom_) out += "\xEF\xBB\xBF";
    for (const Line& l : lines_) {
        if (keepRaw && !l.written)
            out += l.raw;
        else
            out += cp1254 ? ToCp1254(l.text) : l.text.toUtf8();
        out += l.eol.toLatin1();
    }
    return out;
}

bool IniFile::save(const QString& path) const {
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
