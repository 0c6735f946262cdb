#include "app/KorvaltApp.h"

#include "app/CloudSignIn.h"
#include "app/NetworkSession.h"
#include "app/OwnerAuthenticationDialog.h"
#include "history/EncryptionManager.h"
#include "history/GuardedKeychain.h"
#include "history/Store.h"
#include "platform/linux/CloudKitWebContainer.h"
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
#include "platform/x11/X11KeyEventTaps.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XTestKeyboardSynthesizer.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace korvalt {
namespace {

// A message box in the program's look, held by the window it is about so that it opens above that
// window; with none it stays above every window, the always-on-top panel included.
void prepareAlert(QMessageBox &box, const AppEnvironment::WarningAlert &alert)
{
    box.setInformativeText(alert.informativeText);
    box.setPalette(Theme::palette());
    if (alert.window)
        box.setParent(alert.window, box.windowFlags());
    else
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

bool runWarningAlert(const AppEnvironment::WarningAlert &alert)
{
    QMessageBox box(QMessageBox::Warning, alert.messageText, alert.messageText);
    prepareAlert(box, alert);
    QPushButton *first = alert.firstButton ? box.addButton(*alert.firstButton, QMessageBox::AcceptRole) : nullptr;
    box.addButton(alert.secondButton, QMessageBox::RejectRole);
    box.exec();
    return first && box.clickedButton() == first;
}

// Escape and the close button answer the first button, so only an explicit choice says yes.
bool runConfirmationAlert(const AppEnvironment::WarningAlert &alert)
{
    QMessageBox box(QMessageBox::Question, alert.messageText, alert.messageText);
    prepareAlert(box, alert);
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
    // The check starts from what the user did in a window of ours: it is about that window.
    return std::make_shared<OwnerAuthenticationDialog>(QApplication::activeWindow());
}

// The service file an install as root puts in the system's folder or under the install prefix.
platform::PamOwnerAuthenticator::Settings ownerCheckSettings()
{
    return {.installedFolder = QStringLiteral(KORVALT_PAM_CONFIG_DIR)};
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
    Theme::keepToolTipsInTheme();
    const QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    if (const auto cloud = configuredCloud(processEnvironment))
        m_cloud = std::make_unique<platform::CloudKitWebContainer>(*cloud, *m_guardedKeychain, sharedNetworkSession());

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
        .cloudContainer = m_cloud.get(),
        .cloudSyncInterval = KORVALT_CLOUD_SYNC_INTERVAL,
        .arguments = QCoreApplication::arguments(),
        .environmentNames = processEnvironment.keys(),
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
    m_cloud.reset();
    EncryptionManager::shared().setKeychain(nullptr);
}

namespace {

// Reads pasted lines from the terminal without showing them: a token is a secret.
class HiddenPrompt {
public:
    explicit HiddenPrompt(std::function<void(const QString &line)> onLine)
        : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
        , m_onLine(std::move(onLine))
    {
        m_hidden = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_hidden) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { readAvailable(); });
    }
    ~HiddenPrompt()
    {
        if (m_hidden)
            tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    HiddenPrompt(const HiddenPrompt &) = delete;
    HiddenPrompt &operator=(const HiddenPrompt &) = delete;

private:
    void readAvailable()
    {
        constexpr qsizetype longestLine = 64LL * 1024;
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            m_notifier.setEnabled(false);
            return;
        }
        m_pending.append(chunk, count);
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            m_onLine(line);
        }
        if (m_pending.size() > longestLine)
            m_pending.clear();
    }

    QSocketNotifier m_notifier;
    std::function<void(const QString &line)> m_onLine;
    QByteArray m_pending;
    termios m_saved {};
    bool m_hidden = false;
};

} // namespace

int KorvaltApp::runCloudSignIn()
{
    const auto tell = [](const QString &line) {
        std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    const auto cloud = configuredCloud(QProcessEnvironment::systemEnvironment());
    if (!cloud) {
        tell(QStringLiteral("This build of Korvalt has no cloud sync (no API token was configured)."));
        return 2;
    }
    platform::SecretServiceKeychain keychain;
    CloudSignIn signIn(*cloud, keychain, sharedNetworkSession(),
        QUrl(QStringLiteral(KORVALT_CLOUDKIT_SIGN_IN_CALLBACK)),
        {[](const QUrl &url) { QDesktopServices::openUrl(url); }, tell});
    HiddenPrompt prompt([&signIn](const QString &line) { signIn.submitPasted(line); });
    int exitCode = 1;
    QObject::connect(&signIn, &CloudSignIn::finished, [&exitCode](int code) {
        exitCode = code;
        QCoreApplication::quit();
    });
    signIn.start();
    QCoreApplication::exec();
    return exitCode;
}

} // namespace korvalt
