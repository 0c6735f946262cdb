#pragma once

#include "core/Scheduler.h"
#include "history/AutoCleanScheduler.h"
#include "history/AutoCleanSettings.h"
#include "history/ClipboardItem.h"
#include "integration/HotkeyCoordinator.h"
#include "integration/Shortcut.h"
#include "platform/Workspace.h"
#include "settings/AppearanceSettings.h"
#include "settings/SettingsHost.h"
#include "sync/CloudSyncCoordinator.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(korvalt::AppearanceSettings)
Q_DECLARE_METATYPE(korvalt::AutoCleanSettings)

namespace korvalt {

Q_DECLARE_LOGGING_CATEGORY(lcAppDelegate)
// Off unless enabled (QT_LOGGING_RULES="<application id>.Launch.info=true"): one line when launch is done.
Q_DECLARE_LOGGING_CATEGORY(lcLaunch)

namespace platform {
class AccessibilityTrust;
class DesktopMonitor;
class DesktopSettings;
class FileIcons;
class HotKeyRegistrar;
class KeyEventDecoder;
class KeyEventTapFactory;
class KeyboardSynthesizer;
class OwnerAuthenticator;
class Pasteboard;
class SharePicker;
} // namespace platform

class AuthenticationManager;
class LockCoordinator;
class OnboardingWindowController;
class PasteboardWatcher;
class RootContainerView;
class SettingsViewModel;
class StatusBarController;
class Store;
class TelemetryReporter;
class UpdateCoordinator;

// Everything the delegate reaches outside itself. The program entry hands in the desktop's real
// backends; tests hand in fakes. Every reference outlives the delegate.
struct AppEnvironment {
    // A modal warning with one or two buttons; answers true when the user chose the first one.
    struct WarningAlert {
        QString messageText;
        QString informativeText;
        std::optional<QString> firstButton; // none: only the second button is shown
        QString secondButton;
        // The window the alert is about, which holds it: the panel while it is up; else none.
        QWidget *window = nullptr;
    };

    platform::Pasteboard &pasteboard;
    platform::Workspace &workspace;
    platform::KeyboardSynthesizer &keyboard;
    platform::AccessibilityTrust &trust;
    platform::HotKeyRegistrar &hotKeys;
    platform::KeyEventTapFactory &keyEventTaps;
    platform::DesktopMonitor *desktop = nullptr;
    // Checks the owner before a locked entry opens. None: no check is possible.
    platform::OwnerAuthenticator *ownerAuthenticator = nullptr;
    // The desktop's settings screens; none: the alerts offer no settings button.
    platform::DesktopSettings *desktopSettings = nullptr;
    // Reads the shortcut recorder's keys by position; none: no shortcut can be recorded.
    const platform::KeyEventDecoder *keyEventDecoder = nullptr;
    // What the panel's rows share with and the icons of file entries; none: nothing to share, no icons.
    platform::SharePicker *sharePicker = nullptr;
    platform::FileIcons *fileIcons = nullptr;
    // The cloud container that sync downloads from; none: the cloud is off for this build.
    platform::CloudContainer *cloudContainer = nullptr;
    double cloudSyncInterval = CloudSyncCoordinator::defaultSyncInterval;
    Scheduler &scheduler = Scheduler::main();
    // The history file; the default location when none.
    std::optional<QString> historyPath = std::nullopt;
    QStringList arguments = {};
    // Names of the process's environment variables.
    QStringList environmentNames = {};
    std::function<bool(const WarningAlert &alert)> runWarningAlert = {};
    // A modal question with two buttons; answers true only when the user chose the second one
    // (closing it or Escape answers the first).
    std::function<bool(const WarningAlert &alert)> runConfirmationAlert = {};
    // Ends the process through the termination sequence (the tray menu's quit).
    std::function<void()> quit = {};
};

// The composition root: creates and owns the long-lived components, orders launch and
// termination, keeps the shortcut settings and offers the actions of the hot key, the panel and
// the settings screen. Main thread only.
class AppDelegate : public QObject, public SettingsHost {
    Q_OBJECT
    Q_PROPERTY(korvalt::Shortcut shortcut READ shortcut NOTIFY shortcutChanged)
    Q_PROPERTY(korvalt::Shortcut cutShortcut READ cutShortcut NOTIFY cutShortcutChanged)
    Q_PROPERTY(bool globalCutEnabled READ globalCutEnabled WRITE setGlobalCutEnabled NOTIFY globalCutEnabledChanged)
    Q_PROPERTY(korvalt::AutoCleanSettings autoCleanSettings READ autoCleanSettings NOTIFY autoCleanSettingsChanged)
    Q_PROPERTY(korvalt::AppearanceSettings appearanceSettings READ appearanceSettings CONSTANT)

public:
    inline static const QString resetOnboardingArgument = QStringLiteral("-resetOnboarding");
    inline static const QString testEnvironmentVariable = QStringLiteral("XCTestConfigurationFilePath");
    static constexpr double onboardingDelay = 0.4;
    static constexpr double pasteDelay = 0.05;
    static constexpr double permissionAlertGuard = 2.0;

    // Loads the history and the settings; nothing touches the screen or the network yet.
    explicit AppDelegate(AppEnvironment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // Stops the poll and writes the history synchronously. Runs once; later calls do nothing.
    void applicationWillTerminate();

    // The hot key's action: hides a visible panel, else remembers the frontmost application and shows it.
    void togglePanel();
    // A later start of the program handed over: shows the panel, or keeps it shown.
    void showPanel();
    // Hides the panel at once and pastes the entry into the remembered (else the frontmost) application.
    void paste(const ClipboardItem &item);
    // Registers the new panel hot key; on failure brings the old one back, keeps the setting and answers false.
    bool updateShortcut(const Shortcut &shortcut) override;
    void updateCutShortcut(const Shortcut &shortcut) override;
    void setGlobalCutEnabled(bool enabled) override;

    // Created on first use, kept for the process.
    HotkeyCoordinator &hotkeyCoordinator();
    LockCoordinator &lockCoordinator();
    AutoCleanScheduler &autoCleanScheduler() override;
    SettingsViewModel &settingsViewModel();
    CloudSyncCoordinator &cloudSync() override;

    Store &store() const { return *m_store; }
    UpdateCoordinator &updater() const { return *m_updater; }
    PasteboardWatcher *watcher() const { return m_watcher.get(); }
    StatusBarController *statusBar() const { return m_statusBar.get(); }
    OnboardingWindowController *onboardingWindow() const { return m_onboardingController.get(); }
    const std::optional<platform::RunningApplication> &previousApp() const { return m_previousApp; }
    bool permissionAlertShown() const { return m_permissionAlertShown; }

    Shortcut shortcut() const override { return m_shortcut; }
    Shortcut cutShortcut() const override { return m_cutShortcut; }
    bool globalCutEnabled() const override { return m_globalCutEnabled; }
    AutoCleanSettings autoCleanSettings() const override { return m_autoCleanSettings; }
    void setAutoCleanSettings(const AutoCleanSettings &settings) override;

    void setPanelHotKeySuspended(bool suspended) override;
    bool canHoldBackKeys() const override;
    const platform::KeyEventDecoder *keyEventDecoder() const override { return m_env.keyEventDecoder; }
    bool isAccessibilityTrusted(bool prompt) override;
    bool hasKeyboardSettings() const override;
    void openKeyboardSettings() override;
    void checkForUpdates() override;
    AppearanceSettings appearanceSettings() const { return m_appearanceSettings; }

signals:
    void shortcutChanged();
    void cutShortcutChanged();
    void globalCutEnabledChanged();
    void autoCleanSettingsChanged();

private:
    void createStatusBar();
    QWidget *makePanelContent();
    void observeTapFailures();
    void showInputMonitoringAlert();
    void showOnboarding();
    bool confirmAutoClean();
    CutInterceptorServices cutServices();
    std::optional<platform::RunningApplication> frontmostOtherApplication() const;
    // The window an alert shown now is about: the panel while it is up.
    QWidget *alertWindow() const;

    AppEnvironment m_env;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<AuthenticationManager> m_authenticationManager;
    std::unique_ptr<LockCoordinator> m_lockCoordinator;
    std::unique_ptr<UpdateCoordinator> m_updater;
    std::unique_ptr<TelemetryReporter> m_telemetry;
    std::unique_ptr<PasteboardWatcher> m_watcher;
    std::unique_ptr<StatusBarController> m_statusBar;
    // The panel's content, which the panel owns once it is built.
    QPointer<RootContainerView> m_panelContent;
    std::unique_ptr<OnboardingWindowController> m_onboardingController;
    std::optional<platform::RunningApplication> m_previousApp;
    std::unique_ptr<HotkeyCoordinator> m_hotkeyCoordinator;
    std::unique_ptr<AutoCleanScheduler> m_autoCleanScheduler;
    std::unique_ptr<SettingsViewModel> m_settingsViewModel;
    std::unique_ptr<CloudSyncCoordinator> m_cloudSync;
    Shortcut m_shortcut;
    Shortcut m_cutShortcut;
    AutoCleanSettings m_autoCleanSettings;
    AppearanceSettings m_appearanceSettings;
    bool m_globalCutEnabled;
    bool m_permissionAlertShown = false;
    bool m_terminated = false;
};

} // namespace korvalt
