#pragma once

#include "history/SaveQueue.h"
#include "platform/Keychain.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace korvalt {

// A keyring that is never waited on twice. After one call that got no answer (a time-out or a
// broken transport: NoAnswer), every call answers NoAnswer at once, so the key counts as
// unavailable and the main thread never blocks on the keyring again; a probe on a thread of its
// own asks the keyring every `probeInterval` until it answers, and then calls go through again
// and `onAnswering` runs on the main thread. Calls from several threads take turns.
class GuardedKeychain final : public platform::Keychain {
public:
    static constexpr std::chrono::seconds probeInterval {3};

    explicit GuardedKeychain(platform::Keychain &keychain, std::shared_ptr<SaveClock> clock = nullptr);
    // Waits for a probe that is under way to end (at most the keyring's own call limit).
    ~GuardedKeychain() override;

    GuardedKeychain(const GuardedKeychain &) = delete;
    GuardedKeychain &operator=(const GuardedKeychain &) = delete;

    platform::KeychainResult prepare() override;
    CopyResult copyMatching(const QString &service, const QString &account) override;
    platform::KeychainResult deleteItem(const QString &service, const QString &account) override;
    platform::KeychainResult add(const QString &service, const QString &account, const QByteArray &data) override;

    bool answering() const { return m_answering; }
    // Runs on the main thread each time the keyring answers again after it did not.
    void setOnAnswering(std::function<void()> handler);

private:
    struct Shared;
    template<typename Call> platform::KeychainResult guarded(const Call &call);
    // After a call that got no answer: asks the keyring the same way until it answers.
    void startProbe(std::function<platform::KeychainOutcome()> ask);
    void probe(const std::function<platform::KeychainOutcome()> &ask, SaveClock::TimePoint due);
    void startProbeOfLookup(const QString &service, const QString &account);

    platform::Keychain &m_keychain;
    const std::shared_ptr<SaveClock> m_clock;
    // The wrapped keyring is used by one thread at a time: the caller's, or the probe's.
    std::mutex m_callMutex;
    std::atomic<bool> m_answering = true;
    std::mutex m_probeMutex;
    std::condition_variable m_probeWake;
    bool m_stopping = false;
    std::thread m_probe;
    std::shared_ptr<Shared> m_shared;
};

} // namespace korvalt
