#pragma once

#include "history/ClipboardItem.h"
#include "panel/HistoryFilterModel.h"
#include "panel/HistoryListModel.h"
#include "theme/Symbols.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace korvalt {

class Store;

// The search rule: an empty query matches everything (a query of spaces is searched for as
// typed); otherwise the entry's text, or the name of its file, contains the query ignoring case.
// A locked entry matches only the empty query: nothing sealed is opened to search it.
bool matchesQuery(const ClipboardItem &item, const QString &query);
// Whether the entry is on view: of the chosen kind (any for `all`) and matching the query.
bool isShown(const ClipboardItem &item, ClipboardItem::Kind category, const QString &query);
// The entries on view, in the store's order: of the chosen kind (any for `all`) and matching.
QList<ClipboardItem> filteredItems(
    const QList<ClipboardItem> &items, ClipboardItem::Kind category, const QString &query);

// What the list shows in place of rows; it depends only on whether a search text is typed.
struct EmptyState {
    Symbol symbol;
    QString titleKey;
    QString subtitleKey;
};
EmptyState emptyStateFor(const QString &query);

// The history list's view state: search text, kind filter and the keyboard selection, an index
// into the entries on view (the rows of `rows()`, filtered once per change of the filter). It
// follows the store row by row: a change of the history scrolls the newest row to the top while
// rows were and are on view, and the selection stays within the rows on view (the empty state
// keeps it as it was).
class ClipboardListState : public QObject {
    Q_OBJECT
public:
    enum class Key { up, down, enter, space, backspace };
    enum class ScrollAnchor { center, top };
    Q_ENUM(ScrollAnchor)
    static constexpr int selectionAnimationMs = 150;
    static constexpr int newestRowScrollMs = 180;

    explicit ClipboardListState(Store &store, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    ClipboardItem::Kind category() const { return m_category; }
    int selectedIndex() const { return m_selectedIndex; }
    void setQuery(const QString &query);
    void setCategory(ClipboardItem::Kind category);

    // The store's entries that the filter keeps, in its order.
    HistoryFilterModel &rows() { return m_rows; }
    QList<ClipboardItem> filteredItems() const;
    // The entry on view at the selection; none when the index lies outside the rows.
    std::optional<ClipboardItem> selectedItem() const;

    // Moves by one row (-1 or +1); no wrapping at either end.
    void moveSelection(int step);
    // The five list keys; every one counts as handled, whether or not it did anything.
    bool handleKey(Key key);

signals:
    void queryChanged(const QString &query);
    void categoryChanged(korvalt::ClipboardItem::Kind category);
    void selectedIndexChanged(int index);
    void scrollRequested(const QUuid &id, korvalt::ClipboardListState::ScrollAnchor anchor, int durationMs);
    // Return, space and Delete on the selected entry.
    void pasteRequested(const korvalt::ClipboardItem &item);
    void copyRequested(const korvalt::ClipboardItem &item);
    void deleteRequested(const korvalt::ClipboardItem &item);

private:
    void storeChanged();
    void filterChanged();
    // Whether rows were on view before the latest change of the history and are after it.
    bool rowsStayedOnView();
    // Brings a selection beyond the rows on view back to the last one.
    void clampToRows();
    void setSelectedIndex(int index);

    HistoryListModel m_history;
    HistoryFilterModel m_rows;
    QString m_query;
    ClipboardItem::Kind m_category = ClipboardItem::Kind::all;
    int m_selectedIndex = 0;
    bool m_rowsOnView = false;
};

} // namespace korvalt
