#pragma once

#include "core/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace korvalt::test {

// A scheduler whose clock moves only when the test says so. advance() runs every task that
// falls due on the way, in time order, each with the clock set to its own moment.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC))
        : m_now(std::move(start))
    {
    }

    QDateTime now() const override { return m_now; }

    void runAfter(double seconds, Task task) override
    {
        m_tasks.push_back({dueAfter(seconds), m_sequence++, std::move(task), nullptr, 0});
    }

    std::unique_ptr<RepeatingTimer> runEvery(double seconds, Task task) override
    {
        auto timer = std::make_unique<Repeating>();
        m_tasks.push_back({dueAfter(seconds), m_sequence++, std::move(task), timer->alive, seconds});
        return timer;
    }

    void advance(double seconds)
    {
        const QDateTime end = dueAfter(seconds);
        while (true) {
            auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Entry &a, const Entry &b) {
                return std::tie(a.due, a.sequence) < std::tie(b.due, b.sequence);
            });
            if (next == m_tasks.end() || next->due > end)
                break;
            Entry entry = std::move(*next);
            m_tasks.erase(next);
            m_now = entry.due;
            if (entry.alive && !*entry.alive)
                continue;
            if (entry.alive) // a repeating timer runs again one interval later
                m_tasks.push_back({dueAfter(entry.interval), m_sequence++, entry.task, entry.alive, entry.interval});
            entry.task();
        }
        m_now = end;
    }

    std::size_t pendingTasks() const { return m_tasks.size(); }

private:
    class Repeating final : public RepeatingTimer {
    public:
        ~Repeating() override { *alive = false; }
        void invalidate() override { *alive = false; }
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };

    struct Entry {
        QDateTime due;
        quint64 sequence;
        Task task;
        std::shared_ptr<bool> alive; // repeating timers only
        double interval;
    };

    QDateTime dueAfter(double seconds) const { return m_now.addMSecs(qint64(std::llround(seconds * 1000.0))); }

    QDateTime m_now;
    quint64 m_sequence = 0;
    std::vector<Entry> m_tasks;
};

} // namespace korvalt::test
