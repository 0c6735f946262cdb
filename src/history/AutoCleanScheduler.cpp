#include "history/AutoCleanScheduler.h"

#include "core/NotificationCenter.h"
#include "history/Store.h"

#include <algorithm>
#include <iterator>

namespace korvalt {
namespace {

// A last run later than now means the clock was moved back or the value is broken; waiting for
// it would stop the clean-up until that date, so such a pass counts as due.
bool isDue(const std::optional<QDateTime> &lastRun, const QDateTime &now, qint64 interval)
{
    if (!lastRun)
        return true;
    const qint64 elapsed = lastRun->secsTo(now);
    return elapsed < 0 || elapsed >= interval;
}

} // namespace

AutoCleanScheduler::AutoCleanScheduler(Store &store, Scheduler &scheduler, Hooks hooks)
    : m_store(store)
    , m_scheduler(scheduler)
    , m_hooks(std::move(hooks))
{
}

AutoCleanScheduler::~AutoCleanScheduler() = default;

void AutoCleanScheduler::start()
{
    stop();
    const AutoCleanSettings settings = m_hooks.getSettings();
    if (!settings.contains(AutoCleanMode::daily) && !settings.contains(AutoCleanMode::weekly))
        return;
    runDuePasses();
    // The timer belongs to this scheduler and ends with it, so the task never outlives `this`.
    m_timer = m_scheduler.runEvery(checkInterval, [this] { tick(); });
}

void AutoCleanScheduler::stop()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void AutoCleanScheduler::tick()
{
    runDuePasses();
}

void AutoCleanScheduler::runDuePasses()
{
    const DueRuns due = dueRuns(m_hooks.getSettings(), m_scheduler.now());
    if (due.daily || due.weekly)
        performClean(due.daily, due.weekly);
}

void AutoCleanScheduler::performClean(bool daily, bool weekly)
{
    // The hourly check keeps firing while the confirmation is open; that question stands for it.
    if (m_confirming)
        return;
    AutoCleanSettings settings = m_hooks.getSettings();
    const QDateTime now = m_scheduler.now();
    const auto isLocked = [this](const ClipboardItem &item) { return m_store.isLockedAtRest(item); };
    QList<ClipboardItem> survivors = itemsToKeep(settings, m_store.items(), isLocked);
    const bool removesSome = survivors.size() != m_store.items().size();

    if (removesSome && settings.confirm) {
        m_confirming = true;
        const bool confirmed = m_hooks.confirm && m_hooks.confirm();
        m_confirming = false;
        if (!confirmed)
            return;
        // Copies, deletions and pins made while the question was open are kept as they are now.
        survivors = itemsToKeep(settings, m_store.items(), isLocked);
    }
    if (removesSome)
        m_store.replaceAll(std::move(survivors));

    if (daily)
        settings.lastDailyRunAt = now;
    if (weekly)
        settings.lastWeeklyRunAt = now;
    settings.lastRunAt = now;
    m_hooks.setSettings(settings);

    if (removesSome)
        NotificationCenter::defaultCenter().post(Notifications::historyCleaned);
}

AutoCleanScheduler::DueRuns AutoCleanScheduler::dueRuns(const AutoCleanSettings &settings, const QDateTime &now)
{
    return {settings.contains(AutoCleanMode::daily) && isDue(settings.lastDailyRunAt, now, dailyInterval),
        settings.contains(AutoCleanMode::weekly) && isDue(settings.lastWeeklyRunAt, now, weeklyInterval)};
}

QList<ClipboardItem> AutoCleanScheduler::itemsToKeep(const AutoCleanSettings &settings,
    const QList<ClipboardItem> &entries, const std::function<bool(const ClipboardItem &)> &isLocked)
{
    if (settings.modes.empty() || settings.contains(AutoCleanMode::none))
        return entries;
    QList<ClipboardItem> kept;
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(kept),
        [&](const ClipboardItem &item) { return item.pinned || isLocked(item); });
    return kept;
}

} // namespace korvalt
