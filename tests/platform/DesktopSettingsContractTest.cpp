// One behaviour contract for the desktop's settings screens: the fake that the settings tests
// stand on opens the keyboard screen exactly where the XDG desktops' programs do.

#include "platform/fake/FakeDesktopSettings.h"
#include "platform/linux/XdgDesktopSettings.h"

#include "ContractBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace korvalt::platform {
namespace {

// A desktop's settings, made with or without a keyboard settings screen, and what it started.
class DesktopSettingsRig {
public:
    virtual ~DesktopSettingsRig() = default;
    virtual DesktopSettings &make(bool withKeyboardScreen) = 0;
    virtual int screensStarted() const = 0;
};

class FakeDesktopSettingsRig final : public DesktopSettingsRig {
public:
    DesktopSettings &make(bool withKeyboardScreen) override
    {
        m_settings.keyboardSettings = withKeyboardScreen;
        return m_settings;
    }
    int screensStarted() const override { return m_settings.keyboardSettingsOpened; }

private:
    FakeDesktopSettings m_settings;
};

// A KDE session has its keyboard screen; a bare window manager has none.
class XdgDesktopSettingsRig final : public DesktopSettingsRig {
public:
    DesktopSettings &make(bool withKeyboardScreen) override
    {
        m_settings = std::make_unique<XdgDesktopSettings>(
            withKeyboardScreen ? QStringLiteral("KDE") : QStringLiteral("openbox"),
            [](const QString &name) { return QStringLiteral("/usr/bin/") + name; },
            [this](const XdgDesktopSettings::Command &) {
                ++m_started;
                return true;
            });
        return *m_settings;
    }
    int screensStarted() const override { return m_started; }

private:
    std::unique_ptr<XdgDesktopSettings> m_settings;
    int m_started = 0;
};

class DesktopSettingsContract
    : public ::testing::TestWithParam<std::tuple<test::ContractBackend<DesktopSettingsRig>, bool>> { };

TEST_P(DesktopSettingsContract, OpensTheKeyboardScreenExactlyWhereTheDesktopHasOne)
{
    const auto &[backend, withKeyboardScreen] = GetParam();
    const std::unique_ptr<DesktopSettingsRig> rig = backend.make();
    DesktopSettings &settings = rig->make(withKeyboardScreen);
    EXPECT_EQ(settings.hasKeyboardSettings(), withKeyboardScreen);
    EXPECT_EQ(settings.openKeyboardSettings(), withKeyboardScreen);
    EXPECT_EQ(rig->screensStarted(), withKeyboardScreen ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DesktopSettingsContract,
    ::testing::Combine(::testing::Values(test::ContractBackend<DesktopSettingsRig> {"Fake",
                                             [] { return std::make_unique<FakeDesktopSettingsRig>(); }},
                           test::ContractBackend<DesktopSettingsRig> {
                               "Xdg", [] { return std::make_unique<XdgDesktopSettingsRig>(); }}),
        ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) ? "_withKeyboardScreen" : "_withoutKeyboardScreen");
    });

} // namespace
} // namespace korvalt::platform
