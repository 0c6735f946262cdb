#include "history/LockCoordinator.h"

#include "history/Store.h"

#include <QPointer>

namespace korvalt {

using Status = AuthenticationManager::Result::Status;

LockCoordinator::LockCoordinator(
    Store &store, const AuthenticationManager &authManager, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_authManager(authManager)
    , m_scheduler(scheduler)
{
}

LockCoordinator::~LockCoordinator() = default;

void LockCoordinator::requestUnlock(
    const ClipboardItem &entry, const QString &reason, AuthenticationManager::Completion done)
{
    const std::optional<ClipboardItem> stored = m_store.itemWithID(entry.id);
    if (!stored) {
        done({Status::failed});
        return;
    }
    if (!stored->locked) {
        done({Status::success});
        return;
    }
    m_authManager.authenticate(reason,
        [self = QPointer(this), entry, relocksBefore = m_relocks, done = std::move(done)](
            AuthenticationManager::Result result) {
            if (!self)
                return;
            // A re-lock while the owner was asked (the panel hid) ends this unlock before it begins.
            if (result.status == Status::success && self->m_relocks == relocksBefore) {
                // The store matches the copy in full: one that changed meanwhile unlocks nothing.
                self->m_store.unlockForNow(entry);
                self->m_temporarilyUnlocked.insert(entry.id);
                self->scheduleAutoLock();
            }
            done(std::move(result));
        });
}

void LockCoordinator::relockAll()
{
    for (const QUuid &id : std::as_const(m_temporarilyUnlocked)) {
        const std::optional<ClipboardItem> entry = m_store.itemWithID(id);
        if (entry && !entry->locked)
            m_store.setLocked(*entry, true);
    }
    m_temporarilyUnlocked.clear();
    m_autoLockTimer.reset();
    ++m_relocks;
}

void LockCoordinator::makeUnlockLasting(const QUuid &id)
{
    m_temporarilyUnlocked.remove(id);
    m_store.makeUnlockLasting(id);
}

void LockCoordinator::scheduleAutoLock()
{
    // A one-shot: the timer stops itself when it fires and hands the re-lock to the main queue.
    m_autoLockTimer = m_scheduler.runEvery(autoLockInterval, [self = QPointer(this)] {
        if (!self)
            return;
        self->m_autoLockTimer->invalidate();
        self->m_scheduler.runAfter(0, [self] {
            if (self)
                self->relockAll();
        });
    });
}

} // namespace korvalt
