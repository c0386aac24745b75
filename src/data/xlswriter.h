#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Writes an Excel 97-2003 workbook (.xls: BIFF8 in an OLE2 compound document)
// row by row, every cell a text. The first row of each sheet is the header.
//
// Rows do not stay in memory: the shared strings and the cell records are
// spooled to two temporary files in the target's folder, and finish() builds
// the file from them beside the target and renames it over the target, so
// the file appears whole or not at all. A sheet holds 65,536 rows, its header
// row included; further rows go on "<sheet name> 2", "<sheet name> 3", ...,
// each starting with the header row again. Texts longer than an Excel cell
// holds (32,767 characters) are cut. More than 256 columns, or more rows
// than the format's 2 GB hold, fail the export. Repeated texts share one
// string as far as a bounded look-up of recent texts (about 12 MB) finds them.
class TXlsWriter {
  public:
    static constexpr int kSheetRows = 65536;  // rows a sheet holds, its header row included
    static constexpr int kSheetColumns = 256;
    static constexpr int kCellChars = 32767;

    TXlsWriter(const QString& path, const QStringList& header,
               const QString& sheetName = QStringLiteral("İşlemler"));
    ~TXlsWriter();  // without a successful finish(): no file, no temporary files
    TXlsWriter(const TXlsWriter&) = delete;
    TXlsWriter& operator=(const TXlsWriter&) = delete;

    // False (with error()) once something failed; every later call fails too.
    bool addRow(const QStringList& cells);
    // Writes and commits the file; false with error(), leaving no file behind
    // (an existing target stays as it was).
    bool finish();
    // Why it failed, for the clerk: the file's path and the cause.
    QString error() const;

    // Writes (to the spools and to the file) fail, as on a full disk, once
    // they would take the writer past this many bytes in all.
    void setWriteLimit(qint64 bytes);

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
