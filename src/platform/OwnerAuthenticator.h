#pragma once

#include <QString>

#include <functional>

namespace korvalt::platform {

// Checks that the person at the screen is the owner of the account running the application.
class OwnerAuthenticator {
public:
    // What the owner sees: why the check is asked for and the titles of its two buttons.
    struct Prompt {
        QString reason;
        QString cancelTitle;
        QString passwordTitle;
    };

    enum class Outcome {
        verified,
        dismissed, // by the user or the desktop
        impossible, // no way to check the owner here
        failed,
    };

    struct Answer {
        Outcome outcome = Outcome::failed;
        // What the desktop said went wrong; empty when it said nothing.
        QString error;
    };

    virtual ~OwnerAuthenticator() = default;

    // Asks the owner; `done` runs once on the main thread, never inside this call.
    virtual void authenticate(const Prompt &prompt, std::function<void(Answer)> done) = 0;
    // Ends every check still asking as if the owner had dismissed it; their answers run inside this call.
    virtual void cancelAll() = 0;
};

} // namespace korvalt::platform
