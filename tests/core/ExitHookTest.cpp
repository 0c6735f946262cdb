#include "core/ExitHook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using korvalt::ExitHook;

namespace {

void say(const char *text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// Stands for the process-wide objects the action may still use.
struct StaticWitness {
    StaticWitness(const StaticWitness &) = delete;
    StaticWitness &operator=(const StaticWitness &) = delete;
    StaticWitness() = default;
    ~StaticWitness() { say("[static gone]"); }
};

StaticWitness &witness()
{
    static StaticWitness instance;
    return instance;
}

TEST(ExitHookDeathTest, ExitRunsTheActionOnceBeforeStaticObjectsGo)
{
    EXPECT_EXIT(
        {
            const ExitHook hook([] { say("[action]"); });
            witness(); // made after the hook, so it would go first among the statics
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), R"(^\[action\]\[static gone\]$)");
}

TEST(ExitHookDeathTest, DisarmedHookDoesNothing)
{
    EXPECT_EXIT(
        {
            {
                const ExitHook hook([] { say("[action]"); });
            }
            std::exit(4);
        },
        ::testing::ExitedWithCode(4), R"(^$)");
}

} // namespace
