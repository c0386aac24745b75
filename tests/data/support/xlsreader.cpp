/*
 * Reads an .xls workbook for tests, separately from the writer, and records each inconsistency it
 * meets in problems rather than stopping at the first. compoundStream follows the compound file's
 * header, DIFAT, FAT and directory to get the bytes of the Workbook stream. For small streams it
 * also follows the mini FAT. ReadXls splits that stream into records and reads the globals: sheet
 * positions, the shared string table with its CONTINUE pieces, and EXTSST. It then walks each
 * sheet's records, placing string cells into rows and checking them against the counts in
 * DIMENSIONS, INDEX and the SST.
 */
#include "xlsreader.h"

#include <QFile>
#include <QMap>
#include <QtEndian>
#include <functional>

namespace {

// The value that ends a DIFAT or FAT chain.
constexpr quint32 kEnd = 0xFFFFFFFE;

quint8 u8(const QByteArray& b, qint64 at) {
    return quint8(b.at(at));
}
quint16 u16(const QByteArray& b, qint64 at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray& b, qint64 at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Reads n characters starting at at: two bytes each when wide, else one byte taken as a Latin-1
// code point. e.g. bytes 41 00 42 00 read wide give "AB".
QString chars(const QByteArray& b, qint64 at, qint64 n, bool wide) {
    QString s(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) s[i] = QChar(wide ? u16(b, at + 2 * i) : u8(b, at + i));
    return s;
}

// The stream's bytes from the compound file.
QByteArray compoundStream(const QByteArray& file, const QString& name, QStringList& problems) {
    // The first 512 bytes are the header; sectors follow it.
    if (file.size() < 512 || !file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"))) {
        problems << QStringLiteral("no compound file signature");
        return {};
    }
    // The header stores the sector size as a power of two. A size other than 512 or a version
    // other than 3 is recorded, but reading goes on with the size found.
    const qint64 sector = qint64(1) << u16(file, 0x1E);
    if (sector != 512 || u16(file, 0x1A) != 3) problems << QStringLiteral("not version 3");
    if ((file.size() - 512) % sector) problems << QStringLiteral("file is not whole sectors");
    // Sector s starts at 512 + s * sector, e.g. sector 2 at byte 1536.
    const qint64 sectors = (file.size() - 512) / sector;
    const auto sectorAt = [&](quint32 s) {
        // An out-of-range sector is reported and read as zeros, so later reads from it stay inside
        // the buffer.
        if (s >= sectors) {
            problems << QStringLiteral("sector %1 past the end").arg(s);
            return QByteArray(sector, '\0');
        }
        return file.mid(512 + qint64(s) * sector, sector);
    };

    const quint32 fatCount = u32(file, 0x2C);
    QList<quint32> fatIds;
    // The header lists up to 109 FAT sector ids. Further ones come from DIFAT sectors of 127 ids
    // each, whose last four bytes name the next DIFAT sector. e.g. 200 FAT sectors take 109 from
    // the header and 91 from one DIFAT sector.
    for (int i = 0; i < 109 && fatIds.size() < fatCount; ++i) fatIds << u32(file, 0x4C + 4 * i);
    quint32 difat = u32(file, 0x44);
    for (quint32 n = 0; n < u32(file, 0x48); ++n) {
        const QByteArray d = sectorAt(difat);
        for (int j = 0; j < 127 && fatIds.size() < fatCount; ++j) fatIds << u32(d, 4 * j);
        difat = u32(d, 508);
    }
    // After the loop, difat holds the link out of the last DIFAT sector, or the header's start
    // when there were none; either must be the end value.
    if (difat != kEnd) problems << QStringLiteral("DIFAT chain does not end");
    QByteArray fat;
    for (quint32 id : fatIds) fat += sectorAt(id);
    // Each FAT sector's own entry in the FAT must carry the mark for FAT sectors.
    for (quint32 id : fatIds)
        if (id < fat.size() / 4 && u32(fat, 4 * id) != 0xFFFFFFFD)
            problems << QStringLiteral("FAT sector %1 not marked").arg(id);

    const auto chain = [&](quint32 s, const QByteArray& table,
                           const std::function<QByteArray(quint32)>& at) {
        QByteArray out;
        // guard stops a looping chain: no chain may take more than eight times the file's sector
        // count, which covers 64-byte mini sectors as well.
        qint64 guard = 0;
        while (s != kEnd) {
            // An index outside the table ends the chain with a problem, and the bytes gathered so
            // far are still returned.
            if (4 * qint64(s) + 4 > table.size() || ++guard > sectors * 8) {
                problems << QStringLiteral("broken chain at %1").arg(s);
                break;
            }
            out += at(s);
            s = u32(table, 4 * qint64(s));
        }
        return out;
    };
    const auto regular = [&](quint32 s) { return chain(s, fat, sectorAt); };

    const QByteArray dir = regular(u32(file, 0x30));
    // Directory entries are 128 bytes each. Entries with a name shorter than 2 bytes, or whose
    // type byte is not 2, are passed over.
    for (qint64 e = 0; e + 128 <= dir.size(); e += 128) {
        const int len = u16(dir, e + 0x40);
        if (len < 2 || u8(dir, e + 0x42) != 2) continue;
        // The stored length counts bytes including the closing UTF-16 zero, hence len / 2 - 1
        // characters; "Workbook" has length 18.
        if (chars(dir, e, len / 2 - 1, true) != name) continue;
        const quint32 start = u32(dir, e + 0x74);
        const qint64 size = u32(dir, e + 0x78);
        QByteArray data;
        // A stream below the header's cutoff is chained through the mini FAT in 64-byte pieces of
        // the root entry's stream. The root is the first directory entry, hence offset 0x74 of dir
        // itself.
        if (size < u32(file, 0x38)) {
            const QByteArray container = regular(u32(dir, 0x74));  // the root entry's stream
            const QByteArray miniFat = regular(u32(file, 0x3C));
            data =
                chain(start, miniFat, [&](quint32 s) { return container.mid(qint64(s) * 64, 64); });
        } else {
            data = regular(start);
        }
        if (data.size() < size) problems << QStringLiteral("stream shorter than its size");
        // Chains end on whole sectors, so the data is cut to the stream's stated size.
        return data.left(size);
    }
    problems << QStringLiteral("no stream %1").arg(name);
    return {};
}

// A record in the Workbook stream: its offset, type and data size; data() skips the 4-byte header.
struct Record {
    qint64 at;
    quint16 type;
    quint16 size;
    qint64 data() const { return at + 4; }
};

}  // namespace

XlsContents ReadXls(const QString& path) {
    XlsContents out;
    QStringList& problems = out.problems;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        problems << f.errorString();
        return out;
    }
    const QByteArray s = compoundStream(f.readAll(), QStringLiteral("Workbook"), problems);

    QList<Record> records;
    QMap<qint64, int> recordAt;
    // Records follow each other without gaps, each a 4-byte header and then size bytes of data.
    for (qint64 at = 0; at + 4 <= s.size();) {
        const Record r{at, u16(s, at), u16(s, at + 2)};
        // A size above 8224 bytes, or one running past the stream, stops the split; the records
        // read so far are still used.
        if (r.size > 8224 || r.data() + r.size > s.size()) {
            problems << QStringLiteral("bad record at %1").arg(at);
            break;
        }
        // recordAt maps a stream offset to a record index, so that the sheet positions from the
        // globals can be found.
        recordAt[at] = int(records.size());
        records << r;
        at = r.data() + r.size;
    }
    // The first record must be a BOF. The value read at stream offset 6 (its data + 2) must be the
    // workbook kind, whereas sheets expect 0x0010 below.
    if (records.isEmpty() || records[0].type != 0x0809 || u16(s, 6) != 0x0005) {
        problems << QStringLiteral("no workbook BOF");
        return out;
    }

    // Globals.
    QList<std::pair<qint64, QString>> boundSheets;
    QStringList sst;
    QList<qint64> stringAt, stringRecord;
    quint32 sstTotal = 0;
    int i = 1;
    // The globals run from the record after the BOF up to the first EOF; i keeps that position.
    for (; i < records.size() && records[i].type != 0x000A; ++i) {
        const Record& r = records[i];
        if (r.type == 0x0085) {
            const qint64 d = r.data();
            // The sheet's BOF position comes first, then at byte 6 the name length and at byte 7 a
            // flag whose bit 0 marks two-byte characters.
            boundSheets << std::pair{qint64(u32(s, d)),
                                     chars(s, d + 8, u8(s, d + 6), u8(s, d + 7) & 1)};
        } else if (r.type == 0x00FC) {
            // The SST's pieces: its record and the CONTINUE records after it.
            QList<Record> pieces{r};
            while (i + 1 < records.size() && records[i + 1].type == 0x003C) {
                pieces << records[++i];
                ++out.continueRecords;
            }
            sstTotal = u32(s, r.data());
            const quint32 unique = u32(s, r.data() + 4);
            int p = 0;
            qint64 o = 8;  // within the piece's data
            // Strings follow the 8 bytes holding the total and unique counts. p indexes the
            // current piece and o is the offset inside its data.
            for (quint32 k = 0; k < unique; ++k) {
                // A string may start in the next piece only when the current one is used up
                // exactly.
                if (o == pieces[p].size && p + 1 < pieces.size()) {
                    ++p;
                    o = 0;
                }
                // Each string's 3-byte header (character count, flags) must lie in a single piece.
                if (pieces[p].size - o < 3) {
                    problems << QStringLiteral("string %1's header split").arg(k);
                    break;
                }
                // The string's absolute position and its record's start are kept for the EXTSST
                // check below.
                stringAt << pieces[p].data() + o;
                stringRecord << pieces[p].at;
                qint64 left = u16(s, pieces[p].data() + o);
                const quint8 flags = u8(s, pieces[p].data() + o + 2);
                if (flags & ~1)
                    problems << QStringLiteral("string %1 has flags %2").arg(k).arg(flags);
                bool wide = flags & 1;
                o += 3;
                QString text;
                bool continued = false;
                while (left > 0) {
                    // A string that runs on into the next piece restarts there with one flag byte.
                    // That byte may switch between one- and two-byte characters.
                    if (o == pieces[p].size) {
                        if (++p == pieces.size()) {
                            problems << QStringLiteral("SST ends inside string %1").arg(k);
                            return out;
                        }
                        o = 0;
                        const quint8 again = u8(s, pieces[p].data());
                        if (again & ~1)
                            problems << QStringLiteral("string %1 continues without flags").arg(k);
                        wide = again & 1;
                        ++o;
                        continued = true;
                    }
                    // Only whole characters are taken from the piece. e.g. 5 bytes left with wide
                    // characters give 2; the 1 byte then left gives n = 0, a split character.
                    const qint64 n = qMin(left, (pieces[p].size - o) / (wide ? 2 : 1));
                    if (n == 0) {
                        problems << QStringLiteral("string %1 splits a character").arg(k);
                        return out;
                    }
                    text += chars(s, pieces[p].data() + o, n, wide);
                    o += n * (wide ? 2 : 1);
                    left -= n;
                }
                out.stringsContinued += continued;
                sst << text;
            }
            // Every byte of every piece must be used by the strings.
            if (p != pieces.size() - 1 || o != pieces[p].size)
                problems << QStringLiteral("bytes after the last string");
        } else if (r.type == 0x00FF) {
            const quint16 dsst = u16(s, r.data());
            // Two bytes give the strings per bucket, then 8 bytes per bucket. There must be
            // ceil(strings / dsst) buckets, e.g. 20 strings at 8 per bucket need 3. This relies on
            // the SST having been read before this record.
            const int buckets = (r.size - 2) / 8;
            if (dsst < 8) problems << QStringLiteral("EXTSST bucket of %1").arg(dsst);
            if (dsst && buckets != (sst.size() + dsst - 1) / dsst)
                problems << QStringLiteral("EXTSST has %1 buckets for %2 strings of %3")
                                .arg(buckets)
                                .arg(sst.size())
                                .arg(dsst);
            for (int b = 0; b < buckets && qint64(b) * dsst < sst.size(); ++b) {
                // A bucket holds its first string's absolute position and that string's offset
                // from its record's start, so ib - cb must equal the record's start.
                const qint64 ib = u32(s, r.data() + 2 + 8 * b);
                const qint64 cb = u16(s, r.data() + 6 + 8 * b);
                const qint64 k = qint64(b) * dsst;
                if (ib != stringAt[k] || ib - cb != stringRecord[k])
                    problems << QStringLiteral("EXTSST bucket %1 misses string %2").arg(b).arg(k);
            }
        }
    }

    // Sheets.
    quint32 cells = 0;
    for (const auto& [position, name] : boundSheets) {
        XlsSheet sheet{name, {}};
        int j = recordAt.value(position, -1);
        // The position must land on a record start that is a BOF of the sheet kind.
        if (j < 0 || records[j].type != 0x0809 || u16(s, records[j].data() + 2) != 0x0010) {
            problems << QStringLiteral("sheet %1 does not start at its position").arg(name);
            continue;
        }
        // A -1 never equals a cell count, so a sheet without DIMENSIONS or INDEX is reported.
        qint64 rowEnd = 0, columnEnd = 0, dimRows = -1, dimColumns = -1, indexRows = -1;
        bool sawEof = false;
        for (++j; j < records.size(); ++j) {
            const Record& r = records[j];
            if (r.type == 0x000A) {
                sawEof = true;
                break;
            }
            if (r.type == 0x020B) indexRows = u32(s, r.data() + 8);
            if (r.type == 0x0200) {
                dimRows = u32(s, r.data() + 4);
                dimColumns = u16(s, r.data() + 10);
            }
            // Only cells that refer to an SST string are read; every other record in the sheet is
            // passed over.
            if (r.type != 0x00FD) continue;
            const int row = u16(s, r.data()), column = u16(s, r.data() + 2);
            const quint32 isst = u32(s, r.data() + 6);
            ++cells;
            if (isst >= quint32(sst.size())) {
                problems
                    << QStringLiteral("cell refers to string %1 of %2").arg(isst).arg(sst.size());
                continue;
            }
            while (sheet.rows.size() <= row) sheet.rows.append(QStringList());
            QStringList& cellsOfRow = sheet.rows[row];
            while (cellsOfRow.size() <= column) cellsOfRow.append(QString());
            cellsOfRow[column] = sst[isst];
            // rowEnd and columnEnd are one past the highest cell, matching how the counts are
            // compared above.
            rowEnd = qMax<qint64>(rowEnd, row + 1);
            columnEnd = qMax<qint64>(columnEnd, column + 1);
        }
        if (!sawEof) problems << QStringLiteral("sheet %1 has no EOF").arg(name);
        if (dimRows != rowEnd || dimColumns != columnEnd)
            problems << QStringLiteral("sheet %1: DIMENSIONS %2x%3, cells %4x%5")
                            .arg(name)
                            .arg(dimRows)
                            .arg(dimColumns)
                            .arg(rowEnd)
                            .arg(columnEnd);
        if (indexRows != rowEnd)
            problems << QStringLiteral("sheet %1: INDEX rows %2").arg(name).arg(indexRows);
        while (!sheet.rows.isEmpty() && sheet.rows.last().isEmpty()) sheet.rows.removeLast();
        out.sheets << sheet;
    }
    // The SST's total counts string cells across all sheets, so it is compared once after the last
    // sheet.
    if (cells != sstTotal)
        problems
            << QStringLiteral("SST counts %1 references, the cells %2").arg(sstTotal).arg(cells);
    return out;
}
