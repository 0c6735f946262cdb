#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvalt::platform {

// How a keyring operation ended.
enum class KeychainOutcome {
    Found, // a lookup found the item
    Done, // an add, delete or opening did what it was asked
    NotFound, // no item for (service, account)
    AlreadyExists, // add: an item for (service, account) exists
    Locked, // the keyring is locked; unlocking needs the user
    NoDefaultKeyring, // the keyring has no default collection to add to
    Unavailable, // no keyring service is reachable
    Cancelled, // the user dismissed (or never answered) the keyring's prompt
    NoAnswer, // the keyring call failed in transport or timed out
    Failed, // any other failure of the keyring
};

// An outcome with the keyring's own words for a failure, for the log.
struct KeychainResult {
    KeychainOutcome outcome = KeychainOutcome::NotFound;
    QString error;
};

// One secret per (service, account), kept in the user's keyring.
class Keychain {
public:
    struct CopyResult {
        KeychainOutcome outcome = KeychainOutcome::NotFound;
        std::optional<QByteArray> data;
        QString error;
    };

    virtual ~Keychain() = default;

    // Opens what the first call needs (a connection, a session), so that a caller can do that
    // while other work goes on. Done when nothing is needed.
    virtual KeychainResult prepare() { return {KeychainOutcome::Done, {}}; }

    virtual CopyResult copyMatching(const QString &service, const QString &account) = 0;
    virtual KeychainResult deleteItem(const QString &service, const QString &account) = 0;
    virtual KeychainResult add(const QString &service, const QString &account, const QByteArray &data) = 0;
};

} // namespace korvalt::platform
