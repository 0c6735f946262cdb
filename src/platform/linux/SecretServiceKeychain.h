#pragma once

#include "platform/Keychain.h"

#include <chrono>
#include <memory>

namespace korvalt::platform {

// The user's keyring over the Secret Service D-Bus API. Each (service, account) is one item
// with the attributes "service" and "account", created in the default collection (the login
// keyring, which the desktop unlocks at log-in) and holding its bytes as a binary secret.
//
// Every D-Bus call is bounded by callLimit. A locked keyring answers Locked
// and is never unlocked from here; a confirmation prompt (some keyrings ask before deleting)
// is shown and waited for at most promptLimit, then dismissed. The session is opened on first
// use and kept; use one instance from one thread at a time.
class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(std::chrono::milliseconds callLimit = std::chrono::seconds(5),
        std::chrono::milliseconds promptLimit = std::chrono::seconds(60));
    ~SecretServiceKeychain() override;

    KeychainResult prepare() override;
    CopyResult copyMatching(const QString &service, const QString &account) override;
    KeychainResult deleteItem(const QString &service, const QString &account) override;
    KeychainResult add(const QString &service, const QString &account, const QByteArray &data) override;

private:
    class Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace korvalt::platform
