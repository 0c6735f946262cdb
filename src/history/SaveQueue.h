#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace korvalt {

// The monotonic time a `SaveQueue` runs delayed work by. Tests move a clock of their own by hand.
class SaveClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~SaveClock() = default;
    virtual TimePoint now() const = 0;
    // Blocks on `wake` until `due` may have come; returning early is allowed.
    virtual void waitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock, TimePoint due) = 0;
    // The queue's way to be woken when the clock moves other than by itself.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): clocks that move by hand keep the handler
    virtual void setAdvanceHandler(std::function<void()> /*handler*/) { }
};

class SteadySaveClock final : public SaveClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void waitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock, TimePoint due) override
    {
        wake.wait_until(lock, due);
    }
};

// A serial queue on its own thread: work runs one item at a time, in order of due time and then
// of submission. Cancelling an item stops it only if it has not started.
class SaveQueue {
public:
    class WorkItem {
    public:
        explicit WorkItem(std::function<void()> work)
            : m_work(std::move(work))
        {
        }
        // Drops the work, and the bytes it holds, unless it has already been taken to run. True
        // when this stopped the work before it ran.
        bool cancel();
        bool isCancelled() const;

    private:
        friend class SaveQueue;
        // The work, handed out once; nothing once cancelled.
        std::function<void()> take();

        mutable std::mutex m_mutex;
        std::function<void()> m_work;
        bool m_cancelled = false;
    };

    SaveQueue(const QString &label, std::shared_ptr<SaveClock> clock);
    // Runs the work still waiting (not cancelled) at once, then ends the thread.
    ~SaveQueue();

    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;

    std::shared_ptr<WorkItem> asyncAfter(std::chrono::nanoseconds delay, std::function<void()> work);
    // Runs the work on the queue, after everything already due, and waits until it is done.
    void sync(std::function<void()> work);

private:
    void enqueue(SaveClock::TimePoint due, std::shared_ptr<WorkItem> item);
    void run();
    void wake();

    std::shared_ptr<SaveClock> m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<SaveClock::TimePoint, std::shared_ptr<WorkItem>> m_items;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace korvalt
