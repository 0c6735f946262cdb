#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Settings and data of a test run never touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // Unit tests need no display; tests against the X server ask for xcb in their environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvalt"));
    QCoreApplication::setApplicationName(QStringLiteral("KorvaltTests"));
    return RUN_ALL_TESTS();
}
