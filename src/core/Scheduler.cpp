#include "core/Scheduler.h"

#include "core/MainQueue.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

namespace korvalt {

namespace {

class QtRepeatingTimer final : public Scheduler::RepeatingTimer {
public:
    QtRepeatingTimer(double seconds, Scheduler::Task task)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(static_cast<int>(std::lround(seconds * 1000.0)));
        QObject::connect(&m_timer, &QTimer::timeout, std::move(task));
        m_timer.start();
    }

    void invalidate() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

class MainScheduler final : public Scheduler {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    void runAfter(double seconds, Task task) override { runOnMainAfter(seconds, std::move(task)); }
    std::unique_ptr<RepeatingTimer> runEvery(double seconds, Task task) override
    {
        return std::make_unique<QtRepeatingTimer>(seconds, std::move(task));
    }
};

} // namespace

Scheduler &Scheduler::main()
{
    static MainScheduler scheduler;
    return scheduler;
}

} // namespace korvalt
