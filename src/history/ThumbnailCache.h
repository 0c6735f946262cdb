#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <list>
#include <optional>

namespace korvalt {

class Store;

// Process-wide cache of entry thumbnails keyed by the entry's upper-case id text. The least
// recently used thumbnails are evicted beyond the count or the total cost limit.
class ThumbnailCache {
public:
    static constexpr qsizetype countLimit = 100;
    static constexpr qsizetype totalCostLimit = 52'428'800;
    static constexpr double thumbnailSize = 240.0;

    static ThumbnailCache &shared();

    void insert(const QString &key, const QImage &image, qsizetype cost);
    std::optional<QImage> object(const QString &key);
    void remove(const QString &key);
    // Drops the thumbnail of each entry the store removes, for as long as the store lives.
    void followRemovals(Store &store);

    qsizetype count() const;
    qsizetype totalCost() const;

private:
    struct Entry {
        QString key;
        QImage image;
        qsizetype cost;
    };
    using Order = std::list<Entry>; // most recently used first

    void evictBeyondLimits();

    mutable QMutex m_mutex;
    Order m_order;
    QHash<QString, Order::iterator> m_index;
    qsizetype m_totalCost = 0;
};

} // namespace korvalt
