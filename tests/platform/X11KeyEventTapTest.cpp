#include "platform/x11/X11KeyEventTap.h"

#include "support/EventLoop.h"
#include "support/XTestKeyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace korvalt::platform;

namespace {

constexpr unsigned xControl = 37, xX = 53, xC = 54, xEscape = 9;
constexpr std::uint64_t command = 0x100000;

class X11KeyEventTapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isOpen()) << "needs the test session's X server";
        tap = taps.createKeyDownTap([this](const TapEvent &event) {
            seen.push_back(event);
            return TapVerdict::swallow;
        });
        ASSERT_NE(tap, nullptr);
        ASSERT_TRUE(tap->attachToMainLoop());
        tap->setEnabled(true);
    }

    // Waits for a key down of the key; other clients of the session may type meanwhile.
    std::optional<TapEvent> waitFor(std::uint16_t keyCode, std::size_t from = 0)
    {
        std::optional<TapEvent> found;
        korvalt::test::processEventsUntil([&] {
            const auto it = std::find_if(seen.begin() + std::ptrdiff_t(std::min(from, seen.size())), seen.end(),
                [&](const TapEvent &e) { return e.keyCode == keyCode; });
            if (it != seen.end())
                found = *it;
            return found.has_value();
        });
        return found;
    }

    x11::X11KeyEventTapFactory taps;
    korvalt::test::XTestKeyboard keyboard;
    std::unique_ptr<KeyEventTap> tap;
    std::vector<TapEvent> seen;
};

TEST_F(X11KeyEventTapTest, DeliversKeyDownsWithMacKeyCodesAndFlags)
{
    EXPECT_FALSE(taps.tapsCanSwallow());
    keyboard.chord({xControl, xX});
    const auto cut = waitFor(7);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->type, TapEvent::Type::keyDown);
    EXPECT_EQ(cut->flags & 0x1E0000, command);
    EXPECT_EQ(cut->autoRepeat, 0);
}

TEST_F(X11KeyEventTapTest, AKeyPressedAgainBeforeItsReleaseIsARepeat)
{
    keyboard.press(xC);
    keyboard.press(xC);
    keyboard.release(xC);
    const auto first = waitFor(8);
    ASSERT_TRUE(first);
    const auto firstIndex
        = std::size_t(std::find_if(seen.begin(), seen.end(), [](auto &e) { return e.keyCode == 8; }) - seen.begin());
    const auto second = waitFor(8, firstIndex + 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->autoRepeat, 0);
    EXPECT_NE(second->autoRepeat, 0);
}

TEST_F(X11KeyEventTapTest, DisabledTapDeliversNothing)
{
    tap->setEnabled(false);
    keyboard.chord({xX});
    tap->setEnabled(true);
    keyboard.chord({xEscape});
    ASSERT_TRUE(waitFor(53));
    // Events on one connection arrive in order: the X pressed while disabled came before Escape.
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const TapEvent &e) { return e.keyCode == 7; }));
}

} // namespace

namespace {

TEST(X11KeyEventTapFactory, NoTapWithoutAnXServer)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":65000"); // no server listens there
    const auto tap
        = x11::X11KeyEventTapFactory().createKeyDownTap([](const TapEvent &) { return TapVerdict::letThrough; });
    qputenv("DISPLAY", display);
    EXPECT_EQ(tap, nullptr);
}

} // namespace
