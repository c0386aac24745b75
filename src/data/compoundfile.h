#pragma once

#include <QByteArray>
#include <QString>

// The frame of an OLE2 compound document (version 3, 512-byte sectors) that
// holds a single stream under the root storage. The file is
//   head + the stream's bytes + padding zero bytes + tail
// so the stream itself can be copied in from anywhere without being held in
// memory. A stream under 4096 bytes lives in the mini stream, as the format
// requires; a larger one in sectors of its own, with a FAT and, past 109 FAT
// sectors (about 7 MB), DIFAT sectors.
struct CompoundFrame {
    QByteArray head;
    qint64 padding = 0;
    QByteArray tail;
};

// streamSize must be below 2^31.
CompoundFrame FrameSingleStream(const QString& streamName, qint64 streamSize,
                                const QByteArray& rootClsid = {});
