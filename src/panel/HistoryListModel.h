#pragma once

#include <QAbstractListModel>
#include <QPointer>

namespace korvalt {

class Store;
struct ClipboardItem;

// The store's entries newest first, one row each, for the panel's list. A locked entry never
// shows its content.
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
    QPointer<Store> m_store;
};

} // namespace korvalt
