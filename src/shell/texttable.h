#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <span>
#include <stdexcept>

class QAbstractItemModel;
class TTextTable;

// Sections of a window's text table, in the order in which a language switch
// applies them (strings and dialog words are fetched, never applied).
enum class TextSection {
    stCaptions,
    stHints,
    stDisplayLabels,
    stMultiLines,
    stOtherStrings,
    stCollections,
    stStrings,
    stDlgsCaptions,
};

// One row of the built-in text data: window class, section, key and the three
// columns (English, Turkish, third), UTF-8.
struct TextRow {
    const char* window;
    TextSection section;
    const char* key;
    const char* english;
    const char* turkish;
    const char* third = "";
};

struct TextEntry {
    QString key;
    std::array<QString, 3> texts;  // column 1..3 at index 0..2
};

// A window's sections, each a list of entries in data order.
using TextSections = QMap<TextSection, QList<TextEntry>>;

// Fills a message's placeholders in order: "%s" and "%d" take the next
// argument, "%0:s" and "%1:d" the argument of that index, "%%" is a percent
// sign. A placeholder without its argument becomes empty.
QString FormatMessage(const QString& format, const QStringList& args);

// A text of a window class's table in a language (1 to 3), English when that
// one is empty; empty when the key is missing.
QString TableText(const QString& windowClass, TextSection section, const QString& key,
                  int language);
// A text of a window class's table in the program's active language (the main
// window's; Turkish before it exists), English when that one is empty: for
// texts that several windows share.
QString ActiveText(const QString& windowClass, TextSection section, const QString& key);

// The built-in texts of a window class (texts_*.cpp); empty for an unknown class.
const TextSections& TextTableData(const QString& windowClass);
// Rows of further windows, for code outside this library; later rows of the same
// window, section and key do not replace earlier ones.
void RegisterTextRows(std::span<const TextRow> rows);

// The main window's dispatcher: the master table's index is the active
// language of the program, and its dialog words go to every linked table.
class TextTableMaster : public QObject {
    Q_OBJECT
  public:
    explicit TextTableMaster(TTextTable& masterTable);
    ~TextTableMaster() override;

    // The dispatcher of the main window while it exists, else nullptr.
    static TextTableMaster* current();

    int ActiveLanguage() const;
    TTextTable& table() const { return table_; }
    // The dispatcher's own index, always 2.
    int DispatcherLanguage() const { return 2; }

  private:
    TTextTable& table_;
};

// A language index outside 1 to 3.
class LanguageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The text table of one window instance. Created at language 2, the built-in
// (Turkish) texts the widgets are made with; a switch applies the entries of
// the new column to the window's elements, found by objectName.
class TTextTable {
  public:
    using Setter = std::function<void(const QString&)>;

    // The table of `window`, whose texts are those of `windowClass`. With a
    // master it joins the main window's dispatcher and copies its dialog words;
    // the login dialog passes nullptr.
    TTextTable(QWidget* window, const QString& windowClass,
               TextTableMaster* master = TextTableMaster::current());
    TTextTable(const TTextTable&) = delete;
    TTextTable& operator=(const TTextTable&) = delete;

    QString windowClass() const { return class_; }
    int ActiveLanguage() const { return index_; }
    // Same index: nothing. Outside 1..3: LanguageError, nothing changes.
    // Otherwise the sections are applied in order; empty texts change nothing.
    void SetActiveLanguage(int n);
    // Sets the master's language (nothing without a master).
    void TakeOverLanguage();

    // Text of stStrings in the current language, English when that is empty,
    // empty when the key is missing.
    QString GetTextOrDefault(const QString& key) const;
    // A standard dialog word ("Warning", "Yes To All") in the current language.
    QString DialogWord(const QString& key) const;

    // Elements that are not widgets with a name (grid columns, property grid
    // rows, data fields): the entry with this key calls the setter. Without a
    // section, the key matches in every applied section.
    void registerTarget(const QString& key, Setter setter);
    void registerTarget(TextSection section, const QString& key, Setter setter);
    // A header section of a model ("UserGridDBTableView1ISIM" -> column 0).
    void registerHeader(const QString& key, QAbstractItemModel* model, int section,
                        Qt::Orientation orientation = Qt::Horizontal);

    const TextSections& sections() const { return sections_; }
    // A stored multi-line text ("a,b,\"c d\"") as its lines.
    static QStringList SplitCommaText(const QString& text);

  private:
    void apply(TextSection section, const TextEntry& entry, const QString& text);
    bool applyTarget(TextSection section, const QString& key, const QString& text);
    QObject* element(const QString& name) const;

    QPointer<QWidget> window_;
    QString class_;
    TextSections sections_;
    int index_ = 2;
    QPointer<TextTableMaster> master_;
    QHash<QString, QList<std::pair<int, Setter>>> targets_;  // section -1: any
};
