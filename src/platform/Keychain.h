#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvalt::platform {

// Status codes of keychain operations. Success and "not found" are the values callers test;
// every other failure is a distinct non-zero code that the log shows.
namespace KeychainStatus {
constexpr std::int32_t success = 0;
constexpr std::int32_t itemNotFound = -25300;
} // namespace KeychainStatus

// One secret per (service, account), kept in the user's keyring.
class Keychain {
public:
    struct CopyResult {
        std::int32_t status = KeychainStatus::itemNotFound;
        std::optional<QByteArray> data;
    };

    virtual ~Keychain() = default;

    virtual CopyResult copyMatching(const QString &service, const QString &account) = 0;
    virtual std::int32_t deleteItem(const QString &service, const QString &account) = 0;
    virtual std::int32_t add(const QString &service, const QString &account, const QByteArray &data) = 0;
};

} // namespace korvalt::platform
