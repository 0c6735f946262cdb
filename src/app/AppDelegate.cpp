#include "app/AppDelegate.h"

#include "app/FloatingPanel.h"
#include "app/StatusBarController.h"
#include "app/TelemetryReporter.h"
#include "app/UpdateCoordinator.h"
#include "core/MainQueue.h"
#include "core/NotificationCenter.h"
#include "core/SettingsValues.h"
#include "history/AuthenticationManager.h"
#include "history/LockCoordinator.h"
#include "history/Store.h"
#include "history/ThumbnailCache.h"
#include "integration/PasteRoutine.h"
#include "integration/PasteboardWatcher.h"
#include "panel/RootContainerView.h"
#include "platform/AccessibilityTrust.h"
#include "platform/DesktopSettings.h"
#include "settings/OnboardingWindowController.h"
#include "settings/SettingsContentView.h"
#include "settings/SettingsViewModel.h"
#include "theme/LanguageManager.h"
#include "theme/ThemeManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

#include <chrono>

Q_LOGGING_CATEGORY(korvalt::lcAppDelegate, KORVALT_APP_ID ".AppDelegate")
Q_LOGGING_CATEGORY(korvalt::lcLaunch, KORVALT_APP_ID ".Launch", QtWarningMsg)

namespace korvalt {

AppDelegate::AppDelegate(AppEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    // The history loads while the rest of the launch goes on.
    , m_store(std::make_unique<Store>(m_env.historyPath, Store::Loading::inBackground))
    , m_authenticationManager(std::make_unique<AuthenticationManager>(m_env.ownerAuthenticator, &localized))
    , m_updater(std::make_unique<UpdateCoordinator>())
{
    ThumbnailCache::shared().followRemovals(*m_store);
    ThemeManager::shared();
    LanguageManager::shared();
    m_telemetry = std::make_unique<TelemetryReporter>(TelemetryReporter::configuredBaseAddress());
    m_shortcut = loadShortcut(globalShortcutKey, defaultShortcut).value_or(defaultShortcut);
    m_cutShortcut = loadShortcut(cutShortcutKey, defaultCutShortcut).value_or(defaultCutShortcut);
    m_autoCleanSettings = AutoCleanSettings::load();
    m_appearanceSettings = AppearanceSettings::load();
    m_globalCutEnabled = readBoolean(QSettings(), globalCutEnabledKey, true);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_env.arguments.contains(resetOnboardingArgument))
        QSettings().remove(onboardingCompletedKey);
    if (m_env.environmentNames.contains(testEnvironmentVariable))
        return;

    m_watcher = std::make_unique<PasteboardWatcher>(*m_store, m_env.pasteboard, m_env.workspace, m_env.scheduler);
    m_watcher->start();

    createStatusBar();

    if (!hotkeyCoordinator().registerToggle(m_shortcut))
        qCCritical(lcAppDelegate, "Failed to register global hotkey on launch");

    if (m_autoCleanSettings.contains(AutoCleanMode::onLaunch))
        autoCleanScheduler().performClean(false, false);
    autoCleanScheduler().start();

    m_updater->start();
    cloudSync();
    m_telemetry->send(QStringLiteral("app_open"));

    auto interceptor
        = std::make_unique<GlobalCutInterceptor>(cutServices(), m_cutShortcut, eventFlags(m_cutShortcut.modifiers));
    GlobalCutInterceptor &cut = *interceptor;
    hotkeyCoordinator().setCutInterceptor(std::move(interceptor));
    if (m_globalCutEnabled)
        cut.start();

    if (!readBoolean(QSettings(), onboardingCompletedKey, false)) {
        m_env.scheduler.runAfter(onboardingDelay, [self = QPointer(this)] {
            if (self)
                self->showOnboarding();
        });
    }

    observeTapFailures();
    m_store->finishLoading();
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    qCInfo(lcLaunch, "Ready at %lld us (monotonic clock)",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(sinceBoot).count()));
}

void AppDelegate::createStatusBar()
{
    StatusBarController::Hooks hooks;
    hooks.makeContent = [this] { return makePanelContent(); };
    hooks.quit = [this] {
        if (m_env.quit)
            m_env.quit();
    };
    // The target is the application the panel opens over, whether the hot key or the tray opened it.
    hooks.panelWillShow = [this] { m_previousApp = frontmostOtherApplication(); };
    hooks.panelShown = [this] {
        if (m_panelContent)
            m_panelContent->focusForOpening();
    };
    hooks.panelHidden = [this] {
        // A check still asking ends with the panel it was asked from.
        m_authenticationManager->cancelAll();
        lockCoordinator().relockAll();
    };
    m_statusBar = std::make_unique<StatusBarController>(std::move(hooks), m_env.desktop);
}

QWidget *AppDelegate::makePanelContent()
{
    PanelHost host;
    host.paste = [self = QPointer(this)](const ClipboardItem &item) {
        if (self)
            self->paste(item);
    };
    host.requestUnlock = [self = QPointer(this)](
                             const ClipboardItem &item, const QString &reason, AuthenticationManager::Completion done) {
        if (self)
            self->lockCoordinator().requestUnlock(item, reason, std::move(done));
    };
    host.keepUnlocked = [self = QPointer(this)](const ClipboardItem &item) {
        if (self)
            self->lockCoordinator().makeUnlockLasting(item.id);
    };
    host.makeSettingsScreen = [self = QPointer(this)]() -> QWidget * {
        return self ? new SettingsContentView(self->settingsViewModel()) : nullptr;
    };
    m_panelContent = new RootContainerView(
        {*m_store, m_env.pasteboard, m_env.scheduler, m_env.sharePicker, m_env.fileIcons}, std::move(host));
    return m_panelContent;
}

LockCoordinator &AppDelegate::lockCoordinator()
{
    if (!m_lockCoordinator)
        m_lockCoordinator = std::make_unique<LockCoordinator>(*m_store, *m_authenticationManager, m_env.scheduler);
    return *m_lockCoordinator;
}

void AppDelegate::observeTapFailures()
{
    const auto showAlert = [self = QPointer(this)](const QVariantMap &) {
        runOnMain([self] {
            if (self)
                self->showInputMonitoringAlert();
        });
    };
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(
        Notifications::cgEventTapCreationFailed, showAlert, NotificationCenter::Delivery::mainQueue, this);
    center.addObserver(Notifications::cgEventTapRevoked, showAlert, NotificationCenter::Delivery::mainQueue, this);
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_watcher && m_watcher->timer())
        m_watcher->timer()->invalidate();
    // Only what launch started is stopped: nothing is built on the way out.
    if (m_autoCleanScheduler)
        m_autoCleanScheduler->stop();
    if (m_cloudSync)
        m_cloudSync->stopSync();
    if (m_lockCoordinator)
        m_lockCoordinator->relockAll();
    m_store->saveNow();
}

HotkeyCoordinator &AppDelegate::hotkeyCoordinator()
{
    if (!m_hotkeyCoordinator) {
        m_hotkeyCoordinator
            = std::make_unique<HotkeyCoordinator>(m_env.hotKeys, cutServices(), [self = QPointer(this)] {
                  if (self)
                      self->togglePanel();
              });
    }
    return *m_hotkeyCoordinator;
}

CloudSyncCoordinator &AppDelegate::cloudSync()
{
    if (!m_cloudSync) {
        m_cloudSync = std::make_unique<CloudSyncCoordinator>(*m_store,
            CloudSyncCoordinator::Environment {.container = m_env.cloudContainer,
                .environmentNames = m_env.environmentNames,
                .scheduler = m_env.scheduler,
                .localize = localized,
                .syncInterval = m_env.cloudSyncInterval});
    }
    return *m_cloudSync;
}

AutoCleanScheduler &AppDelegate::autoCleanScheduler()
{
    if (!m_autoCleanScheduler) {
        // The delegate owns the scheduler, so these hooks never outlive it.
        AutoCleanScheduler::Hooks hooks {[this] { return m_autoCleanSettings; },
            [this](const AutoCleanSettings &settings) {
                const AutoCleanSettings inForce = m_autoCleanSettings;
                setAutoCleanSettings(settings);
                AutoCleanSettings::save(settings, inForce);
            },
            [this] { return confirmAutoClean(); }};
        m_autoCleanScheduler = std::make_unique<AutoCleanScheduler>(*m_store, m_env.scheduler, std::move(hooks));
    }
    return *m_autoCleanScheduler;
}

SettingsViewModel &AppDelegate::settingsViewModel()
{
    if (!m_settingsViewModel) {
        m_settingsViewModel = std::make_unique<SettingsViewModel>(*this);
        connect(this, &AppDelegate::autoCleanSettingsChanged, m_settingsViewModel.get(),
            &SettingsViewModel::hostAutoCleanSettingsChanged);
    }
    return *m_settingsViewModel;
}

void AppDelegate::setPanelHotKeySuspended(bool suspended)
{
    if (suspended)
        hotkeyCoordinator().unregisterToggle();
    else if (!hotkeyCoordinator().registerToggle(m_shortcut))
        qCCritical(lcAppDelegate, "Failed to register the global hotkey again after recording a shortcut");
}

bool AppDelegate::canHoldBackKeys() const
{
    return m_env.keyEventTaps.tapsCanSwallow();
}

bool AppDelegate::isAccessibilityTrusted(bool prompt)
{
    const bool offered = m_env.trust.serverOffersXTest();
    if (!offered && prompt)
        m_env.trust.explainMissingXTest();
    return offered;
}

bool AppDelegate::hasKeyboardSettings() const
{
    return m_env.desktopSettings && m_env.desktopSettings->hasKeyboardSettings();
}

void AppDelegate::openKeyboardSettings()
{
    if (m_env.desktopSettings)
        m_env.desktopSettings->openKeyboardSettings();
}

void AppDelegate::checkForUpdates()
{
    m_updater->checkForUpdates();
}

void AppDelegate::setAutoCleanSettings(const AutoCleanSettings &settings)
{
    m_autoCleanSettings = settings;
    emit autoCleanSettingsChanged();
}

bool AppDelegate::confirmAutoClean()
{
    const AppEnvironment::WarningAlert alert {localized(QStringLiteral("autoClean.dialog.title")),
        localized(QStringLiteral("autoClean.dialog.message")), localized(QStringLiteral("cancel")),
        localized(QStringLiteral("clear")), alertWindow()};
    return m_env.runConfirmationAlert && m_env.runConfirmationAlert(alert);
}

CutInterceptorServices AppDelegate::cutServices()
{
    return {&m_env.keyEventTaps, &m_env.keyboard, [&workspace = m_env.workspace]() -> std::optional<QString> {
                const std::optional<platform::RunningApplication> frontmost = workspace.frontmostApplication();
                return frontmost ? frontmost->applicationId : std::nullopt;
            }};
}

QWidget *AppDelegate::alertWindow() const
{
    return m_statusBar && m_statusBar->isPanelVisible() ? m_statusBar->panel() : nullptr;
}

std::optional<platform::RunningApplication> AppDelegate::frontmostOtherApplication() const
{
    std::optional<platform::RunningApplication> frontmost = m_env.workspace.frontmostApplication();
    // On X11 the open panel holds the input focus, so the frontmost application can be this one.
    if (frontmost && frontmost->processIdentifier == QCoreApplication::applicationPid())
        return std::nullopt;
    return frontmost;
}

void AppDelegate::showPanel()
{
    if (m_statusBar)
        m_statusBar->showPanel();
}

void AppDelegate::togglePanel()
{
    if (!m_statusBar)
        return;
    if (m_statusBar->isPanelVisible()) {
        m_statusBar->hidePanel();
        return;
    }
    // The panel takes the input focus when it opens (X11 has no non-activating windows), so the
    // application it opened over is not activated again; the paste routine brings it back.
    m_statusBar->showPanel();
}

void AppDelegate::paste(const ClipboardItem &item)
{
    std::optional<platform::RunningApplication> target = m_previousApp ? m_previousApp : frontmostOtherApplication();
    // Asked before the hide locks an entry unlocked for now again.
    const platform::Pasteboard::Offer offer
        = m_store->isLockedAtRest(item) ? platform::Pasteboard::Offer::secret : platform::Pasteboard::Offer::plain;
    if (m_statusBar)
        m_statusBar->hidePanelImmediately();
    m_previousApp.reset();
    m_env.scheduler.runAfter(pasteDelay, [self = QPointer(this), item, offer, target = std::move(target)] {
        if (self)
            pasteItem(item, offer, target,
                {self->m_env.pasteboard, self->m_env.workspace, self->m_env.keyboard, self->m_env.trust,
                    self->m_env.scheduler});
    });
}

bool AppDelegate::updateShortcut(const Shortcut &shortcut)
{
    const Shortcut old = m_shortcut;
    if (!hotkeyCoordinator().registerToggle(shortcut)) {
        hotkeyCoordinator().registerToggle(old);
        return false;
    }
    m_shortcut = shortcut;
    // Every apply pass hands all values back: only a change is stored, so a stored value that was
    // refused at launch stays as it is until the user sets another.
    if (shortcut != old)
        saveShortcut(shortcut, globalShortcutKey);
    emit shortcutChanged();
    return true;
}

void AppDelegate::updateCutShortcut(const Shortcut &shortcut)
{
    const bool changed = shortcut != m_cutShortcut;
    m_cutShortcut = shortcut;
    if (changed)
        saveShortcut(shortcut, cutShortcutKey);
    emit cutShortcutChanged();
    hotkeyCoordinator().configureCut(shortcut, m_globalCutEnabled);
}

void AppDelegate::setGlobalCutEnabled(bool enabled)
{
    const bool changed = enabled != m_globalCutEnabled;
    m_globalCutEnabled = enabled;
    if (changed)
        QSettings().setValue(globalCutEnabledKey, enabled);
    emit globalCutEnabledChanged();
    hotkeyCoordinator().configureCut(m_cutShortcut, enabled);
}

void AppDelegate::showInputMonitoringAlert()
{
    if (m_permissionAlertShown)
        return;
    m_permissionAlertShown = true;
    if (m_globalCutEnabled)
        setGlobalCutEnabled(false);

    // The settings button leads to the desktop's keyboard settings, where it has them.
    platform::DesktopSettings *desktopSettings
        = m_env.desktopSettings && m_env.desktopSettings->hasKeyboardSettings() ? m_env.desktopSettings : nullptr;
    const AppEnvironment::WarningAlert alert {localized(QStringLiteral("permission.inputMonitoring.title")),
        localized(QStringLiteral("permission.inputMonitoring.message")),
        desktopSettings ? std::optional(localized(QStringLiteral("permission.openSettings"))) : std::nullopt,
        localized(QStringLiteral("ok")), alertWindow()};
    if (m_env.runWarningAlert && m_env.runWarningAlert(alert) && desktopSettings)
        desktopSettings->openKeyboardSettings();

    m_env.scheduler.runAfter(permissionAlertGuard, [self = QPointer(this)] {
        if (self)
            self->m_permissionAlertShown = false;
    });
}

void AppDelegate::showOnboarding()
{
    if (!m_onboardingController) {
        // The window ends itself from one of its own handlers; it goes once control is back in the loop.
        m_onboardingController = OnboardingWindowController::make(*this, [self = QPointer(this)] {
            if (self && self->m_onboardingController)
                self->m_onboardingController.release()->deleteLater();
        });
    }
    m_onboardingController->show();
    m_onboardingController->raise();
    m_onboardingController->activateWindow();
}

std::optional<Shortcut> AppDelegate::loadShortcut(const QString &key, const Shortcut &fallback)
{
    // A bare key would be taken from every application on the desktop.
    const auto parse = [](const QVariant &stored) -> std::optional<Shortcut> {
        std::optional<Shortcut> shortcut;
        if (stored.typeId() == QMetaType::QByteArray)
            shortcut = Shortcut::fromJsonData(stored.toByteArray());
        return shortcut && shortcut->hasCombiningModifier() ? shortcut : std::nullopt;
    };
    return readSetting(QSettings(), key, parse, QStringLiteral("a shortcut with Ctrl, Alt or Super"),
        QStringLiteral("the default ") + fallback.desktopDisplayString());
}

void AppDelegate::saveShortcut(const std::optional<Shortcut> &shortcut, const QString &key)
{
    QSettings settings;
    if (shortcut)
        settings.setValue(key, shortcut->toJsonData());
    else
        settings.remove(key);
}

} // namespace korvalt
