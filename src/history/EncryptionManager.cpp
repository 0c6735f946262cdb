#include "history/EncryptionManager.h"

#include "core/AppInfo.h"
#include "core/NotificationCenter.h"
#include "platform/Crypto.h"
#include "platform/Keychain.h"

namespace korvalt {

Q_LOGGING_CATEGORY(lcEncryption, KORVALT_APP_ID ".Encryption")

using platform::KeychainOutcome;

namespace {
// The keychain status numbers that the key's log lines print.
int statusNumber(KeychainOutcome outcome)
{
    switch (outcome) {
    case KeychainOutcome::Found:
    case KeychainOutcome::Done:
        return 0;
    case KeychainOutcome::NotFound:
        return -25300;
    case KeychainOutcome::AlreadyExists:
        return -25299;
    case KeychainOutcome::Locked:
        return -25308;
    case KeychainOutcome::NoDefaultKeyring:
        return -25307;
    case KeychainOutcome::Unavailable:
        return -25291;
    case KeychainOutcome::Cancelled:
        return -128;
    case KeychainOutcome::NoAnswer:
        return -36;
    case KeychainOutcome::Failed:
        break;
    }
    return -26276;
}

// Sealed values shorter than nonce + tag are refused before any cryptographic work.
constexpr qsizetype minimumSealedSize = platform::aesGcmNonceSize + platform::aesGcmTagSize;

// What every use of the key shares: getting it and how a failure is reported. `operation` names
// the use ("encrypt", "decrypt") and `step` its cryptographic work ("seal", "open"), which
// `withKey` does once the key is there.
// A stored key of the wrong length fails in the cryptographic step, but it is a key that cannot be
// used, not data that cannot be: `failure` says so.
template<typename Work>
auto usingKey(EncryptionManager &manager, const char *operation, const char *step, EncryptionManager::Failure *failure,
    const Work &withKey) -> decltype(withKey(QByteArray()).bytes)
{
    using Failure = EncryptionManager::Failure;
    const std::optional<QByteArray> key = manager.getOrCreateKey();
    if (!key) {
        qCCritical(lcEncryption, "%s: failed to get or create key", operation);
        manager.reportKeyUnavailable(QString::fromLatin1(operation), QStringLiteral("key-unavailable"));
        if (failure)
            *failure = Failure::keyUnavailable;
        return std::nullopt;
    }
    const bool usable = key->size() == platform::aesGcmKeySize;
    if (usable)
        manager.keyAvailable();
    auto result = withKey(*key);
    if (!result.bytes) {
        qCCritical(lcEncryption, "%s: AES-GCM %s failed: %s", operation, step, qUtf8Printable(result.error));
        if (usable)
            manager.reportFailure(QString::fromLatin1(operation), result.error);
        else
            manager.reportKeyUnavailable(QString::fromLatin1(operation), result.error);
        if (failure)
            *failure = usable ? Failure::cryptography : Failure::keyUnavailable;
    }
    return std::move(result.bytes);
}

template<typename Seal>
auto sealWithKey(EncryptionManager &manager, EncryptionManager::Failure *failure, const Seal &sealWith)
{
    return usingKey(manager, "encrypt", "seal", failure, sealWith);
}

template<typename Open>
auto openSealed(
    EncryptionManager &manager, qsizetype sealedSize, EncryptionManager::Failure *failure, const Open &openWith)
{
    return usingKey(manager, "decrypt", "open", failure, [&](const QByteArray &key) {
        using Result = decltype(openWith(key));
        return sealedSize < minimumSealedSize ? Result {std::nullopt, QStringLiteral("incorrect parameter size")}
                                              : openWith(key);
    });
}

} // namespace

EncryptionManager::EncryptionManager(platform::Keychain *keychain, QString service)
    : keychainService(std::move(service))
    , m_keychain(keychain)
{
}

EncryptionManager &EncryptionManager::shared()
{
    static EncryptionManager instance(nullptr, appIdentifier());
    return instance;
}

void EncryptionManager::setKeychain(platform::Keychain *keychain)
{
    m_keychain = keychain;
    m_keyOutage = false;
}

std::optional<QByteArray> EncryptionManager::encrypt(const QByteArray &plaintext)
{
    return sealWithKey(*this, nullptr, [&](const QByteArray &key) { return platform::aesGcmSeal(key, plaintext); });
}

std::optional<QByteArrayView> EncryptionManager::encryptInPlace(std::span<char> buffer, Failure *failure)
{
    return sealWithKey(*this, failure, [&](const QByteArray &key) { return platform::aesGcmSealInPlace(key, buffer); });
}

std::optional<QByteArray> EncryptionManager::decrypt(const QByteArray &sealed)
{
    return openSealed(
        *this, sealed.size(), nullptr, [&](const QByteArray &key) { return platform::aesGcmOpen(key, sealed); });
}

std::optional<QByteArrayView> EncryptionManager::decryptInPlace(std::span<char> sealed, Failure *failure)
{
    return openSealed(*this, qsizetype(sealed.size()), failure,
        [&](const QByteArray &key) { return platform::aesGcmOpenInPlace(key, sealed); });
}

void EncryptionManager::prepareKeychain()
{
    if (m_keychain)
        m_keychain->prepare();
}

std::optional<QByteArray> EncryptionManager::getOrCreateKey()
{
    auto [key, outcome] = loadKeyFromKeychain();
    if (key)
        return key;
    if (outcome != KeychainOutcome::NotFound) {
        qCCritical(lcEncryption, "getOrCreateKey: Keychain error %d — refusing to create new key to prevent data loss",
            statusNumber(outcome));
        return std::nullopt;
    }
    QByteArray fresh = platform::secureRandomBytes(platform::aesGcmKeySize);
    if (fresh.isEmpty() || !saveKeyToKeychain(fresh))
        return std::nullopt;
    return fresh;
}

std::pair<std::optional<QByteArray>, KeychainOutcome> EncryptionManager::loadKeyFromKeychain()
{
    const platform::Keychain::CopyResult result = m_keychain
        ? m_keychain->copyMatching(keychainService, keychainAccount)
        : platform::Keychain::CopyResult {KeychainOutcome::Unavailable, std::nullopt, {}};
    if (result.outcome == KeychainOutcome::NotFound)
        return {std::nullopt, KeychainOutcome::NotFound};
    if (result.outcome == KeychainOutcome::Found && result.data)
        return {result.data, KeychainOutcome::Found};
    qCCritical(lcEncryption, "loadKeyFromKeychain: unexpected status %d", statusNumber(result.outcome));
    return {std::nullopt, result.outcome};
}

bool EncryptionManager::saveKeyToKeychain(const QByteArray &key)
{
    if (!m_keychain)
        return false;
    const KeychainOutcome deleted = m_keychain->deleteItem(keychainService, keychainAccount).outcome;
    if (deleted != KeychainOutcome::Done && deleted != KeychainOutcome::NotFound)
        qCCritical(lcEncryption, "saveKeyToKeychain: delete returned %d", statusNumber(deleted));
    const KeychainOutcome added = m_keychain->add(keychainService, keychainAccount, key).outcome;
    if (added != KeychainOutcome::Done) {
        qCCritical(lcEncryption, "saveKeyToKeychain: SecItemAdd failed with %d", statusNumber(added));
        return false;
    }
    return true;
}

void EncryptionManager::reportKeyUnavailable(const QString &operation, const QString &reason)
{
    if (!m_keyOutage.exchange(true))
        reportFailure(operation, reason);
}

void EncryptionManager::keyAvailable()
{
    m_keyOutage = false;
}

void EncryptionManager::reportFailure(const QString &operation, const QString &reason)
{
    NotificationCenter::defaultCenter().post(Notifications::encryptionFailed,
        {{QStringLiteral("operation"), operation}, {QStringLiteral("reason"), reason}});
}

} // namespace korvalt
