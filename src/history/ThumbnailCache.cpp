#include "history/ThumbnailCache.h"

#include "history/Store.h"

#include <QSet>

#include <memory>

namespace korvalt {

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache instance;
    return instance;
}

void ThumbnailCache::followRemovals(Store &store)
{
    // A reset names no rows: the entries missing after it are the ones it removed.
    auto beforeReset = std::make_shared<QList<ClipboardItem>>();
    QObject::connect(
        &store, &Store::rowsAboutToChange, &store, [this, &store, beforeReset](const Store::RowChange &change) {
            if (change.kind == Store::RowChange::Kind::removed) {
                for (qsizetype row = change.first; row <= change.last; ++row)
                    remove(store.items().at(row).idString());
            } else if (change.kind == Store::RowChange::Kind::reset) {
                *beforeReset = store.items();
            }
        });
    QObject::connect(&store, &Store::rowsChanged, &store, [this, &store, beforeReset](const Store::RowChange &change) {
        if (change.kind != Store::RowChange::Kind::reset)
            return;
        QSet<QUuid> kept;
        for (const ClipboardItem &item : store.items())
            kept.insert(item.id);
        for (const ClipboardItem &item : std::as_const(*beforeReset)) {
            if (!kept.contains(item.id))
                remove(item.idString());
        }
        beforeReset->clear();
    });
}

void ThumbnailCache::insert(const QString &key, const QImage &image, qsizetype cost)
{
    QMutexLocker locker(&m_mutex);
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_totalCost -= (*found)->cost;
        m_order.erase(*found);
        m_index.erase(found);
    }
    m_order.push_front({key, image, cost});
    m_index.insert(key, m_order.begin());
    m_totalCost += cost;
    evictBeyondLimits();
}

std::optional<QImage> ThumbnailCache::object(const QString &key)
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return std::nullopt;
    m_order.splice(m_order.begin(), m_order, *found);
    return m_order.front().image;
}

void ThumbnailCache::remove(const QString &key)
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return;
    m_totalCost -= (*found)->cost;
    m_order.erase(*found);
    m_index.erase(found);
}

qsizetype ThumbnailCache::count() const
{
    QMutexLocker locker(&m_mutex);
    return m_index.size();
}

qsizetype ThumbnailCache::totalCost() const
{
    QMutexLocker locker(&m_mutex);
    return m_totalCost;
}

void ThumbnailCache::evictBeyondLimits()
{
    while (!m_order.empty() && (m_index.size() > countLimit || m_totalCost > totalCostLimit)) {
        m_totalCost -= m_order.back().cost;
        m_index.remove(m_order.back().key);
        m_order.pop_back();
    }
}

} // namespace korvalt
