#include "core/DetachedThreads.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

namespace korvalt {

namespace {

std::atomic<int> running {0};

} // namespace

void runDetached(std::function<void()> work)
{
    ++running;
    try {
        std::thread([work = std::move(work)]() mutable {
            // The work and what it holds are gone before the thread stops counting.
            std::exchange(work, nullptr)();
            --running;
        }).detach();
    } catch (...) {
        --running;
        throw;
    }
}

int detachedThreadsRunning()
{
    return running.load();
}

int finishMain(int status)
{
    if (running.load() == 0)
        return status;
    std::fflush(nullptr);
    std::quick_exit(status);
}

} // namespace korvalt
