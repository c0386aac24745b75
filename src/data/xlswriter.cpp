#include "xlswriter.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringView>
#include <QTemporaryFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <vector>

#include "compoundfile.h"

namespace {

// BIFF8 record types.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kIndex = 0x020B,
    kWsBool = 0x0081,
    kDimensions = 0x0200,
    kLabelSst = 0x00FD,
    kWindow2 = 0x023E,
};

constexpr int kMaxRecordData = 8224;
// Stream positions (BOUNDSHEET, EXTSST) are 32-bit and read as signed.
constexpr qint64 kMaxStream = 0x7FFFFFFF;
constexpr qint64 kChunk = 1 << 20;
// Only short texts are looked up for sharing: long ones hardly repeat.
constexpr int kLookupMaxChars = 256;
// EXTSST: at least 8 strings a bucket; Excel keeps about 128 buckets. The
// bucket size is a 16-bit field, so past 128 x 32768 strings the buckets
// grow in number instead, as far as one record holds.
constexpr int kMinBucket = 8;
constexpr int kMaxBucket = 0x8000;
constexpr qsizetype kBuckets = 128;
constexpr qsizetype kMaxBuckets = (kMaxRecordData - 2) / 8;

// Cell formats: 0-14 the style XFs, 15 the default cell XF, then ours.
constexpr quint16 kXfCell = 15;
constexpr quint16 kXfWrapped = 16;
constexpr quint16 kXfHeader = 17;

// BOF, INDEX, WSBOOL, DIMENSIONS; WINDOW2, EOF.
constexpr qint64 kSheetHead = 20 + 20 + 6 + 18;
constexpr qint64 kSheetTail = 22 + 4;

void add8(QByteArray& b, quint8 v) {
    b.append(char(v));
}
void add16(QByteArray& b, quint16 v) {
    char le[2];
    qToLittleEndian(v, le);
    b.append(le, 2);
}
void add32(QByteArray& b, quint32 v) {
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
}

QByteArray record(quint16 type, const QByteArray& data) {
    QByteArray r;
    r.reserve(4 + data.size());
    add16(r, type);
    add16(r, quint16(data.size()));
    return r + data;
}

bool isWide(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return true;
    return false;
}

// The SST index of the texts seen lately, with a flag for texts that hold a
// line break. Open addressing over a fixed table, the texts kept in one
// array; when either is full it forgets everything, which keeps memory
// bounded (about 12 MB) at the cost of an occasional duplicate in the SST.
class StringLookup {
  public:
    static constexpr quint32 kNone = ~0u;

    StringLookup() : slots_(kSlots) { arena_.reserve(kArenaChars); }

    // The value stored for text, or kNone; *hash is for insert().
    quint32 find(QStringView text, size_t* hash) const {
        const quint64 h = hashOf(text);
        *hash = h;
        for (size_t i = h & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const Slot& slot = slots_[i];
            if (slot.hash == 0) return kNone;
            if (slot.hash == h && arena_[slot.at] == text.size() &&
                std::memcmp(arena_.data() + slot.at + 1, text.utf16(), text.size() * 2) == 0)
                return slot.value;
        }
    }

    void insert(QStringView text, size_t hash, quint32 value) {
        if (entries_ >= kSlots / 2 || arena_.size() + 1 + text.size() > kArenaChars) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            arena_.clear();
            entries_ = 0;
        }
        size_t i = hash & (kSlots - 1);
        while (slots_[i].hash != 0) i = (i + 1) & (kSlots - 1);
        slots_[i] = {hash, quint32(arena_.size()), value};
        arena_.push_back(char16_t(text.size()));
        arena_.insert(arena_.end(), text.utf16(), text.utf16() + text.size());
        ++entries_;
    }

  private:
    // Four characters at a time, then a 64-bit finalizer; never 0, which
    // marks an empty slot.
    static quint64 hashOf(QStringView text) {
        const char16_t* p = text.utf16();
        qsizetype n = text.size();
        quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(n);
        for (; n >= 4; n -= 4, p += 4) {
            quint64 v;
            std::memcpy(&v, p, 8);
            h = (h ^ v) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        quint64 v = 0;
        std::memcpy(&v, p, n * 2);
        h ^= v;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h ? h : 1;
    }

    static constexpr size_t kSlots = size_t(1) << 18;
    static constexpr size_t kArenaChars = size_t(4) << 20;
    struct Slot {
        size_t hash = 0;
        quint32 at = 0;  // in the arena: the length, then the characters
        quint32 value = 0;
    };
    std::vector<Slot> slots_;
    std::vector<char16_t> arena_;
    size_t entries_ = 0;
};

// Characters of a string as BIFF stores them: one byte each when every one
// fits, else UTF-16LE.
void appendChars(QByteArray& b, const QChar* s, qsizetype n, bool wide) {
    const qsizetype at = b.size();
    b.resize(at + n * (wide ? 2 : 1));
    char* out = b.data() + at;
    if (wide) {
        qToLittleEndian<quint16>(s, n, out);
    } else {
        for (qsizetype i = 0; i < n; ++i) out[i] = char(s[i].unicode());
    }
}

// A sheet name or font name: 8-bit length, option flags, characters.
QByteArray shortString(const QString& s) {
    QByteArray b;
    const bool wide = isWide(s);
    add8(b, quint8(s.size()));
    add8(b, wide ? 1 : 0);
    appendChars(b, s.constData(), s.size(), wide);
    return b;
}

QByteArray bof(quint16 substream) {
    QByteArray b;
    add16(b, 0x0600);  // BIFF8
    add16(b, substream);
    add16(b, 0x0DBB);      // build
    add16(b, 0x07CC);      // year
    add32(b, 0x00000009);  // last edited and ever edited on Windows
    add32(b, 0x00000006);  // lowest BIFF version
    return record(kBof, b);
}

QByteArray font(bool bold) {
    QByteArray b;
    add16(b, 200);  // 10 pt in twips
    add16(b, 0);
    add16(b, 0x7FFF);  // automatic colour
    add16(b, bold ? 700 : 400);
    add16(b, 0);  // no super/subscript
    add8(b, 0);   // no underline
    add8(b, 0);   // family
    add8(b, 0);   // character set
    add8(b, 0);
    return record(kFont, b + shortString(QStringLiteral("Arial")));
}

QByteArray xf(quint16 fontIndex, bool style, quint8 alignment, quint8 usedAttributes) {
    QByteArray b;
    add16(b, fontIndex);
    add16(b, 0);                        // number format: General
    add16(b, style ? 0xFFF5 : 0x0001);  // locked; style XF without parent, or cell XF of style 0
    add8(b, alignment);                 // bits 0-2 horizontal, 3 wrap, 4-6 vertical
    add8(b, 0);                         // rotation
    add8(b, 0);                         // indent, shrink, reading order
    add8(b, usedAttributes);
    add32(b, 0);       // borders
    add32(b, 0);       // borders, fill pattern
    add16(b, 0x20C0);  // pattern colours: system window text / background
    return record(kXf, b);
}

constexpr quint8 kAlignBottom = 0x20;
constexpr quint8 kAlignWrap = 0x08;

QString sheetTitle(const QString& base, int number) {
    const QString suffix = number > 1 ? QStringLiteral(" %1").arg(number) : QString();
    return base.left(31 - suffix.size()) + suffix;
}

// Sheet names may not hold : \ / ? * [ ] and are at most 31 characters.
QString cleanSheetName(QString name) {
    for (QChar& c : name)
        if (QStringLiteral(":\\/?*[]").contains(c) || c.unicode() < 0x20) c = u'_';
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Sayfa") : name;
}

}  // namespace

struct TXlsWriter::Impl {
    // A file written in pieces of about a megabyte; every write to the disk
    // passes the writer's byte budget.
    struct Sink {
        QFileDevice* file = nullptr;
        QByteArray buffer;
        qint64 size = 0;  // bytes appended, the buffered ones included
    };

    struct Sheet {
        QString name;
        qint64 cellsFrom = 0, cellsTo = 0;  // in the cell spool
        int rows = 0;                       // rows written, the header included
        int rowEnd = 0, columnEnd = 0;      // one past the last row and column with a cell
    };

    struct Bucket {
        qint64 position;   // of the string's first byte, from the start of the SST record
        quint16 inRecord;  // from the start of its SST or CONTINUE record, header included
    };

    QString path;
    QString baseName;
    QStringList header;
    QString error;
    bool failed = false;
    bool finished = false;
    qint64 writeLimit = -1;
    qint64 written = 0;

    QTemporaryFile stringFile, cellFile;
    QSaveFile out;
    Sink strings, cells;

    QList<Sheet> sheets;
    QList<quint32> headerStrings;  // SST index of each caption, empty ones ~0u

    // The SST as it grows: the record being filled (at most 8224 bytes of
    // data, the first one starting with the two counts) is kept here; full
    // ones go to the string spool.
    QByteArray sstRecord;
    bool sstFirstRecord = true;
    qint64 sstFlushed = 0;
    quint32 uniqueStrings = 0;
    quint32 totalStrings = 0;
    int bucketSize = kMinBucket;
    QList<Bucket> buckets;

    std::unique_ptr<StringLookup> lookup = std::make_unique<StringLookup>();

    QByteArray cellRecord = QByteArray(14, '\0');

    bool fail(const QString& cause) {
        if (!failed) {
            failed = true;
            error = QStringLiteral("The file \"%1\" cannot be written: %2")
                        .arg(QDir::toNativeSeparators(path), cause);
        }
        discard();
        return false;
    }

    void discard() {
        if (stringFile.isOpen()) stringFile.remove();
        if (cellFile.isOpen()) cellFile.remove();
        if (out.isOpen()) {
            out.cancelWriting();
            out.commit();  // after cancelWriting: removes the temporary file
        }
        lookup.reset();
        buckets = {};
        sstRecord = {};
        strings.buffer = {};
        cells.buffer = {};
    }

    bool writeOut(Sink& sink, const char* data, qint64 n) {
        if (writeLimit >= 0 && written + n > writeLimit)
            return fail(QString::fromLocal8Bit(std::strerror(ENOSPC)));
        if (sink.file->write(data, n) != n) return fail(sink.file->errorString());
        written += n;
        return true;
    }

    bool flush(Sink& sink) {
        if (sink.buffer.isEmpty()) return true;
        const bool ok = writeOut(sink, sink.buffer.constData(), sink.buffer.size());
        sink.buffer.resize(0);  // keeps its capacity
        if (ok && !sink.file->flush()) return fail(sink.file->errorString());
        return ok;
    }

    bool append(Sink& sink, const char* data, qint64 n) {
        sink.size += n;
        if (sink.buffer.size() + n > kChunk) {
            if (!flush(sink)) return false;
            if (n >= kChunk) return writeOut(sink, data, n);
        }
        sink.buffer.append(data, n);
        return true;
    }
    bool append(Sink& sink, const QByteArray& b) { return append(sink, b.constData(), b.size()); }

    // Copies the spool's bytes [from, to) to the file.
    bool copySpool(Sink& target, QFileDevice& spool, qint64 from, qint64 to,
                   const QByteArray& sstCounts = {}) {
        if (!flush(target) || !spool.seek(from)) return fail(spool.errorString());
        QByteArray chunk;
        for (qint64 at = from; at < to;) {
            chunk.resize(qMin(kChunk, to - at));
            if (spool.read(chunk.data(), chunk.size()) != chunk.size())
                return fail(spool.errorString());
            if (at == 0 && !sstCounts.isEmpty()) chunk.replace(4, sstCounts.size(), sstCounts);
            target.size += chunk.size();
            if (!writeOut(target, chunk.constData(), chunk.size())) return false;
            at += chunk.size();
        }
        return true;
    }

    // --- shared strings

    bool closeSstRecord() {
        QByteArray head;
        add16(head, sstFirstRecord ? kSst : kContinue);
        add16(head, quint16(sstRecord.size()));
        sstFlushed += head.size() + sstRecord.size();
        sstFirstRecord = false;
        const bool ok = append(strings, head) && append(strings, sstRecord);
        sstRecord.resize(0);  // keeps its capacity
        return ok;
    }

    void noteBucket(quint32 index) {
        if (index % bucketSize != 0) return;
        if (buckets.size() >= kBuckets && bucketSize < kMaxBucket) {
            QList<Bucket> kept;
            for (qsizetype i = 0; i < buckets.size(); i += 2) kept.append(buckets[i]);
            buckets = kept;
            bucketSize *= 2;
            if (index % bucketSize != 0) return;
        }
        // Past the largest table the later strings go without an entry.
        if (buckets.size() >= kMaxBuckets) return;
        const qint64 inRecord = 4 + sstRecord.size();
        buckets.append({sstFlushed + inRecord, quint16(inRecord)});
    }

    // Appends a string to the SST. A record holds at most 8224 bytes of data:
    // a string's length and flags never straddle two records (a string that
    // does not fit with at least one character begins in the next one), and
    // when its characters run on into a CONTINUE record, that record starts
    // with the option flags byte again.
    bool addString(QStringView s, bool wide, quint32* index) {
        *index = uniqueStrings++;
        const int charSize = wide ? 2 : 1;
        if (kMaxRecordData - sstRecord.size() < 3 + (s.isEmpty() ? 0 : charSize)) {
            if (!closeSstRecord()) return false;
        }
        noteBucket(*index);
        add16(sstRecord, quint16(s.size()));
        add8(sstRecord, wide ? 1 : 0);
        for (qsizetype done = 0;;) {
            const qsizetype n =
                qMin<qsizetype>(s.size() - done, (kMaxRecordData - sstRecord.size()) / charSize);
            appendChars(sstRecord, s.data() + done, n, wide);
            done += n;
            if (done == s.size()) break;
            if (!closeSstRecord()) return false;
            add8(sstRecord, wide ? 1 : 0);
        }
        return true;
    }

    // The SST index of the text, added when new; *wrapped: it has a line
    // break, so its cell wraps.
    bool intern(QStringView s, quint32* index, bool* wrapped) {
        constexpr quint32 kWrapFlag = 0x80000000;  // indexes stay below 2^31: the stream does
        const bool remembered = s.size() <= kLookupMaxChars;
        size_t hash = 0;
        if (remembered) {
            const quint32 v = lookup->find(s, &hash);
            if (v != StringLookup::kNone) {
                *index = v & ~kWrapFlag;
                *wrapped = v & kWrapFlag;
                return true;
            }
        }
        bool wide = false, lineBreak = false;
        for (QChar c : s) {
            wide |= c.unicode() > 0xFF;
            lineBreak |= c == u'\n';
        }
        *wrapped = lineBreak;
        if (!addString(s, wide, index)) return false;
        if (remembered) lookup->insert(s, hash, *index | (*wrapped ? kWrapFlag : 0));
        return true;
    }

    // --- cells

    bool addCell(Sheet& sheet, int column, quint32 isst, quint16 format) {
        char* r = cellRecord.data();
        qToLittleEndian<quint16>(kLabelSst, r);
        qToLittleEndian<quint16>(10, r + 2);
        qToLittleEndian<quint16>(quint16(sheet.rows), r + 4);
        qToLittleEndian<quint16>(quint16(column), r + 6);
        qToLittleEndian<quint16>(format, r + 8);
        qToLittleEndian<quint32>(isst, r + 10);
        ++totalStrings;
        sheet.rowEnd = sheet.rows + 1;
        sheet.columnEnd = qMax(sheet.columnEnd, column + 1);
        return append(cells, cellRecord);
    }

    bool startSheet() {
        if (!sheets.isEmpty()) sheets.last().cellsTo = cells.size;
        Sheet sheet;
        sheet.name = sheetTitle(baseName, int(sheets.size()) + 1);
        sheet.cellsFrom = cells.size;
        sheets.append(sheet);
        Sheet& s = sheets.last();
        if (headerStrings.isEmpty()) {
            for (const QString& caption : header) {
                quint32 index = ~0u;
                bool wrapped;
                if (!caption.isEmpty() && !intern(cut(caption), &index, &wrapped)) return false;
                headerStrings.append(index);
            }
        }
        for (qsizetype c = 0; c < headerStrings.size(); ++c)
            if (headerStrings[c] != ~0u && !addCell(s, int(c), headerStrings[c], kXfHeader))
                return false;
        ++s.rows;
        return true;
    }

    // Longer texts are cut to what an Excel cell holds, never inside a
    // surrogate pair.
    static QStringView cut(QStringView text) {
        if (text.size() <= kCellChars) return text;
        qsizetype n = kCellChars;
        if (text[n - 1].isHighSurrogate()) --n;
        return text.first(n);
    }

    // Bytes the workbook stream would take now, roughly (the globals other
    // than the shared strings take a few hundred bytes a sheet at most).
    qint64 streamEstimate() const {
        return 4096 + sstFlushed + sstRecord.size() + 8 * kMaxBuckets + cells.size +
               sheets.size() * (kSheetHead + kSheetTail + 64);
    }

    // --- the file

    QByteArray globals(const QList<quint32>& sheetPositions) const {
        QByteArray g = bof(0x0005);
        QByteArray b;
        add16(b, 1200);  // texts are UTF-16
        g += record(kCodepage, b);
        b.clear();
        add16(b, 0);
        add16(b, 0);
        add16(b, 0x4000);  // window width and height, in twips
        add16(b, 0x2000);
        add16(b, 0x0038);  // scroll bars and sheet tabs shown
        add16(b, 0);       // active sheet
        add16(b, 0);       // first tab shown
        add16(b, 1);       // sheets selected
        add16(b, 600);     // tab bar width, per mille
        g += record(kWindow1, b);
        // Font index 4 does not exist in BIFF: the fifth FONT record is font 5.
        for (int i = 0; i < 4; ++i) g += font(false);
        g += font(true);
        g += xf(0, true, kAlignBottom, 0x00);
        for (int i = 1; i < 15; ++i) g += xf(0, true, kAlignBottom, 0xF4);
        g += xf(0, false, kAlignBottom, 0x00);
        g += xf(0, false, kAlignBottom | kAlignWrap, 0x10);
        g += xf(5, false, kAlignBottom, 0x08);
        b.clear();
        add16(b, 0x8000);  // built-in style on XF 0
        add8(b, 0);        // Normal
        add8(b, 0xFF);
        g += record(kStyle, b);
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            b.clear();
            add32(b, sheetPositions.value(i));
            add8(b, 0);  // visible
            add8(b, 0);  // worksheet
            g += record(kBoundSheet, b + shortString(sheets[i].name));
        }
        return g;
    }

    QByteArray extSst(qint64 sstStart) const {
        QByteArray b;
        add16(b, quint16(bucketSize));
        for (const Bucket& k : buckets) {
            add32(b, quint32(sstStart + k.position));
            add16(b, k.inRecord);
            add16(b, 0);
        }
        return record(kExtSst, b);
    }

    QByteArray sheetHead(const Sheet& s) const {
        QByteArray h = bof(0x0010);
        QByteArray b;
        add32(b, 0);
        add32(b, 0);  // first row
        add32(b, quint32(s.rowEnd));
        add32(b, 0);  // no DEFCOLWIDTH, no row blocks
        h += record(kIndex, b);
        b.clear();
        add16(b, 0x04C1);  // Excel's default sheet options
        h += record(kWsBool, b);
        b.clear();
        add32(b, 0);
        add32(b, quint32(s.rowEnd));
        add16(b, 0);
        add16(b, quint16(s.columnEnd));
        add16(b, 0);
        h += record(kDimensions, b);
        return h;
    }

    QByteArray sheetTail(bool first) const {
        QByteArray b;
        // Grid, headers, zeros, guts shown; the first sheet selected and shown.
        add16(b, first ? 0x06B6 : 0x00B6);
        add16(b, 0);
        add16(b, 0);
        add16(b, 64);  // default header colour
        add16(b, 0);
        add16(b, 0);
        add16(b, 0);
        add16(b, 0);
        add16(b, 0);
        return record(kWindow2, b) + record(kEof, {});
    }

    bool build() {
        if (!closeSstRecord() || !flush(strings) || !flush(cells)) return false;
        sheets.last().cellsTo = cells.size;
        lookup.reset();

        const qint64 globalsSize = globals({}).size();
        const qint64 sstStart = globalsSize;
        const QByteArray ext = extSst(sstStart);
        const QByteArray eof = record(kEof, {});
        QList<quint32> positions;
        qint64 at = sstStart + sstFlushed + ext.size() + eof.size();
        for (const Sheet& s : sheets) {
            if (at > kMaxStream) break;
            positions.append(quint32(at));
            at += kSheetHead + (s.cellsTo - s.cellsFrom) + kSheetTail;
        }
        if (at > kMaxStream) return fail(tooLarge());
        const QByteArray head = globals(positions);
        Q_ASSERT(head.size() == globalsSize);
        const qint64 streamSize = at;

        // Excel's class id for a BIFF8 workbook, {00020820-0000-0000-C000-000000000046}.
        const CompoundFrame frame =
            FrameSingleStream(QStringLiteral("Workbook"), streamSize,
                              QByteArray::fromHex("2008020000000000C000000000000046"));
        Sink file{&out, {}, 0};
        QByteArray counts;
        add32(counts, totalStrings);
        add32(counts, uniqueStrings);
        if (!append(file, frame.head) || !append(file, head) ||
            !copySpool(file, stringFile, 0, sstFlushed, counts) || !append(file, ext) ||
            !append(file, eof))
            return false;
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            const Sheet& s = sheets[i];
            if (!append(file, sheetHead(s)) || !copySpool(file, cellFile, s.cellsFrom, s.cellsTo) ||
                !append(file, sheetTail(i == 0)))
                return false;
        }
        Q_ASSERT(file.size == frame.head.size() + streamSize);
        if (!append(file, QByteArray(frame.padding, '\0')) || !append(file, frame.tail) ||
            !flush(file))
            return false;
        if (!out.commit()) return fail(out.errorString());
        stringFile.remove();
        cellFile.remove();
        return true;
    }

    static QString tooLarge() {
        return QStringLiteral("the rows exceed the 2 GB an Excel 97-2003 file can hold");
    }
};

TXlsWriter::TXlsWriter(const QString& path, const QStringList& header, const QString& sheetName)
    : d(std::make_unique<Impl>()) {
    d->path = path;
    d->header = header;
    d->baseName = cleanSheetName(sheetName);
    d->strings.file = &d->stringFile;
    d->cells.file = &d->cellFile;
    d->sstRecord = QByteArray(8, '\0');  // total and unique counts, filled in at the end
    d->sstRecord.reserve(kMaxRecordData);
    d->out.setFileName(path);

    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        d->fail(QStringLiteral("the folder \"%1\" does not exist")
                    .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    if (header.size() > kSheetColumns) {
        d->fail(QStringLiteral("a sheet holds at most %1 columns").arg(kSheetColumns));
        return;
    }
    // The spools sit beside the target, on the disk that must hold the file.
    const QString stem = QDir(folder).filePath(QLatin1Char('.') + target.fileName());
    d->stringFile.setFileTemplate(stem + QStringLiteral(".strings.XXXXXX"));
    d->cellFile.setFileTemplate(stem + QStringLiteral(".cells.XXXXXX"));
    if (!d->out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        d->fail(d->out.errorString());
        return;
    }
    if (!d->stringFile.open()) {
        d->fail(d->stringFile.errorString());
        return;
    }
    if (!d->cellFile.open()) {
        d->fail(d->cellFile.errorString());
        return;
    }
    d->startSheet();
}

TXlsWriter::~TXlsWriter() {
    if (!d->finished) d->discard();
}

bool TXlsWriter::addRow(const QStringList& cells) {
    if (d->failed) return false;
    if (d->finished) return d->fail(QStringLiteral("the file was already finished"));
    if (cells.size() > kSheetColumns)
        return d->fail(QStringLiteral("a sheet holds at most %1 columns").arg(kSheetColumns));
    if (d->sheets.last().rows == kSheetRows && !d->startSheet()) return false;
    Impl::Sheet& sheet = d->sheets.last();
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (cells[c].isEmpty()) continue;
        quint32 index;
        bool wrapped;
        if (!d->intern(Impl::cut(cells[c]), &index, &wrapped)) return false;
        if (!d->addCell(sheet, int(c), index, wrapped ? kXfWrapped : kXfCell)) return false;
    }
    ++sheet.rows;
    if (d->streamEstimate() > kMaxStream) return d->fail(Impl::tooLarge());
    return true;
}

bool TXlsWriter::finish() {
    if (d->failed) return false;
    if (d->finished) return d->fail(QStringLiteral("the file was already finished"));
    d->finished = true;
    if (!d->build()) return false;
    return true;
}

QString TXlsWriter::error() const {
    return d->error;
}

void TXlsWriter::setWriteLimit(qint64 bytes) {
    d->writeLimit = bytes;
}
