#include "app/KorvaltApp.h"

#include "app/OwnerAuthenticationDialog.h"
#include "history/EncryptionManager.h"
#include "history/GuardedKeychain.h"
#include "history/Store.h"
#include "platform/linux/DesktopSharePicker.h"
#include "platform/linux/PamOwnerAuthenticator.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "platform/linux/ThemeFileIcons.h"
#include "platform/linux/XdgDesktopSettings.h"
#include "platform/x11/QtPasteboard.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11DesktopMonitor.h"
#include "platform/x11/X11HotKeyRegistrar.h"
#include "platform/x11/X11KeyEventDecoder.h"
#include "platform/x11/X11KeyEventTap.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XTestKeyboardSynthesizer.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSessionManager>

namespace korvalt {
namespace {

bool runWarningAlert(const AppEnvironment::WarningAlert &alert)
{
    QMessageBox box(QMessageBox::Warning, alert.messageText, alert.messageText);
    box.setInformativeText(alert.informativeText);
    QPushButton *first = alert.firstButton ? box.addButton(*alert.firstButton, QMessageBox::AcceptRole) : nullptr;
    box.addButton(alert.secondButton, QMessageBox::RejectRole);
    box.exec();
    return first && box.clickedButton() == first;
}

// Escape and the close button answer the first button, so only an explicit choice says yes.
bool runConfirmationAlert(const AppEnvironment::WarningAlert &alert)
{
    QMessageBox box(QMessageBox::Question, alert.messageText, alert.messageText);
    box.setInformativeText(alert.informativeText);
    QPushButton *first = box.addButton(alert.firstButton.value_or(QString()), QMessageBox::RejectRole);
    QPushButton *second = box.addButton(alert.secondButton, QMessageBox::DestructiveRole);
    box.setEscapeButton(first);
    box.setDefaultButton(first);
    box.exec();
    return box.clickedButton() == second;
}

// The owner is asked in a window: none where there is no screen to show it on.
std::shared_ptr<platform::OwnerConversation> makeOwnerConversation()
{
    if (QGuiApplication::screens().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return nullptr;
    return std::make_shared<OwnerAuthenticationDialog>();
}

// The service file the application installs, in the system's folder or under the install prefix.
platform::PamOwnerAuthenticator::Settings ownerCheckSettings()
{
    platform::PamOwnerAuthenticator::Settings settings;
    const QString installed = QStringLiteral(KORVALT_PAM_CONFIG_DIR);
    if (!settings.configFolders.contains(installed))
        settings.configFolders.append(installed);
    return settings;
}

} // namespace

struct KorvaltApp::Backends {
    platform::x11::QtPasteboard pasteboard;
    platform::x11::X11Workspace workspace;
    platform::x11::XTestKeyboardSynthesizer keyboard;
    platform::x11::X11AccessibilityTrust trust;
    platform::x11::X11HotKeyRegistrar hotKeys;
    platform::x11::X11KeyEventTapFactory keyEventTaps;
    std::unique_ptr<platform::DesktopMonitor> desktop = platform::x11::createDesktopMonitor();
    platform::XdgDesktopSettings desktopSettings;
    platform::x11::X11KeyEventDecoder keyEventDecoder;
    platform::DesktopSharePicker sharePicker;
    platform::ThemeFileIcons fileIcons;
    platform::PamOwnerAuthenticator ownerAuthenticator {&makeOwnerConversation, ownerCheckSettings()};
};

KorvaltApp::KorvaltApp()
    : m_keychain(std::make_unique<platform::SecretServiceKeychain>())
    , m_guardedKeychain(std::make_unique<GuardedKeychain>(*m_keychain))
    , m_backends(std::make_unique<Backends>())
    , m_exitHook([this] {
        if (!m_appDelegate)
            return;
        qCWarning(lcAppDelegate,
            "The process is ending without a quit (the display connection was lost?); "
            "running the termination sequence");
        m_appDelegate->applicationWillTerminate();
    })
{
    EncryptionManager::shared().setKeychain(m_guardedKeychain.get());

    AppEnvironment environment {
        .pasteboard = m_backends->pasteboard,
        .workspace = m_backends->workspace,
        .keyboard = m_backends->keyboard,
        .trust = m_backends->trust,
        .hotKeys = m_backends->hotKeys,
        .keyEventTaps = m_backends->keyEventTaps,
        .desktop = m_backends->desktop.get(),
        .ownerAuthenticator = &m_backends->ownerAuthenticator,
        .desktopSettings = &m_backends->desktopSettings,
        .keyEventDecoder = &m_backends->keyEventDecoder,
        .sharePicker = &m_backends->sharePicker,
        .fileIcons = &m_backends->fileIcons,
        .arguments = QCoreApplication::arguments(),
        .environmentNames = QProcessEnvironment::systemEnvironment().keys(),
        .runWarningAlert = runWarningAlert,
        .runConfirmationAlert = runConfirmationAlert,
        .quit = [] { QCoreApplication::quit(); },
    };
    m_appDelegate = std::make_unique<AppDelegate>(std::move(environment));
    m_guardedKeychain->setOnAnswering([this] { m_appDelegate->store().retryHeldChanges(); });

    connect(qApp, &QCoreApplication::aboutToQuit, m_appDelegate.get(), &AppDelegate::applicationWillTerminate);
    connect(&m_signals, &TerminationSignals::received, qApp, &QCoreApplication::quit);
    // The session is ending: there is nothing to ask the user, so leave the way a quit does.
    connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager &) { QCoreApplication::quit(); });

    QMetaObject::invokeMethod(m_appDelegate.get(), &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
}

KorvaltApp::~KorvaltApp()
{
    // The delegate's components use the backends and the keyring until they are gone.
    m_appDelegate.reset();
    EncryptionManager::shared().setKeychain(nullptr);
}

} // namespace korvalt
