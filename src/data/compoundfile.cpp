/*
 * Builds the bytes that go around a single stream to make a version 3 compound document, leaving
 * the stream's own bytes to be copied in between head and tail. FrameSingleStream picks one of two
 * layouts by size. frameMini packs the stream into 64-byte mini sectors. frameLarge gives it whole
 * 512-byte sectors and sizes its FAT and DIFAT together. Both layouts use the shared writers
 * idSectors, appendChain, directory and header. Sector 0 always begins right after the 512-byte
 * header, so the stream, padded to whole sectors, takes the first sectors in both layouts.
 */
#include "compoundfile.h"

#include <QList>
#include <QtEndian>

namespace {

// Special sector ids kept in the FAT and DIFAT, in place of the number of the next sector in a
// chain.
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr qint64 kSector = 512;
constexpr qint64 kMiniSector = 64;
constexpr qint64 kMiniCutoff = 4096;
// A FAT or mini FAT sector holds 128 four-byte ids.
constexpr qint64 kIdsPerSector = kSector / 4;
constexpr qint64 kHeaderDifat = 109;

// Rounds up for positive b, e.g. ceilDiv(100, 64) = 2.
qint64 ceilDiv(qint64 a, qint64 b) {
    return (a + b - 1) / b;
}

void put16(QByteArray& b, qsizetype at, quint16 v) {
    qToLittleEndian(v, b.data() + at);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

// Whole sectors of sector ids (at least one), the unused ones free.
QByteArray idSectors(const QList<quint32>& ids) {
    // 130 ids take two sectors (1024 bytes), and slots 130 to 255 stay 0xFFFFFFFF (free). No ids
    // still gives one free sector, since the header points at one.
    QByteArray b(qMax<qint64>(1, ceilDiv(ids.size(), kIdsPerSector)) * kSector, '\xFF');
    for (qsizetype i = 0; i < ids.size(); ++i) put32(b, i * 4, ids[i]);
    return b;
}

// Chains count consecutive sectors from first: first 5, count 3 appends 6, 7, end of chain. Count
// 0 appends nothing.
void appendChain(QList<quint32>& table, quint32 first, qint64 count) {
    for (qint64 i = 0; i < count; ++i)
        table.append(i + 1 < count ? quint32(first + i + 1) : kEndOfChain);
}

QByteArray dirEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size,
                    const QByteArray& clsid) {
    QByteArray e(128, '\0');
    const QString n = name.left(31);
    for (qsizetype i = 0; i < n.size(); ++i) put16(e, i * 2, n[i].unicode());
    // The name length is in bytes and includes the terminating zero: "Root Entry" (10 characters)
    // gives 22.
    put16(e, 0x40, quint16((n.size() + 1) * 2));
    e[0x42] = char(type);
    e[0x43] = 1;  // black: a one-node tree is trivially red-black
    // Left and right siblings are none, and only the root has a child, so each storage holds at
    // most one stream.
    put32(e, 0x44, kNoStream);
    put32(e, 0x48, kNoStream);
    put32(e, 0x4C, child);
    // A clsid of any other length leaves the field zero.
    if (clsid.size() == 16) e.replace(0x50, 16, clsid);
    put32(e, 0x74, start);
    put32(e, 0x78, size);
    return e;
}

QByteArray emptyDirEntry() {
    QByteArray e(128, '\0');
    put32(e, 0x44, kNoStream);
    put32(e, 0x48, kNoStream);
    put32(e, 0x4C, kNoStream);
    return e;
}

QByteArray directory(const QString& streamName, quint32 rootStart, quint32 rootSize,
                     quint32 streamStart, quint32 streamSize, const QByteArray& clsid) {
    // The root's child is entry 1, the stream. The root's start and size describe the mini stream
    // container.
    QByteArray d = dirEntry(QStringLiteral("Root Entry"), 5, 1, rootStart, rootSize, clsid);
    d += dirEntry(streamName, 2, kNoStream, streamStart, streamSize, {});
    // Two empty entries fill the directory's one 512-byte sector (4 × 128 bytes).
    d += emptyDirEntry();
    d += emptyDirEntry();
    return d;
}

QByteArray header(quint32 fatSectors, quint32 firstDir, quint32 firstMiniFat,
                  quint32 miniFatSectors, quint32 firstDifat, quint32 difatSectors,
                  const QList<quint32>& fatIds) {
    QByteArray h(kSector, '\0');
    h.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    put16(h, 0x18, 0x003E);  // minor version
    put16(h, 0x1A, 0x0003);  // major version 3: 512-byte sectors
    put16(h, 0x1C, 0xFFFE);  // little-endian
    put16(h, 0x1E, 9);       // sector shift
    put16(h, 0x20, 6);       // mini sector shift
    put32(h, 0x2C, fatSectors);
    put32(h, 0x30, firstDir);
    put32(h, 0x38, quint32(kMiniCutoff));
    put32(h, 0x3C, firstMiniFat);
    put32(h, 0x40, miniFatSectors);
    put32(h, 0x44, firstDifat);
    put32(h, 0x48, difatSectors);
    // The header holds the first 109 FAT sector ids, and the rest are free. More FAT sectors than
    // that need the DIFAT sectors frameLarge writes.
    for (qint64 i = 0; i < kHeaderDifat; ++i)
        put32(h, 0x4C + i * 4, i < fatIds.size() ? fatIds[i] : kFreeSect);
    return h;
}

// Sectors: the mini stream's container, one mini FAT sector, the directory,
// one FAT sector.
CompoundFrame frameMini(const QString& name, qint64 size, const QByteArray& clsid) {
    // Example: size 100 takes 2 mini sectors, and one container sector (128 bytes rounded up to
    // 512). Then miniFat = 1, dir = 2, fat = 3, and the padding is 412. An empty stream has no
    // container, so the mini FAT starts at sector 0.
    const qint64 minis = ceilDiv(size, kMiniSector);
    const qint64 container = ceilDiv(minis * kMiniSector, kSector);
    const quint32 miniFat = quint32(container), dir = miniFat + 1, fat = dir + 1;

    QList<quint32> fatTable;
    appendChain(fatTable, 0, container);
    // The FAT entries for the mini FAT sector, the directory sector and the FAT sector itself, in
    // the order the tail writes them.
    fatTable << kEndOfChain << kEndOfChain << kFatSect;
    QList<quint32> miniTable;
    appendChain(miniTable, 0, minis);

    CompoundFrame f;
    f.head = header(1, dir, miniFat, 1, kEndOfChain, 0, {fat});
    f.padding = container * kSector - size;
    f.tail = idSectors(miniTable);
    // The root's size is the container's used part, whole mini sectors. The stream starts at mini
    // sector 0, or has no chain when empty.
    f.tail += directory(name, container ? 0 : kEndOfChain, quint32(minis * kMiniSector),
                        minis ? 0 : kEndOfChain, quint32(size), clsid);
    f.tail += idSectors(fatTable);
    return f;
}

// Sectors: the stream, the directory, the FAT, the DIFAT.
CompoundFrame frameLarge(const QString& name, qint64 size, const QByteArray& clsid) {
    // The number of FAT sectors depends on the total sector count, which includes the FAT and
    // DIFAT sectors. So both are grown until they stop changing.
    const qint64 data = ceilDiv(size, kSector);
    qint64 fats = 0, difats = 0;
    for (;;) {
        // Example: size 10000 gives 20 data sectors. The first pass gives total 21, so 1 FAT
        // sector and no DIFAT. The second pass gives 22, still 1 FAT sector, and the loop stops.
        // The layout is then dir = 20 and the FAT at 21.
        const qint64 total = data + 1 + fats + difats;
        const qint64 f = ceilDiv(total, kIdsPerSector);
        // Each DIFAT sector holds 127 FAT ids plus the link to the next DIFAT sector.
        const qint64 d = f > kHeaderDifat ? ceilDiv(f - kHeaderDifat, kIdsPerSector - 1) : 0;
        if (f == fats && d == difats) break;
        fats = f;
        difats = d;
    }
    const quint32 dir = quint32(data);
    const quint32 firstFat = dir + 1;
    const quint32 firstDifat = quint32(firstFat + fats);

    QList<quint32> fatTable;
    fatTable.reserve(fats * kIdsPerSector);
    appendChain(fatTable, 0, data);
    fatTable << kEndOfChain;
    QList<quint32> fatIds;
    for (qint64 i = 0; i < fats; ++i) {
        fatTable << kFatSect;
        fatIds << quint32(firstFat + i);
    }
    for (qint64 i = 0; i < difats; ++i) fatTable << kDifSect;

    // Each DIFAT sector: 127 FAT sector ids, then the next DIFAT sector.
    QByteArray difat(difats * kSector, '\xFF');
    // Only FAT sectors past the header's 109 are listed here. The k-th extra one goes to sector k
    // / 127, slot k % 127.
    for (qint64 i = kHeaderDifat; i < fats; ++i) {
        const qint64 k = i - kHeaderDifat;
        put32(difat, (k / (kIdsPerSector - 1)) * kSector + (k % (kIdsPerSector - 1)) * 4,
              fatIds[i]);
    }
    // The last four bytes of each DIFAT sector link to the next one, and the final one ends the
    // chain.
    for (qint64 s = 0; s < difats; ++s)
        put32(difat, s * kSector + kSector - 4,
              s + 1 < difats ? quint32(firstDifat + s + 1) : kEndOfChain);

    CompoundFrame f;
    f.head = header(quint32(fats), dir, kEndOfChain, 0, difats ? firstDifat : kEndOfChain,
                    quint32(difats), fatIds);
    // The stream's own sectors come first, padded to whole sectors. There is no mini stream, so
    // the root has no chain and size 0.
    f.padding = data * kSector - size;
    f.tail = directory(name, kEndOfChain, 0, 0, quint32(size), clsid);
    f.tail += idSectors(fatTable);
    f.tail += difat;
    return f;
}

}  // namespace

CompoundFrame FrameSingleStream(const QString& streamName, qint64 streamSize,
                                const QByteArray& rootClsid) {
    // 4096 bytes and above always get sectors of their own. Below that, the stream goes into the
    // mini stream.
    if (streamSize < kMiniCutoff) return frameMini(streamName, streamSize, rootClsid);
    return frameLarge(streamName, streamSize, rootClsid);
}
