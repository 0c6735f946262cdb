#pragma once

#include "app/AppDelegate.h"
#include "app/TerminationSignals.h"
#include "core/ExitHook.h"

#include <QObject>

#include <memory>

namespace korvalt {

class GuardedKeychain;

namespace platform {
class CloudKitWebContainer;
class Keychain;
} // namespace platform

// The program entry: picks the desktop's real backends, creates the one application delegate and
// runs its launch once the event loop turns. Every way out (the tray menu's quit, SIGTERM, SIGINT,
// SIGHUP, the end of the session) quits the event loop, and the delegate's termination sequence
// runs on the way out, so the last change always reaches the history file. The loss of the display
// connection ends the process through exit() instead, without a quit; the same sequence runs then.
class KorvaltApp : public QObject {
    Q_OBJECT
public:
    KorvaltApp();
    ~KorvaltApp() override;

    AppDelegate &appDelegate() { return *m_appDelegate; }

    // `korvalt --sign-in-cloud`: runs the sign-in at the terminal and answers the exit code.
    static int runCloudSignIn();

private:
    struct Backends;

    std::unique_ptr<platform::Keychain> m_keychain;
    std::unique_ptr<GuardedKeychain> m_guardedKeychain;
    std::unique_ptr<Backends> m_backends;
    // None when the build has no cloud container.
    std::unique_ptr<platform::CloudKitWebContainer> m_cloud;
    std::unique_ptr<AppDelegate> m_appDelegate;
    TerminationSignals m_signals;
    ExitHook m_exitHook;
};

} // namespace korvalt
