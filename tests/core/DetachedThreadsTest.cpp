#include "core/DetachedThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace korvalt;

namespace {

// Stands for the process-wide objects a detached thread uses, such as Qt's image plugins.
struct StaticWitness {
    StaticWitness(const StaticWitness &) = delete;
    StaticWitness &operator=(const StaticWitness &) = delete;
    StaticWitness() = default;
    ~StaticWitness()
    {
        std::fputs("[static gone]", stderr);
        std::fflush(stderr);
    }
};

StaticWitness &witness()
{
    static StaticWitness instance;
    return instance;
}

// The limit only ends a wait that failed.
bool waitUntil(const std::function<bool()> &condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(DetachedThreadsDeathTest, LeavingMainWhileOneRunsDestroysNothingItUses)
{
    EXPECT_EXIT(
        {
            std::atomic<bool> started = false;
            runDetached([&started] {
                witness();
                started = true;
                waitUntil([] { return false; }); // still running at the exit
            });
            if (!waitUntil([&started] { return started.load(); }))
                std::exit(99);
            std::exit(finishMain(3));
        },
        ::testing::ExitedWithCode(3), R"(^$)");
}

TEST(DetachedThreadsDeathTest, LeavingMainOnceAllHaveEndedEndsAsUsual)
{
    EXPECT_EXIT(
        {
            runDetached([] { witness(); });
            if (!waitUntil([] { return detachedThreadsRunning() == 0; }))
                std::exit(99);
            std::exit(finishMain(4));
        },
        ::testing::ExitedWithCode(4), R"(^\[static gone\]$)");
}

TEST(DetachedThreadsTest, ARunningThreadIsCountedUntilItsWorkIsDone)
{
    std::atomic<bool> finish = false;
    runDetached([&finish] { waitUntil([&finish] { return finish.load(); }); });
    EXPECT_EQ(detachedThreadsRunning(), 1);
    finish = true;
    EXPECT_TRUE(waitUntil([] { return detachedThreadsRunning() == 0; }));
}

} // namespace
