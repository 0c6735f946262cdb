#include "panel/ClipboardListState.h"

#include "history/Store.h"

#include <algorithm>
#include <utility>

namespace korvalt {
namespace {

bool containsIgnoringCase(const std::optional<QString> &haystack, const QString &query)
{
    return haystack && haystack->contains(query, Qt::CaseInsensitive);
}

} // namespace

bool matchesQuery(const ClipboardItem &item, const QString &query)
{
    if (query.isEmpty())
        return true;
    // A search must not tell what a locked entry holds, letter by letter, nor open its seal.
    if (item.locked)
        return false;
    if (containsIgnoringCase(item.text(), query))
        return true;
    const std::optional<QUrl> fileURL = item.fileURL();
    return fileURL && containsIgnoringCase(fileURL->fileName(), query);
}

bool isShown(const ClipboardItem &item, ClipboardItem::Kind category, const QString &query)
{
    if (category != ClipboardItem::Kind::all && item.kind != category)
        return false;
    return matchesQuery(item, query);
}

QList<ClipboardItem> filteredItems(
    const QList<ClipboardItem> &items, ClipboardItem::Kind category, const QString &query)
{
    QList<ClipboardItem> result;
    for (const ClipboardItem &item : items) {
        if (isShown(item, category, query))
            result.append(item);
    }
    return result;
}

EmptyState emptyStateFor(const QString &query)
{
    if (query.isEmpty())
        return {"clipboard", QStringLiteral("empty.noItems"), QStringLiteral("empty.getStarted")};
    return {"magnifyingglass", QStringLiteral("empty.noResults"), QStringLiteral("empty.tryDifferent")};
}

ClipboardListState::ClipboardListState(Store &store, QObject *parent)
    : QObject(parent)
    , m_history(&store)
    , m_rows(m_history)
    , m_rowsOnView(m_rows.rowCount() > 0)
{
    // The filter model follows the history first: these see the rows on view as they now are.
    connect(&m_history, &QAbstractItemModel::rowsInserted, this, &ClipboardListState::storeChanged);
    connect(&m_history, &QAbstractItemModel::rowsRemoved, this, &ClipboardListState::storeChanged);
    connect(&m_history, &QAbstractItemModel::rowsMoved, this, &ClipboardListState::storeChanged);
    connect(&m_history, &QAbstractItemModel::dataChanged, this, &ClipboardListState::storeChanged);
    connect(&m_history, &QAbstractItemModel::modelReset, this, &ClipboardListState::storeChanged);
}

QList<ClipboardItem> ClipboardListState::filteredItems() const
{
    QList<ClipboardItem> shown;
    shown.reserve(m_rows.rowCount());
    for (int row = 0; row < m_rows.rowCount(); ++row)
        shown.append(m_rows.itemAt(row));
    return shown;
}

std::optional<ClipboardItem> ClipboardListState::selectedItem() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_rows.rowCount())
        return std::nullopt;
    return m_rows.itemAt(m_selectedIndex);
}

void ClipboardListState::setQuery(const QString &query)
{
    m_query = query;
    filterChanged();
    emit queryChanged(m_query);
}

void ClipboardListState::setCategory(ClipboardItem::Kind category)
{
    m_category = category;
    filterChanged();
    emit categoryChanged(m_category);
}

bool ClipboardListState::rowsStayedOnView()
{
    const bool before = std::exchange(m_rowsOnView, m_rows.rowCount() > 0);
    return before && m_rowsOnView;
}

void ClipboardListState::filterChanged()
{
    m_rows.setFilter(m_category, m_query);
    m_rowsOnView = m_rows.rowCount() > 0;
    clampToRows();
}

void ClipboardListState::storeChanged()
{
    // Scrolling belongs to the rows: it runs only while they were and are on view.
    if (rowsStayedOnView() && m_rows.mapFromSource(m_history.index(0)).isValid())
        emit scrollRequested(m_history.itemAt(0).id, ScrollAnchor::top, newestRowScrollMs);
    clampToRows();
}

void ClipboardListState::clampToRows()
{
    // The empty state keeps the selection for the rows' return.
    const int count = m_rows.rowCount();
    if (count > 0 && m_selectedIndex >= count)
        setSelectedIndex(count - 1);
}

void ClipboardListState::setSelectedIndex(int index)
{
    if (m_selectedIndex == index)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged(index);
}

void ClipboardListState::moveSelection(int step)
{
    const int target = m_selectedIndex + step;
    if (target < 0 || target >= m_rows.rowCount())
        return;
    setSelectedIndex(target);
    emit scrollRequested(m_rows.itemAt(target).id, ScrollAnchor::center, selectionAnimationMs);
}

bool ClipboardListState::handleKey(Key key)
{
    switch (key) {
    case Key::up:
        moveSelection(-1);
        break;
    case Key::down:
        moveSelection(+1);
        break;
    case Key::enter:
    case Key::space:
    case Key::backspace:
        if (const std::optional<ClipboardItem> item = selectedItem()) {
            if (key == Key::enter)
                emit pasteRequested(*item);
            else if (key == Key::space)
                emit copyRequested(*item);
            else
                emit deleteRequested(*item);
        }
        break;
    }
    return true;
}

} // namespace korvalt
