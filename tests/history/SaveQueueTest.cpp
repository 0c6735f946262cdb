#include "history/SaveQueue.h"

#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <future>

using namespace korvalt;
using namespace std::chrono_literals;

namespace {

class SaveQueueTest : public ::testing::Test {
protected:
    void record(int value)
    {
        std::lock_guard lock(mutex);
        ran.push_back(value);
    }
    std::vector<int> recorded()
    {
        std::lock_guard lock(mutex);
        return ran;
    }

    std::shared_ptr<test::ManualSaveClock> clock = std::make_shared<test::ManualSaveClock>();
    SaveQueue queue {QStringLiteral("test.Save"), clock};
    std::mutex mutex;
    std::vector<int> ran;
};

} // namespace

TEST_F(SaveQueueTest, DelayedWorkRunsWhenItsTimeComesInDueOrder)
{
    queue.asyncAfter(300ms, [this] { record(3); });
    queue.asyncAfter(100ms, [this] { record(1); });
    queue.asyncAfter(100ms, [this] { record(2); });
    queue.sync([] {});
    EXPECT_TRUE(recorded().empty());

    clock->advance(100ms);
    queue.sync([] {});
    EXPECT_EQ(recorded(), (std::vector<int> {1, 2}));

    clock->advance(200ms);
    queue.sync([] {});
    EXPECT_EQ(recorded(), (std::vector<int> {1, 2, 3}));
}

TEST_F(SaveQueueTest, CancelledWorkNeverRuns)
{
    auto item = queue.asyncAfter(100ms, [this] { record(1); });
    item->cancel();
    clock->advance(1s);
    queue.sync([] {});
    EXPECT_TRUE(recorded().empty());
}

// A save's work holds the whole sealed history: it must not stay in memory once it is no longer needed.
TEST_F(SaveQueueTest, WorkIsReleasedWhenCancelledAndWhenItHasRun)
{
    auto cancelledBytes = std::make_shared<QByteArray>("sealed");
    auto ranBytes = std::make_shared<QByteArray>("sealed");
    const std::weak_ptr<QByteArray> cancelled = cancelledBytes, ran = ranBytes;
    auto cancelledItem = queue.asyncAfter(100ms, [bytes = std::move(cancelledBytes)] {});
    auto ranItem = queue.asyncAfter(100ms, [bytes = std::move(ranBytes)] {});

    cancelledItem->cancel();
    EXPECT_TRUE(cancelled.expired()) << "cancelling keeps the bytes until the work's time comes";
    EXPECT_FALSE(ran.expired());

    clock->advance(100ms);
    queue.sync([] {});
    EXPECT_TRUE(ran.expired()) << "work that has run keeps its bytes while its item lives";
}

TEST_F(SaveQueueTest, SyncWaitsBehindWorkThatIsRunning)
{
    std::promise<void> started;
    std::promise<void> release;
    queue.asyncAfter(0ms, [&] {
        started.set_value();
        release.get_future().wait();
        record(1);
    });
    started.get_future().wait();
    auto syncDone = std::async(std::launch::async, [this] { queue.sync([this] { record(2); }); });
    release.set_value();
    syncDone.wait();
    EXPECT_EQ(recorded(), (std::vector<int> {1, 2}));
}

TEST(SaveQueueLifetime, PendingWorkStillRunsWhenTheQueueEnds)
{
    int runs = 0;
    {
        SaveQueue queue(QStringLiteral("test.Save"), std::make_shared<test::ManualSaveClock>());
        queue.asyncAfter(1h, [&] { ++runs; });
        queue.asyncAfter(1h, [&] { ++runs; })->cancel();
    }
    EXPECT_EQ(runs, 1);
}
