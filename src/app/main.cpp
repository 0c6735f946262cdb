#include "app/CloudSignIn.h"
#include "app/KorvaltApp.h"
#include "core/DetachedThreads.h"
#include "core/SettingsFile.h"
#include "platform/linux/SessionInstance.h"

#include <QApplication>

#include <memory>

namespace {

// One copy per desktop session: a later start hands over to the running one before it reads
// anything the running one writes.
int runInSession()
{
    using Claim = korvalt::platform::SingleInstance::Claim;
    const std::unique_ptr<korvalt::platform::SingleInstance> instance
        = korvalt::platform::createSessionInstance(QStringLiteral(KORVALT_APP_ID));
    std::unique_ptr<korvalt::KorvaltApp> app;
    // Queued, so that a hand-over that comes while launch is still pending shows the panel after it.
    const auto showPanel = [&app] {
        if (app)
            QMetaObject::invokeMethod(&app->appDelegate(), &korvalt::AppDelegate::showPanel, Qt::QueuedConnection);
    };
    if (instance->claim(showPanel) == Claim::handedOver) {
        qCInfo(korvalt::lcAppDelegate,
            "Korvalt is already running in this session: it shows its panel, and this start ends");
        return 0;
    }
    korvalt::keepUnreadableSettingsAside();

    app = std::make_unique<korvalt::KorvaltApp>();
    return QApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The desktop backends speak X11; a Wayland session serves them through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvalt"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvalt"));
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVALT_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    if (QCoreApplication::arguments().contains(korvalt::CloudSignIn::argument))
        return korvalt::KorvaltApp::runCloudSignIn();
    // Work on a thread nothing waits for (an image conversion, an owner check) is neither waited for
    // nor destroyed under.
    return korvalt::finishMain(runInSession());
}
