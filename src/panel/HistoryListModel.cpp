#include "panel/HistoryListModel.h"

#include "history/Store.h"
#include "theme/LanguageManager.h"

namespace korvalt {
namespace {

// Enough for one line of the panel; a huge single-line text would otherwise be laid out whole.
constexpr qsizetype previewLength = 300;

QString firstLine(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    const qsizetype newline = trimmed.left(previewLength).indexOf(QLatin1Char('\n'));
    return trimmed.left(newline < 0 ? previewLength : newline).trimmed().toString();
}

} // namespace

HistoryListModel::HistoryListModel(Store *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    connect(store, &Store::rowsAboutToChange, this, &HistoryListModel::beginChange);
    connect(store, &Store::rowsChanged, this, &HistoryListModel::endChange);
    connect(store, &QObject::destroyed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

void HistoryListModel::beginChange(const Store::RowChange &change)
{
    const int first = static_cast<int>(change.first);
    const int last = static_cast<int>(change.last);
    switch (change.kind) {
    case Store::RowChange::Kind::inserted:
        beginInsertRows({}, first, last);
        break;
    case Store::RowChange::Kind::removed:
        beginRemoveRows({}, first, last);
        break;
    case Store::RowChange::Kind::moved:
        beginMoveRows({}, first, last, {}, static_cast<int>(change.destination));
        break;
    case Store::RowChange::Kind::reset:
        beginResetModel();
        break;
    case Store::RowChange::Kind::updated:
        break;
    }
}

void HistoryListModel::endChange(const Store::RowChange &change)
{
    switch (change.kind) {
    case Store::RowChange::Kind::inserted:
        endInsertRows();
        break;
    case Store::RowChange::Kind::removed:
        endRemoveRows();
        break;
    case Store::RowChange::Kind::moved:
        endMoveRows();
        break;
    case Store::RowChange::Kind::reset:
        endResetModel();
        break;
    case Store::RowChange::Kind::updated:
        emit dataChanged(index(static_cast<int>(change.first)), index(static_cast<int>(change.last)));
        break;
    }
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store ? 0 : static_cast<int>(m_store->items().size());
}

const ClipboardItem &HistoryListModel::itemAt(int row) const
{
    return m_store->items().at(row);
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ClipboardItem &item = itemAt(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case Qt::DisplayRole:
        if (item.locked)
            return localized(QStringLiteral("locked.title"));
        if (item.kind == ClipboardItem::Kind::image)
            return localized(QStringLiteral("category.image"));
        return firstLine(item.text().value_or(QString {}));
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, QByteArrayLiteral("itemID"));
    return names;
}

} // namespace korvalt
