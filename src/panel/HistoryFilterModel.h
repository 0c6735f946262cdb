#pragma once

#include "history/ClipboardItem.h"

#include <QSortFilterProxyModel>

namespace korvalt {

class HistoryListModel;

// The rows of the history list model that the kind filter and the search text keep, in the
// store's order. It passes the source's row changes on row by row.
class HistoryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit HistoryFilterModel(HistoryListModel &source, QObject *parent = nullptr);

    void setFilter(ClipboardItem::Kind category, const QString &query);
    // The entry shown in `row`; the row must be valid.
    const ClipboardItem &itemAt(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    HistoryListModel &m_source;
    ClipboardItem::Kind m_category = ClipboardItem::Kind::all;
    QString m_query;
};

} // namespace korvalt
