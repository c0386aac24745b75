/*
 * Builds each window class's text table from built-in rows, looks texts up in a language with
 * English as the fallback, and applies a language column to a window's widgets. The registry
 * merges the row spans once, on first use, and each TTextTable copies its class's sections when it
 * is built. A table with a master also takes the master table's dialog words. SetActiveLanguage
 * sends each non-empty text first to the setters registered for its key and otherwise to the
 * object with that objectName, handled by section. TextTableMaster stores itself as the current
 * dispatcher, which ActiveText and new tables read.
 */
#include "texttable.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include "texttable_data.h"

namespace {
// Built once, on first call, from the six built-in spans. RegisterTextRows later appends to this
// same hash, keeping data order within each window and section.
QHash<QString, TextSections>& registry() {
    static QHash<QString, TextSections> tables = [] {
        QHash<QString, TextSections> t;
        for (const auto& rows : {kMainFormTexts, kRecordsTexts, kCardsTexts, kAboneTexts,
                                  kIslemlerTexts, kComPortTexts}) {
            for (const TextRow& r : rows) {
                t[QString::fromUtf8(r.window)][r.section].append(
                    {QString::fromUtf8(r.key),
                     {QString::fromUtf8(r.english), QString::fromUtf8(r.turkish),
                      QString::fromUtf8(r.third)}});
            }
        }
        return t;
    }();
    return tables;
}

// One pointer shared by the whole program; the master built most recently is the one stored.
TextTableMaster*& currentMaster() {
    static TextTableMaster* master = nullptr;
    return master;
}

// Linear search that returns the first entry with the key, so a later duplicate key is never read.
const TextEntry* findEntry(const QList<TextEntry>& entries, const QString& key) {
    for (const TextEntry& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

// Text in column index (1..3), English when that one is empty.
QString withFallback(const TextEntry& e, int index) {
    // Language 1..3 selects texts[0..2]. For example, TSifreForm CHANGED asked for in language 3
    // finds an empty third column and returns the English "Your password was changed.".
    const QString& t = e.texts[index - 1];
    return t.isEmpty() ? e.texts[0] : t;
}

bool setStringProperty(QObject* o, const char* name, const QString& text) {
    const QMetaObject* mo = o->metaObject();
    const int i = mo->indexOfProperty(name);
    if (i < 0) return false;
    const QMetaProperty p = mo->property(i);
    // Only writable QString properties are written. A missing property, the wrong type or a failed
    // write returns false, so callers can try another property.
    if (!p.isWritable() || p.metaType().id() != QMetaType::QString) return false;
    return p.write(o, text);
}

// The caption of an element: what the user reads on it.
void setCaption(QObject* o, const QString& text) {
    // The order matters: a "caption" property wins first, and the specific widget types are tried
    // before the generic window title and the text/title properties.
    if (setStringProperty(o, "caption", text)) return;  // property grid rows
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(text);
    if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(text);
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(text);
    if (auto* a = qobject_cast<QAction*>(o)) return a->setText(text);
    if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(text);
    if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w->setWindowTitle(text);
    // A line edit keeps its text, because that text is the user's input.
    if (qobject_cast<QLineEdit*>(o)) return;  // its text is the user's
    if (!setStringProperty(o, "text", text)) setStringProperty(o, "title", text);
}

void setHint(QObject* o, const QString& text) {
    if (auto* w = qobject_cast<QWidget*>(o)) return w->setToolTip(text);
    if (auto* a = qobject_cast<QAction*>(o)) return a->setToolTip(text);
    setStringProperty(o, "toolTip", text);
}

// "vgKontorRow.Properties.Caption" -> ("vgKontorRow", "Caption").
std::pair<QString, QString> splitPath(const QString& key) {
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0) return {key, QString()};
    // With several dots, the middle parts are dropped; "a.b" gives ("a", "b").
    const qsizetype last = key.lastIndexOf(QLatin1Char('.'));
    return {key.left(dot), key.mid(last + 1)};
}
}  // namespace

// Works like Delphi's Format. After an explicit index, the next plain placeholder continues from
// that index plus one. For "%1:s %s" with three arguments, the result is args[1] followed by
// args[2]. For NO_PASSWORD, "%0:s" is used twice and "%1:s" takes the second argument.
QString FormatMessage(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size());
    int next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        // A lone '%' at the very end is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int index = -1;
        qsizetype digits = j;
        while (digits < n && format.at(digits).isDigit()) ++digits;
        // Digits count as an index only when a ':' follows them. In "\"%1\"" (DELETE_RECORD) the
        // '%' and the "1" stay literal, because '"' follows the digits.
        if (digits > j && digits < n && format.at(digits) == QLatin1Char(':')) {
            index = format.mid(j, digits - j).toInt();
            j = digits + 1;
        }
        if (j < n && (format.at(j) == QLatin1Char('s') || format.at(j) == QLatin1Char('d'))) {
            const int k = index >= 0 ? index : next;
            next = k + 1;
            // A placeholder whose argument is missing becomes empty instead of failing.
            out += k < args.size() ? args.at(k) : QString();
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

QString TableText(const QString& windowClass, TextSection section, const QString& key,
                  int language) {
    const TextEntry* e = findEntry(TextTableData(windowClass).value(section), key);
    // The language is clamped, so 0 reads English and 7 reads the third column.
    return e ? withFallback(*e, qBound(1, language, 3)) : QString();
}

QString ActiveText(const QString& windowClass, TextSection section, const QString& key) {
    const TextTableMaster* master = TextTableMaster::current();
    // Turkish (2) is used while no main window dispatcher exists.
    return TableText(windowClass, section, key, master ? master->ActiveLanguage() : 2);
}

const TextSections& TextTableData(const QString& windowClass) {
    static const TextSections empty;
    const auto& r = registry();
    const auto it = r.constFind(windowClass);
    // An unknown class gets one shared, empty static table.
    return it == r.cend() ? empty : *it;
}

// Tables that already exist keep the sections they copied; only tables built later see these rows.
void RegisterTextRows(std::span<const TextRow> rows) {
    auto& r = registry();
    for (const TextRow& row : rows) {
        r[QString::fromUtf8(row.window)][row.section].append(
            {QString::fromUtf8(row.key),
             {QString::fromUtf8(row.english), QString::fromUtf8(row.turkish),
              QString::fromUtf8(row.third)}});
    }
}

// --- TextTableMaster

TextTableMaster::TextTableMaster(TTextTable& masterTable) : table_(masterTable) {
    currentMaster() = this;
}

TextTableMaster::~TextTableMaster() {
    // Clears the pointer only if it is still this master. An older master destroyed after a newer
    // one leaves the newer one current.
    if (currentMaster() == this) currentMaster() = nullptr;
}

TextTableMaster* TextTableMaster::current() {
    return currentMaster();
}

int TextTableMaster::ActiveLanguage() const {
    return table_.ActiveLanguage();
}

// --- TTextTable

TTextTable::TTextTable(QWidget* window, const QString& windowClass, TextTableMaster* master)
    : window_(window), class_(windowClass), sections_(TextTableData(windowClass)), master_(master) {
    if (master) {
        const TextSections& words = master->table().sections();
        // The master table's dialog words replace any that this class has of its own, so every
        // linked window shows the same words.
        sections_[TextSection::stDlgsCaptions] = words.value(TextSection::stDlgsCaptions);
    }
}

void TTextTable::SetActiveLanguage(int n) {
    // The table starts at 2 with the widgets' built-in Turkish texts, so SetActiveLanguage(2)
    // applies nothing.
    if (n == index_) return;
    if (n < 1 || n > 3)
        throw LanguageError(QStringLiteral("%1: %2 is not a valid language index (1 to 3)")
                                .arg(class_)
                                .arg(n)
                                .toStdString());
    index_ = n;
    for (TextSection s :
         {TextSection::stCaptions, TextSection::stHints, TextSection::stDisplayLabels,
          TextSection::stMultiLines, TextSection::stOtherStrings, TextSection::stCollections}) {
        for (const TextEntry& e : sections_.value(s)) {
            const QString& text = e.texts[n - 1];
            // An empty text is skipped, not replaced with English. The element keeps the text of
            // the previous language, unlike the fallback used by GetTextOrDefault.
            if (!text.isEmpty()) apply(s, e, text);
        }
    }
}

void TTextTable::TakeOverLanguage() {
    if (master_) SetActiveLanguage(master_->ActiveLanguage());
}

QString TTextTable::GetTextOrDefault(const QString& key) const {
    const TextEntry* e = findEntry(sections_.value(TextSection::stStrings), key);
    return e ? withFallback(*e, index_) : QString();
}

QString TTextTable::DialogWord(const QString& key) const {
    const TextEntry* e = findEntry(sections_.value(TextSection::stDlgsCaptions), key);
    return e ? withFallback(*e, index_) : QString();
}

void TTextTable::registerTarget(const QString& key, Setter setter) {
    targets_[key].append({-1, std::move(setter)});
}

void TTextTable::registerTarget(TextSection section, const QString& key, Setter setter) {
    targets_[key].append({int(section), std::move(setter)});
}

void TTextTable::registerHeader(const QString& key, QAbstractItemModel* model, int section,
                                Qt::Orientation orientation) {
    QPointer<QAbstractItemModel> m(model);
    // Header texts come only from stCaptions entries. Through the QPointer, a deleted model turns
    // the setter into a no-op.
    registerTarget(TextSection::stCaptions, key, [m, section, orientation](const QString& text) {
        if (m) m->setHeaderData(section, orientation, text);
    });
}

// Example: `a, "c ""d""",` gives ["a", "c \"d\"", ""], and "," gives ["", ""]. An empty text gives
// an empty list. Any character up to ' ', control characters included, counts as a blank.
QStringList TTextTable::SplitCommaText(const QString& text) {
    // Items are separated by commas or blanks; a quoted item may hold both,
    // with "" for a quote.
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= ' ') ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An unquoted item ends at a blank or a comma. Text right after a closing quote starts
            // a new item, because blanks also separate items.
            while (i < n && text.at(i).unicode() > ' ' && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        out.append(item);
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            // A trailing comma adds an empty last item.
            if (i == n) out.append(QString());
        }
    }
    return out;
}

QObject* TTextTable::element(const QString& name) const {
    if (!window_ || name.isEmpty()) return nullptr;
    // The window itself matches by its objectName. Otherwise findChild searches recursively and
    // returns the first child with that name. After the window is deleted, the result is nullptr.
    if (window_->objectName() == name) return window_.data();
    return window_->findChild<QObject*>(name);
}

bool TTextTable::applyTarget(TextSection section, const QString& key, const QString& text) {
    const auto it = targets_.constFind(key);
    if (it == targets_.cend()) return false;
    bool any = false;
    // Every setter with a matching section runs. Returning true stops apply's default handling for
    // that key.
    for (const auto& [s, setter] : *it) {
        if (s == -1 || s == int(section)) {
            setter(text);
            any = true;
        }
    }
    return any;
}

void TTextTable::apply(TextSection section, const TextEntry& entry, const QString& text) {
    if (applyTarget(section, entry.key, text)) return;
    switch (section) {
        case TextSection::stCaptions:
            // An entry whose key is the class name, such as "TSifreForm", sets the window title.
            if (entry.key == class_) {
                if (window_) window_->setWindowTitle(text);
            } else if (QObject* o = element(entry.key)) {
                setCaption(o, text);
            }
            return;
        case TextSection::stHints:
            if (QObject* o = element(entry.key)) setHint(o, text);
            return;
        case TextSection::stDisplayLabels:
            return;  // data fields only take their labels through a registered target
        case TextSection::stMultiLines: {
            // Only the name before the first dot is looked up.
            QObject* o = element(splitPath(entry.key).first);
            const QStringList lines = SplitCommaText(text);
            if (auto* c = qobject_cast<QComboBox*>(o)) {
                const int current = c->currentIndex();
                c->clear();
                c->addItems(lines);
                // The old selected index is kept and clamped to the new count. With no items this
                // gives -1, meaning no selection.
                c->setCurrentIndex(qMin(current, c->count() - 1));
            } else if (auto* l = qobject_cast<QListWidget*>(o)) {
                l->clear();
                l->addItems(lines);
            } else if (auto* p = qobject_cast<QPlainTextEdit*>(o)) {
                p->setPlainText(lines.join(QLatin1Char('\n')));
            } else if (auto* t = qobject_cast<QTextEdit*>(o)) {
                t->setPlainText(lines.join(QLatin1Char('\n')));
            }
            return;
        }
        case TextSection::stOtherStrings: {
            const auto [name, property] = splitPath(entry.key);
            QObject* o = element(name);
            if (!o || property.isEmpty()) return;
            if (property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
                return setCaption(o, text);
            if (property.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
                return setHint(o, text);
            QString qtName = property;
            // The property's first letter is lowered to get the Qt name, so "Edit1.Text" writes
            // "text". Caption and Hint are handled above because they map to other Qt calls.
            qtName[0] = qtName[0].toLower();
            setStringProperty(o, qtName.toLatin1().constData(), text);
            return;
        }
        case TextSection::stCollections: {
            // "cxName.Properties.ListColumns[0].Caption": item 0 of the element.
            static const QRegularExpression index(QStringLiteral("\\[(\\d+)\\]"));
            const auto m = index.match(entry.key);
            if (!m.hasMatch()) return;
            bool ok = false;
            // The first "[n]" in the key gives the index. A number too large for int fails toInt
            // and the entry is ignored.
            const int i = m.captured(1).toInt(&ok);
            if (!ok) return;
            QObject* o = element(splitPath(entry.key).first);
            if (auto* v = qobject_cast<QAbstractItemView*>(o)) {
                // An index past the columns or items is ignored.
                if (v->model() && i < v->model()->columnCount())
                    v->model()->setHeaderData(i, Qt::Horizontal, text);
            } else if (auto* c = qobject_cast<QComboBox*>(o)) {
                if (i < c->count()) c->setItemText(i, text);
            }
            return;
        }
        case TextSection::stStrings:
        // Strings and dialog words are only fetched through GetTextOrDefault and DialogWord, never
        // applied to widgets.
        case TextSection::stDlgsCaptions:
            return;
    }
}
