#include "history/ThumbnailCache.h"

#include <gtest/gtest.h>

using namespace korvalt;

namespace {
QString key(int n)
{
    return QStringLiteral("KEY-%1").arg(n);
}
} // namespace

TEST(ThumbnailCache, EvictsTheLeastRecentlyUsedBeyondTheCountLimit)
{
    ThumbnailCache cache;
    const QImage image(1, 1, QImage::Format_ARGB32);
    for (int i = 0; i < ThumbnailCache::countLimit; ++i)
        cache.insert(key(i), image, 1);
    ASSERT_TRUE(cache.object(key(0))); // now the most recently used
    cache.insert(key(1000), image, 1);
    EXPECT_EQ(cache.count(), ThumbnailCache::countLimit);
    EXPECT_TRUE(cache.object(key(0)));
    EXPECT_FALSE(cache.object(key(1)));
}

TEST(ThumbnailCache, EvictsBeyondTheCostLimitAndRemovesByKey)
{
    ThumbnailCache cache;
    const QImage image(1, 1, QImage::Format_ARGB32);
    const qsizetype third = ThumbnailCache::totalCostLimit / 3;
    for (int i = 0; i < 4; ++i)
        cache.insert(key(i), image, third);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_FALSE(cache.object(key(0)));
    cache.remove(key(2));
    cache.remove(key(99));
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.totalCost(), 2 * third);
    cache.insert(key(3), image, 5); // replacing an entry replaces its cost
    EXPECT_EQ(cache.totalCost(), third + 5);
}
