#include "app/CloudSignIn.h"
#include "app/KorvaltApp.h"
#include "core/SettingsFile.h"

#include <QApplication>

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
    korvalt::keepUnreadableSettingsAside();

    korvalt::KorvaltApp app;
    return QApplication::exec();
}
