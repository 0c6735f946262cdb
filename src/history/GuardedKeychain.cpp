#include "history/GuardedKeychain.h"

#include "core/MainQueue.h"
#include "history/EncryptionManager.h"

namespace korvalt {

using platform::KeychainOutcome;
using platform::KeychainResult;

namespace {
const KeychainResult noAnswer {KeychainOutcome::NoAnswer, QStringLiteral("the keyring did not answer an earlier call")};
} // namespace

// What a queued call to the handler still reaches once the keyring has gone.
struct GuardedKeychain::Shared {
    std::mutex mutex;
    std::function<void()> onAnswering;
};

GuardedKeychain::GuardedKeychain(platform::Keychain &keychain, std::shared_ptr<SaveClock> clock)
    : m_keychain(keychain)
    , m_clock(clock ? std::move(clock) : std::make_shared<SteadySaveClock>())
    , m_shared(std::make_shared<Shared>())
{
    m_clock->setAdvanceHandler([this] {
        std::lock_guard lock(m_probeMutex);
        m_probeWake.notify_all();
    });
}

GuardedKeychain::~GuardedKeychain()
{
    {
        std::lock_guard lock(m_probeMutex);
        m_stopping = true;
    }
    m_probeWake.notify_all();
    if (m_probe.joinable())
        m_probe.join();
    m_clock->setAdvanceHandler({});
}

void GuardedKeychain::setOnAnswering(std::function<void()> handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->onAnswering = std::move(handler);
}

// Callers take turns while the keyring answers (the history loads on a thread of its own while
// the main thread may ask too); none waits on a keyring that did not answer.
template<typename Call> KeychainResult GuardedKeychain::guarded(const Call &call)
{
    if (!m_answering)
        return noAnswer;
    std::lock_guard lock(m_callMutex);
    if (!m_answering)
        return noAnswer;
    return call();
}

KeychainResult GuardedKeychain::prepare()
{
    KeychainResult result = guarded([&] { return m_keychain.prepare(); });
    if (result.outcome == KeychainOutcome::NoAnswer)
        startProbe([this] { return m_keychain.prepare().outcome; });
    return result;
}

platform::Keychain::CopyResult GuardedKeychain::copyMatching(const QString &service, const QString &account)
{
    CopyResult result {noAnswer.outcome, std::nullopt, noAnswer.error};
    guarded([&] {
        result = m_keychain.copyMatching(service, account);
        return KeychainResult {result.outcome, result.error};
    });
    if (result.outcome == KeychainOutcome::NoAnswer)
        startProbeOfLookup(service, account);
    return result;
}

KeychainResult GuardedKeychain::deleteItem(const QString &service, const QString &account)
{
    KeychainResult result = guarded([&] { return m_keychain.deleteItem(service, account); });
    if (result.outcome == KeychainOutcome::NoAnswer)
        startProbeOfLookup(service, account);
    return result;
}

KeychainResult GuardedKeychain::add(const QString &service, const QString &account, const QByteArray &data)
{
    KeychainResult result = guarded([&] { return m_keychain.add(service, account, data); });
    if (result.outcome == KeychainOutcome::NoAnswer)
        startProbeOfLookup(service, account);
    return result;
}

void GuardedKeychain::startProbeOfLookup(const QString &service, const QString &account)
{
    startProbe([this, service, account] { return m_keychain.copyMatching(service, account).outcome; });
}

void GuardedKeychain::startProbe(std::function<KeychainOutcome()> ask)
{
    if (!m_answering.exchange(false))
        return;
    qCCritical(lcEncryption, "The keyring did not answer; the key counts as unavailable until it does");
    if (m_probe.joinable())
        m_probe.join(); // the last probe ended when the keyring answered
    m_probe = std::thread([this, ask = std::move(ask), due = m_clock->now() + probeInterval] { probe(ask, due); });
}

// Probes are due at fixed intervals from the time-out; one that overran its slot waits a whole
// interval before the next.
void GuardedKeychain::probe(const std::function<KeychainOutcome()> &ask, SaveClock::TimePoint due)
{
    std::unique_lock wait(m_probeMutex);
    while (!m_stopping) {
        if (m_clock->now() < due) {
            m_clock->waitUntil(m_probeWake, wait, due);
            continue;
        }
        wait.unlock();
        bool answered = false;
        {
            std::lock_guard call(m_callMutex);
            answered = ask() != KeychainOutcome::NoAnswer;
        }
        wait.lock();
        if (answered)
            break;
        due += probeInterval;
        if (due < m_clock->now())
            due = m_clock->now() + probeInterval;
    }
    if (m_stopping)
        return;
    qCInfo(lcEncryption, "The keyring answers again");
    m_answering = true;
    runOnMain([weak = std::weak_ptr(m_shared)] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared)
            return;
        std::function<void()> handler;
        {
            std::lock_guard lock(shared->mutex);
            handler = shared->onAnswering;
        }
        if (handler)
            handler();
    });
}

} // namespace korvalt
