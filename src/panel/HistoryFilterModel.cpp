#include "panel/HistoryFilterModel.h"

#include "panel/ClipboardListState.h"
#include "panel/HistoryListModel.h"

namespace korvalt {

HistoryFilterModel::HistoryFilterModel(HistoryListModel &source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(&source);
    // Entries change in place only through their flags; filtering afresh hides an entry locked
    // under a search, and shows one unlocked.
    setDynamicSortFilter(true);
}

void HistoryFilterModel::setFilter(ClipboardItem::Kind category, const QString &query)
{
    if (category == m_category && query == m_query)
        return;
    m_category = category;
    m_query = query;
    invalidateRowsFilter();
}

const ClipboardItem &HistoryFilterModel::itemAt(int row) const
{
    return m_source.itemAt(mapToSource(index(row, 0)).row());
}

bool HistoryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return isShown(m_source.itemAt(sourceRow), m_category, m_query);
}

} // namespace korvalt
