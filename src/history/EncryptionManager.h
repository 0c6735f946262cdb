#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace korvalt {

namespace platform {
class Keychain;
enum class KeychainOutcome;
} // namespace platform

Q_DECLARE_LOGGING_CATEGORY(lcEncryption)

// Seals and opens bytes with AES-256-GCM under the one key in the user's keyring. The key is
// read from the keyring on every use and never kept; every failure is logged, announced with
// "EncryptionFailed" and answered with nothing. While no usable key can be had, only the first
// failure is announced: one notice per outage, however many uses fail meanwhile.
class EncryptionManager {
public:
    // Why sealing or opening gave nothing: no usable key could be had now (the keyring is locked,
    // absent or did not answer, or holds a key of the wrong length), or the cryptographic work
    // itself failed (for opening: broken data, or data the key present does not open).
    enum class Failure { keyUnavailable, cryptography };

    EncryptionManager(platform::Keychain *keychain, QString keychainService);

    // The process-wide instance. Its keyring is chosen by the composition root (or a test).
    static EncryptionManager &shared();
    void setKeychain(platform::Keychain *keychain);

    std::optional<QByteArray> encrypt(const QByteArray &plaintext);
    // The same, sealing in place so that a large value needs no second buffer: `buffer` holds
    // room for the nonce (12 bytes), the plaintext and room for the tag (16 bytes), and the view
    // it gives (all of `buffer`) is the sealed value. After a failure those bytes are not to be used.
    std::optional<QByteArrayView> encryptInPlace(std::span<char> buffer, Failure *failure = nullptr);
    std::optional<QByteArray> decrypt(const QByteArray &sealed);
    // The same, opening `sealed` over its own bytes so that a large value is never copied: the
    // plaintext is the view into `sealed` it gives. After a failure those bytes are not to be used.
    std::optional<QByteArrayView> decryptInPlace(std::span<char> sealed, Failure *failure = nullptr);

    // Opens the keyring's connection ahead of the first use, so that it can overlap other work.
    void prepareKeychain();

    std::optional<QByteArray> getOrCreateKey();
    std::pair<std::optional<QByteArray>, platform::KeychainOutcome> loadKeyFromKeychain();
    bool saveKeyToKeychain(const QByteArray &key);
    void reportFailure(const QString &operation, const QString &reason);
    // Announces a failure for want of a usable key when it begins an outage.
    void reportKeyUnavailable(const QString &operation, const QString &reason);
    // A usable key was had: the outage, if any, is over.
    void keyAvailable();

    const QString keychainService;
    const QString keychainAccount = QStringLiteral("encryption-key");

private:
    platform::Keychain *m_keychain;
    // Uses on any thread may fail and end an outage.
    std::atomic<bool> m_keyOutage = false;
};

} // namespace korvalt
