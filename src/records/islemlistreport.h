#pragma once

#include <QDateTime>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "receipt.h"

class QPagedPaintDevice;

// The report feed "fr_uds_IslemList": the rows the operations grid shows, in
// its order, walked with the row cursor IslemListRow.
class TIslemListFeed {
  public:
    // The 31 values (grid order) of displayed row `row`.
    using RowAt = std::function<QVariantList(qint64 row)>;
    TIslemListFeed(qint64 rowCount, RowAt rowAt);

    // The 31 field names, in grid order.
    static const QStringList& FieldNames();

    void First() { IslemListRow = 0; }
    void Next() { ++IslemListRow; }
    void Prior() { --IslemListRow; }
    bool Eof() const { return IslemListRow >= rowCount_; }
    qint64 rowCount() const { return rowCount_; }
    // The value of a field of the current row (any letter case); "HATA" for
    // a name that is no field.
    void GetValue(const QString& name, QVariant& value) const;

    qint64 IslemListRow = 0;

  private:
    const QVariantList& current() const;
    qint64 rowCount_;
    RowAt rowAt_;
    mutable qint64 cachedRow_ = -1;
    mutable QVariantList cached_;
};

// What the report asks the operations window for, beside the feed's fields.
struct TIslemListVariables {
    QString SITENIN_ADI;       // the site name of the settings
    QString BASLANGIC_TARIHI;  // the start date, short date format
    QString BITIS_TARIHI;      // the end date
    QString ABONE_ISMI;        // the name filter's text
    // The variable of that name (any letter case); nothing for other names.
    std::optional<QString> value(const QString& name) const;
};

// The list report "frIslemList": A4 portrait, a title on the first page, the
// column captions on every page, a 5 mm line per row with every other line
// shaded, the totals after the last line, the print date and "page / pages"
// at the foot of every page.
class TIslemListReport {
  public:
    // Lays out every page from the feed, walking it from its first row.
    void Prepare(TIslemListFeed& feed, const TIslemListVariables& vars, const QDateTime& printedAt);
    const QList<TPreparedPage>& pages() const { return pages_; }

    static QPageLayout PageLayout();
    // Paints every prepared page on a printer or PDF writer set to PageLayout().
    bool Paint(QPagedPaintDevice& device) const;
    // Saves the prepared pages as a PDF, whole or not at all.
    TReceiptResult ExportPdf(const QString& path) const;

    // Lines of data on the first page (below the title) and on the others.
    static int LinesOnFirstPage();
    static int LinesOnPage();

  private:
    QList<TPreparedPage> pages_;
};
