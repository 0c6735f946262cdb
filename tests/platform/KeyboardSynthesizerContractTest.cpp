// One behaviour contract for synthetic keystrokes: the fake that the paste and cut tests stand on
// accepts and refuses the keystrokes that XTest does.

#include "platform/fake/FakeKeyboardSynthesizer.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XTestKeyboardSynthesizer.h"

#include "ContractBackend.h"
#include "support/EventLoop.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace korvalt::platform {
namespace {

// A synthesizer and what its keystrokes produce in the window that has the focus.
class KeyboardRig {
public:
    virtual ~KeyboardRig() = default;
    virtual KeyboardSynthesizer &synthesizer() = 0;
    // Whether the keystroke just posted arrived as the text (fake: as the keystroke recorded).
    virtual bool arrived(std::uint16_t keyCode, std::uint64_t flags, const QString &text) = 0;
};

class FakeKeyboardRig final : public KeyboardRig {
public:
    KeyboardSynthesizer &synthesizer() override { return m_synthesizer; }
    bool arrived(std::uint16_t keyCode, std::uint64_t flags, const QString &) override
    {
        return m_synthesizer.keystrokes.size() == 1
            && m_synthesizer.keystrokes.first() == FakeKeyboardSynthesizer::Keystroke {keyCode, flags};
    }

private:
    FakeKeyboardSynthesizer m_synthesizer;
};

class X11KeyboardRig final : public KeyboardRig {
public:
    X11KeyboardRig()
    {
        m_window.resize(300, 40);
        m_window.show();
        m_window.activateWindow();
        EXPECT_TRUE(test::processEventsUntil([&] {
            const auto front = m_workspace.frontmostApplication();
            return front && front->window == m_window.winId() && m_window.hasFocus();
        }));
    }
    KeyboardSynthesizer &synthesizer() override { return m_synthesizer; }
    bool arrived(std::uint16_t, std::uint64_t, const QString &text) override
    {
        return test::processEventsUntil([&] { return m_window.text() == text; });
    }

private:
    QLineEdit m_window;
    x11::X11Workspace m_workspace;
    x11::XTestKeyboardSynthesizer m_synthesizer;
};

struct KeystrokeCase {
    const char *name;
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::optional<QString> text; // none: the keystroke is refused

    friend void PrintTo(const KeystrokeCase &c, std::ostream *out) { *out << c.name; }
};

const KeystrokeCase keystrokeCases[] = {
    {"aPosition", 0, 0, QStringLiteral("a")},
    {"shiftV", 9, 0x20000, QStringLiteral("V")},
    {"keyCodeWithoutAKey", 200, 0, std::nullopt},
};

class KeyboardSynthesizerContract
    : public ::testing::TestWithParam<std::tuple<test::ContractBackend<KeyboardRig>, KeystrokeCase>> { };

TEST_P(KeyboardSynthesizerContract, PostsWhatTheKeyboardHasAndRefusesTheRest)
{
    const auto &[backend, c] = GetParam();
    const std::unique_ptr<KeyboardRig> rig = backend.make();
    EXPECT_EQ(rig->synthesizer().postKeystroke(c.keyCode, c.flags), c.text.has_value());
    if (c.text) {
        EXPECT_TRUE(rig->arrived(c.keyCode, c.flags, *c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, KeyboardSynthesizerContract,
    ::testing::Combine(
        ::testing::Values(
            test::ContractBackend<KeyboardRig> {"Fake", [] { return std::make_unique<FakeKeyboardRig>(); }},
            test::ContractBackend<KeyboardRig> {"X11", [] { return std::make_unique<X11KeyboardRig>(); }}),
        ::testing::ValuesIn(keystrokeCases)),
    [](const auto &info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

} // namespace
} // namespace korvalt::platform
