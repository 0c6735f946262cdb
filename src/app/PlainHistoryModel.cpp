#include "app/PlainHistoryModel.h"

#include "app/LanguageManager.h"
#include "app/Theme.h"
#include "app/ThemeManager.h"
#include "history/NotificationCenter.h"
#include "history/Store.h"

#include <QListView>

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

void applyTheme(QListView *list)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Text, Theme::primaryTextColor());
    palette.setColor(QPalette::Highlight, Theme::selectedFillColor());
    palette.setColor(QPalette::HighlightedText, Theme::primaryTextColor());
    list->setPalette(palette);
}

} // namespace

PlainHistoryModel::PlainHistoryModel(Store *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    connect(store, &Store::itemsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int PlainHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store ? 0 : static_cast<int>(m_store->items().size());
}

QVariant PlainHistoryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const ClipboardItem &item = m_store->items().at(index.row());
    if (item.locked)
        return localized(QStringLiteral("locked.title"));
    if (item.kind == ClipboardItem::Kind::image)
        return localized(QStringLiteral("category.image"));
    return firstLine(item.text().value_or(QString {}));
}

QListView *makePlainHistoryList(Store *store)
{
    auto *list = new QListView;
    list->setModel(new PlainHistoryModel(store, list));
    list->setFont(Theme::bodyFont());
    applyTheme(list);
    NotificationCenter::defaultCenter().addObserver(
        Notifications::themeDidChange, [list](const QVariantMap &) { applyTheme(list); },
        NotificationCenter::Delivery::mainQueue, list);
    list->setFrameShape(QFrame::NoFrame);
    list->setAttribute(Qt::WA_TranslucentBackground);
    list->viewport()->setAutoFillBackground(false);
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

} // namespace korvalt
