#pragma once

#include "core/Scheduler.h"
#include "history/AutoCleanSettings.h"
#include "history/ClipboardItem.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>

namespace korvalt {

class Store;

// Decides when an automatic clean-up is due, checks every hour while a daily or weekly one is
// chosen, runs the pass on the store (asking first when the settings say so) and stamps its dates.
// Main thread only.
class AutoCleanScheduler {
public:
    static constexpr double checkInterval = 3600;
    static constexpr qint64 dailyInterval = 86'400;
    static constexpr qint64 weeklyInterval = 604'800;

    struct DueRuns {
        bool daily = false;
        bool weekly = false;
        friend bool operator==(const DueRuns &, const DueRuns &) = default;
    };

    struct Hooks {
        // The owner's current settings.
        std::function<AutoCleanSettings()> getSettings;
        // Makes the settings the owner's current ones and stores them.
        std::function<void(const AutoCleanSettings &)> setSettings;
        // Asks the user whether to remove the entries; true only for an explicit yes.
        std::function<bool()> confirm;
    };

    AutoCleanScheduler(Store &store, Scheduler &scheduler, Hooks hooks);
    ~AutoCleanScheduler();
    AutoCleanScheduler(const AutoCleanScheduler &) = delete;
    AutoCleanScheduler &operator=(const AutoCleanScheduler &) = delete;

    // Replaces the hourly check from the current settings, running a pass at once when one is due.
    void start();
    // Stops the hourly check (termination).
    void stop();
    bool isChecking() const { return m_timer != nullptr; }

    void performClean(bool daily, bool weekly);
    void tick();

    static DueRuns dueRuns(const AutoCleanSettings &settings, const QDateTime &now);
    // `isLocked` tells a locked entry, one unlocked only for now included.
    static QList<ClipboardItem> itemsToKeep(const AutoCleanSettings &settings, const QList<ClipboardItem> &entries,
        const std::function<bool(const ClipboardItem &)> &isLocked);

private:
    void runDuePasses();

    Store &m_store;
    Scheduler &m_scheduler;
    Hooks m_hooks;
    std::unique_ptr<Scheduler::RepeatingTimer> m_timer;
    bool m_confirming = false;
};

} // namespace korvalt
