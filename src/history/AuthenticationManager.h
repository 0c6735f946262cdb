#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace korvalt {

namespace platform {
class OwnerAuthenticator;
} // namespace platform

// Runs one check of the device owner and answers with its result; it keeps nothing between two
// checks.
class AuthenticationManager final {
public:
    struct Result {
        enum class Status { success, cancelled, unavailable, failed };
        Status status = Status::failed;
        // What the desktop reported, when it reported anything.
        std::optional<QString> error = std::nullopt;
    };
    using Completion = std::function<void(Result)>;
    // The interface language's text for a key.
    using Localize = std::function<QString(const QString &key)>;

    // Without an authenticator every check is unavailable. The authenticator must outlive the manager.
    AuthenticationManager(platform::OwnerAuthenticator *authenticator, Localize localize);

    // Shows the reason with a cancel and a password button; `done` runs on the main thread.
    void authenticate(const QString &reason, Completion done) const;
    // Every check still asking ends as cancelled, its window closed.
    void cancelAll() const;

private:
    platform::OwnerAuthenticator *m_authenticator;
    Localize m_localize;
};

} // namespace korvalt
