#include "history/SaveQueue.h"

#include <pthread.h>

namespace korvalt {

bool SaveQueue::WorkItem::cancel()
{
    std::function<void()> dropped;
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    dropped.swap(m_work);
    return bool(dropped);
}

bool SaveQueue::WorkItem::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

std::function<void()> SaveQueue::WorkItem::take()
{
    std::lock_guard lock(m_mutex);
    return m_cancelled ? nullptr : std::exchange(m_work, nullptr);
}

SaveQueue::SaveQueue(const QString &label, std::shared_ptr<SaveClock> clock)
    : m_clock(std::move(clock))
{
    m_clock->setAdvanceHandler([this] { wake(); });
    m_thread = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; the tail of the label is the telling part.
    pthread_setname_np(m_thread.native_handle(), label.right(15).toUtf8().constData());
}

SaveQueue::~SaveQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_clock->setAdvanceHandler({});
}

std::shared_ptr<SaveQueue::WorkItem> SaveQueue::asyncAfter(std::chrono::nanoseconds delay, std::function<void()> work)
{
    auto item = std::make_shared<WorkItem>(std::move(work));
    enqueue(m_clock->now() + std::chrono::duration_cast<SaveClock::TimePoint::duration>(delay), item);
    return item;
}

void SaveQueue::sync(std::function<void()> work)
{
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    enqueue(m_clock->now(), std::make_shared<WorkItem>([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    }));
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void SaveQueue::enqueue(SaveClock::TimePoint due, std::shared_ptr<WorkItem> item)
{
    {
        std::lock_guard lock(m_mutex);
        // Equal due times keep submission order: multimap inserts after equal keys.
        m_items.emplace(due, std::move(item));
    }
    m_wake.notify_all();
}

void SaveQueue::wake()
{
    std::lock_guard lock(m_mutex);
    m_wake.notify_all();
}

void SaveQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_items.empty()) {
            if (m_stopping)
                return;
            m_wake.wait(lock);
            continue;
        }
        const auto first = m_items.begin();
        if (!m_stopping && first->first > m_clock->now()) {
            m_clock->waitUntil(m_wake, lock, first->first);
            continue;
        }
        std::shared_ptr<WorkItem> item = std::move(first->second);
        m_items.erase(first);
        lock.unlock();
        // Released once run, so that a finished write no longer holds its bytes.
        if (std::function<void()> work = item->take())
            work();
        lock.lock();
    }
}

} // namespace korvalt
