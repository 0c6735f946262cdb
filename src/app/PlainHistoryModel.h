#pragma once

#include <QAbstractListModel>
#include <QPointer>

class QListView;

namespace korvalt {

class Store;

// The history's entries newest first, one line each: the stand-in for the panel's list. A locked
// entry never shows its content.
class PlainHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PlainHistoryModel(Store *store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QPointer<Store> m_store;
};

// A frameless, clear list over the model in the theme's text style, ready for the panel's card.
QListView *makePlainHistoryList(Store *store);

} // namespace korvalt
