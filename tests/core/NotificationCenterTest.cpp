#include "core/NotificationCenter.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvalt;

TEST(NotificationCenter, PostingThreadDeliveryIsSynchronousAndByName)
{
    NotificationCenter center;
    QVariantMap received;
    int others = 0;
    center.addObserver(QStringLiteral("A"), [&](const QVariantMap &info) { received = info; });
    center.addObserver(QStringLiteral("B"), [&](const QVariantMap &) { ++others; });
    center.post(QStringLiteral("A"), {{QStringLiteral("k"), QStringLiteral("v")}});
    EXPECT_EQ(received.value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    EXPECT_EQ(others, 0);
}

TEST(NotificationCenter, MainQueueDeliveryRunsLater)
{
    NotificationCenter center;
    int calls = 0;
    center.addObserver(
        QStringLiteral("A"), [&](const QVariantMap &) { ++calls; }, NotificationCenter::Delivery::mainQueue);
    center.post(QStringLiteral("A"));
    EXPECT_EQ(calls, 0);
    test::drainMainQueue();
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovedAndOrphanedObserversHearNothing)
{
    NotificationCenter center;
    int removedCalls = 0;
    int ownedCalls = 0;
    const auto token = center.addObserver(QStringLiteral("A"), [&](const QVariantMap &) { ++removedCalls; });
    auto owner = std::make_unique<QObject>();
    center.addObserver(
        QStringLiteral("A"), [&](const QVariantMap &) { ++ownedCalls; }, NotificationCenter::Delivery::postingThread,
        owner.get());
    center.removeObserver(token);
    owner.reset();
    center.post(QStringLiteral("A"));
    EXPECT_EQ(removedCalls, 0);
    EXPECT_EQ(ownedCalls, 0);
}

TEST(NotificationCenter, HandlerMayPostAndRegister)
{
    NotificationCenter center;
    int second = 0;
    center.addObserver(QStringLiteral("A"), [&](const QVariantMap &) {
        center.addObserver(QStringLiteral("B"), [&](const QVariantMap &) { ++second; });
        center.post(QStringLiteral("B"));
    });
    center.post(QStringLiteral("A"));
    EXPECT_EQ(second, 1);
}
