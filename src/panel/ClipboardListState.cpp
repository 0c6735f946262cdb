#include "panel/ClipboardListState.h"

#include "history/Store.h"

#include <algorithm>
#include <utility>

namespace korvalt {
namespace {

// Whether two lists show the same: the same entries in the same order with the same flags.
// Contents under one id change only with the flags, so the (large) contents are not compared.
bool sameEntries(const QList<ClipboardItem> &a, const QList<ClipboardItem> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ClipboardItem &x, const ClipboardItem &y) {
        return x.id == y.id && x.pinned == y.pinned && x.locked == y.locked && x.isEncrypted == y.isEncrypted;
    });
}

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
    , m_store(&store)
    , m_shown(filteredItems())
    , m_history(store.items())
{
    connect(&store, &Store::itemsChanged, this, &ClipboardListState::storeChanged);
}

QList<ClipboardItem> ClipboardListState::filteredItems() const
{
    if (!m_store)
        return {};
    return korvalt::filteredItems(m_store->items(), m_category, m_query);
}

std::optional<ClipboardItem> ClipboardListState::selectedItem() const
{
    const QList<ClipboardItem> shown = filteredItems();
    if (m_selectedIndex < 0 || m_selectedIndex >= shown.size())
        return std::nullopt;
    return shown.at(m_selectedIndex);
}

void ClipboardListState::setQuery(const QString &query)
{
    m_query = query;
    filterChanged(std::exchange(m_shown, filteredItems()));
    emit queryChanged(m_query);
}

void ClipboardListState::setCategory(ClipboardItem::Kind category)
{
    m_category = category;
    filterChanged(std::exchange(m_shown, filteredItems()));
    emit categoryChanged(m_category);
}

void ClipboardListState::filterChanged(const QList<ClipboardItem> &before)
{
    // The clamping handler belongs to the rows: it runs only while they were and are on view.
    if (before.isEmpty() || m_shown.isEmpty() || sameEntries(before, m_shown))
        return;
    clampTo(m_shown.size());
}

void ClipboardListState::storeChanged()
{
    if (!m_store || sameEntries(m_history, m_store->items()))
        return;
    m_history = m_store->items();
    const QList<ClipboardItem> before = std::exchange(m_shown, filteredItems());
    if (before.isEmpty() || m_shown.isEmpty())
        return;
    const QList<ClipboardItem> &items = m_store->items();
    const QUuid newest = items.constFirst().id;
    for (const ClipboardItem &item : std::as_const(m_shown)) {
        if (item.id == newest) {
            emit scrollRequested(newest, ScrollAnchor::top, newestRowScrollMs);
            break;
        }
    }
    if (m_selectedIndex >= items.size())
        clampTo(items.size());
    filterChanged(before);
}

void ClipboardListState::clampTo(qsizetype count)
{
    if (m_selectedIndex >= count)
        setSelectedIndex(count > 0 ? int(count - 1) : 0);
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
    // One filtering pass: with a search text it opens every locked entry.
    const QList<ClipboardItem> shown = filteredItems();
    const int target = m_selectedIndex + step;
    if (target < 0 || target >= shown.size())
        return;
    setSelectedIndex(target);
    emit scrollRequested(shown.at(target).id, ScrollAnchor::center, selectionAnimationMs);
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
