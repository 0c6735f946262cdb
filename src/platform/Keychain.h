#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvalt::platform {

// Status codes of keychain operations, with the values of the well-known keychain statuses.
// Success and "not found" are the values callers test; every other failure is a distinct
// non-zero code that the log shows.
namespace KeychainStatus {
constexpr std::int32_t success = 0;
constexpr std::int32_t itemNotFound = -25300;
constexpr std::int32_t duplicateItem = -25299; // add: an item for (service, account) exists
constexpr std::int32_t notAvailable = -25291; // no keyring service is reachable
constexpr std::int32_t noDefaultKeychain = -25307; // the keyring has no default collection
constexpr std::int32_t interactionNotAllowed = -25308; // the keyring is locked; unlocking needs the user
constexpr std::int32_t userCanceled = -128; // the user dismissed (or never answered) the keyring's prompt
constexpr std::int32_t ioError = -36; // the keyring call failed in transport or timed out
constexpr std::int32_t internalError = -26276; // any other failure of the keyring
} // namespace KeychainStatus

// One secret per (service, account), kept in the user's keyring.
class Keychain {
public:
    struct CopyResult {
        std::int32_t status = KeychainStatus::itemNotFound;
        std::optional<QByteArray> data;
    };

    virtual ~Keychain() = default;

    // Opens what the first call needs (a connection, a session), so that a caller can do that
    // while other work goes on. The status of that opening: success when nothing is needed.
    virtual std::int32_t prepare() { return KeychainStatus::success; }

    virtual CopyResult copyMatching(const QString &service, const QString &account) = 0;
    virtual std::int32_t deleteItem(const QString &service, const QString &account) = 0;
    virtual std::int32_t add(const QString &service, const QString &account, const QByteArray &data) = 0;
};

} // namespace korvalt::platform
