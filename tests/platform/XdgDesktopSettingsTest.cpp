#include "platform/linux/XdgDesktopSettings.h"

#include <gtest/gtest.h>

#include <vector>

using korvalt::platform::XdgDesktopSettings;
using Command = XdgDesktopSettings::Command;

namespace {

struct DesktopCase {
    const char *name;
    QString currentDesktop;
    QStringList installed;
    std::optional<Command> expected;

    friend void PrintTo(const DesktopCase &c, std::ostream *out) { *out << c.name; }
};

class XdgKeyboardSettings : public ::testing::TestWithParam<DesktopCase> { };

TEST_P(XdgKeyboardSettings, OpensTheInstalledProgramOfTheRunningDesktop)
{
    const DesktopCase &c = GetParam();
    std::vector<Command> started;
    XdgDesktopSettings settings(
        c.currentDesktop,
        [&](const QString &name) {
            return c.installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        },
        [&](const Command &command) {
            started.push_back(command);
            return true;
        });

    EXPECT_EQ(settings.hasKeyboardSettings(), c.expected.has_value());
    EXPECT_EQ(settings.openKeyboardSettings(), c.expected.has_value());
    EXPECT_EQ(started, c.expected ? std::vector<Command> {*c.expected} : std::vector<Command> {});
}

const QStringList everything {"gnome-control-center", "systemsettings", "xfce4-keyboard-settings"};

INSTANTIATE_TEST_SUITE_P(Desktops, XdgKeyboardSettings,
    ::testing::Values(
        DesktopCase {"gnome", "GNOME", everything, Command {"/usr/bin/gnome-control-center", {"keyboard"}}},
        DesktopCase {
            "ubuntuGnomeList", "ubuntu:GNOME", everything, Command {"/usr/bin/gnome-control-center", {"keyboard"}}},
        DesktopCase {"kde", "KDE", everything, Command {"/usr/bin/systemsettings", {"kcm_keyboard"}}},
        DesktopCase {"xfceAnyCase", "xfce", everything, Command {"/usr/bin/xfce4-keyboard-settings", {}}},
        DesktopCase {"gnomeProgramMissing", "GNOME", {"systemsettings"}, std::nullopt},
        DesktopCase {"unknownDesktop", "openbox", everything, std::nullopt},
        DesktopCase {"noDesktop", "", everything, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XdgDesktopSettings, ProgramThatCannotStartIsReported)
{
    XdgDesktopSettings settings(
        QStringLiteral("KDE"), [](const QString &name) { return QStringLiteral("/usr/bin/") + name; },
        [](const Command &) { return false; });
    EXPECT_TRUE(settings.hasKeyboardSettings());
    EXPECT_FALSE(settings.openKeyboardSettings());
}

} // namespace
