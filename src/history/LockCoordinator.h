#pragma once

#include "core/Scheduler.h"
#include "history/AuthenticationManager.h"
#include "history/ClipboardItem.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <memory>

namespace korvalt {

class Store;

// Unlocks a locked entry once the owner has authenticated, and locks every such single-use unlock
// again when the panel hides or `autoLockInterval` after the latest one, whichever comes first.
// Main thread only.
class LockCoordinator final : public QObject {
    Q_OBJECT
public:
    static constexpr double autoLockInterval = 300;

    // The store and the manager must outlive the coordinator.
    LockCoordinator(Store &store, const AuthenticationManager &authManager, Scheduler &scheduler = Scheduler::main(),
        QObject *parent = nullptr);
    ~LockCoordinator() override;

    // Asks the owner before unlocking `entry` (the copy the caller was shown) for now: the history
    // file keeps it locked. An entry that is gone answers failed, one that is not locked success,
    // both at once and without asking. A re-lock while the owner is asked leaves the entry locked;
    // the answer is handed on all the same.
    void requestUnlock(const ClipboardItem &entry, const QString &reason, AuthenticationManager::Completion done);
    // Locks again every entry unlocked by `requestUnlock` that is still there and unlocked.
    void relockAll();
    // The unlock of this entry lasts: the next re-lock passes it by.
    void makeUnlockLasting(const QUuid &id);

    const QSet<QUuid> &temporarilyUnlocked() const { return m_temporarilyUnlocked; }
    bool isAutoLockPending() const { return m_autoLockTimer != nullptr; }

private:
    void scheduleAutoLock();

    Store &m_store;
    const AuthenticationManager &m_authManager;
    Scheduler &m_scheduler;
    QSet<QUuid> m_temporarilyUnlocked;
    std::unique_ptr<Scheduler::RepeatingTimer> m_autoLockTimer;
    // Counts the re-locks, so that an answer can tell whether one came while the owner was asked.
    quint64 m_relocks = 0;
};

} // namespace korvalt
