#pragma once

#include "history/ClipboardItemJson.h"
#include "history/EncryptionManager.h"
#include "history/SaveQueue.h"
#include "platform/fake/FakeKeychain.h"
#include "support/LogCapture.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <mutex>
#include <ostream>

namespace korvalt {

// Failing comparisons show entries as their JSON.
inline void PrintTo(const ClipboardItem &item, std::ostream *out)
{
    *out << encodeItem(item).value_or("<entry without a valid date>").toStdString();
}

} // namespace korvalt

namespace korvalt::test {

// A keyring that answers a limited number of reads and then fails, to stop sealing part way.
class RationedKeychain final : public platform::Keychain {
public:
    static constexpr platform::KeychainOutcome refusal = platform::KeychainOutcome::Locked;

    CopyResult copyMatching(const QString &service, const QString &account) override
    {
        if (readsLeft == 0)
            return {refusal, std::nullopt, {}};
        if (readsLeft > 0)
            --readsLeft;
        return backing.copyMatching(service, account);
    }
    platform::KeychainResult deleteItem(const QString &service, const QString &account) override
    {
        return backing.deleteItem(service, account);
    }
    platform::KeychainResult add(const QString &service, const QString &account, const QByteArray &data) override
    {
        return backing.add(service, account, data);
    }

    // Forgets the key, as if someone removed it from the keyring.
    void forgetKey()
    {
        backing.deleteItem(EncryptionManager::shared().keychainService, EncryptionManager::shared().keychainAccount);
    }

    platform::FakeKeychain backing;
    int readsLeft = -1; // negative: unlimited
};

// Installs a keyring into the shared encryption service for the lifetime of the scope.
class KeychainScope {
public:
    KeychainScope() { EncryptionManager::shared().setKeychain(&keychain); }
    ~KeychainScope() { EncryptionManager::shared().setKeychain(nullptr); }
    RationedKeychain keychain;
};

// A save clock moved by hand.
class ManualSaveClock final : public SaveClock {
public:
    TimePoint now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void waitUntil(std::condition_variable &wake, std::unique_lock<std::mutex> &lock, TimePoint) override
    {
        wake.wait(lock);
    }
    void setAdvanceHandler(std::function<void()> handler) override
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    void advance(std::chrono::milliseconds step)
    {
        std::function<void()> handler;
        {
            std::lock_guard lock(m_mutex);
            m_now += step;
            handler = m_handler;
        }
        if (handler)
            handler();
    }

private:
    mutable std::mutex m_mutex;
    TimePoint m_now {};
    std::function<void()> m_handler;
};

} // namespace korvalt::test
