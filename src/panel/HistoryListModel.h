#pragma once

#include "history/Store.h"

#include <QAbstractListModel>
#include <QPointer>

namespace korvalt {

// The store's entries newest first, one row each, for the panel's list; it follows the store row
// by row, so a capture while the panel is open touches one row. A locked entry never shows its
// content.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };

    explicit HistoryListModel(Store *store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The entry shown in `row`; the row must be valid.
    const ClipboardItem &itemAt(int row) const;

private:
    void beginChange(const Store::RowChange &change);
    void endChange(const Store::RowChange &change);

    QPointer<Store> m_store;
};

} // namespace korvalt
