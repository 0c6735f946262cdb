#include "core/MainQueue.h"

#include "support/EventLoop.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace korvalt;

TEST(RunOnMain, NeverRunsInsideCaller)
{
    bool ran = false;
    runOnMain([&] { ran = true; });
    EXPECT_FALSE(ran);
    test::drainMainQueue();
    EXPECT_TRUE(ran);
}

TEST(RunOnMain, KeepsOrderAndReachesMainThreadFromWorker)
{
    std::vector<int> order;
    std::atomic<bool> onMain {true};
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < 3; ++i)
            runOnMain([&, i] {
                order.push_back(i);
                onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
            });
    });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_TRUE(test::processEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2}));
    EXPECT_TRUE(onMain);
}

TEST(RunOnMainAfter, ZeroDelayStillDeferred)
{
    bool ran = false;
    runOnMainAfter(0.0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(test::processEventsUntil([&] { return ran; }));
}
