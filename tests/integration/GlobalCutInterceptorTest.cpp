#include "integration/GlobalCutInterceptor.h"

#include "RecordingKeyboard.h"
#include "core/NotificationCenter.h"
#include "platform/fake/FakeKeyEventTap.h"

#include <gtest/gtest.h>

using namespace korvalt;
using platform::TapVerdict;
using Keystroke = test::RecordingKeyboard::Keystroke;

namespace {

using platform::EventFlags::capsLock;
using platform::EventFlags::command;
using platform::EventFlags::option;
using platform::EventFlags::shift;
constexpr std::uint64_t function = 0x800000;
const QString finder = QStringLiteral("com.apple.finder");

const std::vector<Keystroke> cutKeystrokes {{8, command}, {51, command}};

class NotificationCounter {
public:
    explicit NotificationCounter(const QString &name)
        : m_token(NotificationCenter::defaultCenter().addObserver(name, [this](const QVariantMap &) { ++count; }))
    {
    }
    ~NotificationCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    NotificationCenter::Token m_token;
};

class GlobalCutInterceptorTest : public ::testing::Test {
protected:
    GlobalCutInterceptor &makeInterceptor(Shortcut shortcut, std::uint64_t flags)
    {
        interceptor = std::make_unique<GlobalCutInterceptor>(
            CutInterceptorServices {&taps, &keyboard, [this] { return frontmost; }}, shortcut, flags);
        return *interceptor;
    }
    GlobalCutInterceptor &makeCommandX() { return makeInterceptor({7, 0x100}, command); }

    platform::FakeKeyEventTapFactory taps;
    test::RecordingKeyboard keyboard {&taps};
    std::optional<QString> frontmost = finder;
    NotificationCounter creationFailed {Notifications::cgEventTapCreationFailed};
    NotificationCounter revoked {Notifications::cgEventTapRevoked};
    std::unique_ptr<GlobalCutInterceptor> interceptor;
};

struct KeyCase {
    const char *name;
    std::optional<QString> frontmost;
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::int64_t autoRepeat;
    bool cuts;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class CutInterceptorKeys : public GlobalCutInterceptorTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(CutInterceptorKeys, SwallowsOnlyTheCutShortcutInTheFinder)
{
    const KeyCase &c = GetParam();
    makeCommandX().start();
    frontmost = c.frontmost;
    const TapVerdict verdict = taps.keyDown(c.keyCode, c.flags, c.autoRepeat);
    EXPECT_EQ(verdict, c.cuts ? TapVerdict::swallow : TapVerdict::letThrough);
    EXPECT_EQ(keyboard.posted, c.cuts ? cutKeystrokes : std::vector<Keystroke> {});
}

INSTANTIATE_TEST_SUITE_P(Keys, CutInterceptorKeys,
    ::testing::Values(KeyCase {"CommandX", finder, 7, command, 0, true},
        KeyCase {"CapsLockIgnored", finder, 7, command | capsLock, 0, true},
        KeyCase {"FunctionIgnored", finder, 7, command | function, 0, true},
        KeyCase {"ExtraShift", finder, 7, command | shift, 0, false},
        KeyCase {"OptionInstead", finder, 7, option, 0, false}, KeyCase {"NoModifier", finder, 7, 0, 0, false},
        KeyCase {"AutoRepeat", finder, 7, command, 1, false}, KeyCase {"Escape", finder, 53, 0, 0, false},
        KeyCase {"CommandC", finder, 8, command, 0, false},
        KeyCase {"OtherApplication", QStringLiteral("org.gnome.Nautilus"), 7, command, 0, false},
        KeyCase {"NoFrontmostApplication", std::nullopt, 7, command, 0, false},
        KeyCase {"IdentifierComparedExactly", QStringLiteral("com.apple.Finder"), 7, command, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GlobalCutInterceptorTest, HoldingTheShortcutCutsOnce)
{
    makeCommandX().start();
    EXPECT_EQ(taps.keyDown(7, command), TapVerdict::swallow);
    for (int repeat = 0; repeat < 3; ++repeat)
        EXPECT_EQ(taps.keyDown(7, command, 1), TapVerdict::letThrough);
    EXPECT_EQ(keyboard.posted, cutKeystrokes);
}

TEST_F(GlobalCutInterceptorTest, StartingARunningInterceptorLeavesOneTap)
{
    GlobalCutInterceptor &cut = makeCommandX();
    cut.start();
    cut.start();
    EXPECT_EQ(taps.taps().size(), 1U);
    EXPECT_EQ(taps.activeTapCount(), 1U);
    taps.keyDown(7, command);
    EXPECT_EQ(keyboard.posted, cutKeystrokes); // one tap, one cut
}

TEST_F(GlobalCutInterceptorTest, StopRemovesTheTapAndStoppingAgainDoesNothing)
{
    GlobalCutInterceptor &cut = makeCommandX();
    cut.stop();
    EXPECT_FALSE(cut.isRunning());
    cut.start();
    cut.stop();
    cut.stop();
    EXPECT_FALSE(cut.isRunning());
    EXPECT_TRUE(taps.taps().empty());
    EXPECT_EQ(taps.keyDown(7, command), TapVerdict::letThrough);
}

TEST_F(GlobalCutInterceptorTest, DestroyingARunningInterceptorRemovesItsTap)
{
    makeCommandX().start();
    interceptor.reset();
    EXPECT_TRUE(taps.taps().empty());
}

TEST_F(GlobalCutInterceptorTest, TapThatCannotBeCreatedIsReportedAtOnce)
{
    taps.failCreation = true;
    GlobalCutInterceptor &cut = makeCommandX();
    cut.start();
    EXPECT_EQ(creationFailed.count, 1);
    EXPECT_FALSE(cut.isRunning());
}

TEST_F(GlobalCutInterceptorTest, TapWithoutEventSourceStaysStoppedQuietly)
{
    taps.failSource = true;
    GlobalCutInterceptor &cut = makeCommandX();
    cut.start();
    EXPECT_FALSE(cut.isRunning());
    EXPECT_TRUE(taps.taps().empty());
    EXPECT_EQ(creationFailed.count, 0);
}

TEST_F(GlobalCutInterceptorTest, TimeoutReenablesTheTapSilently)
{
    GlobalCutInterceptor &cut = makeCommandX();
    cut.start();
    taps.disableByTimeout();
    EXPECT_EQ(taps.activeTapCount(), 1U);
    EXPECT_EQ(revoked.count, 0);
    EXPECT_EQ(taps.keyDown(7, command), TapVerdict::swallow);
}

TEST_F(GlobalCutInterceptorTest, UserInputRevocationIsReportedOncePerDisabling)
{
    GlobalCutInterceptor &cut = makeCommandX();
    cut.start();
    taps.disableByUserInput();
    EXPECT_EQ(revoked.count, 1);
    EXPECT_TRUE(cut.isRunning()); // installed but disabled until stopped or started
    EXPECT_EQ(taps.activeTapCount(), 0U);
    EXPECT_EQ(taps.keyDown(7, command), TapVerdict::letThrough);
    taps.disableByUserInput(); // already disabled: no new notice
    EXPECT_EQ(revoked.count, 1);

    cut.start();
    EXPECT_EQ(taps.activeTapCount(), 1U);
    taps.disableByUserInput();
    EXPECT_EQ(revoked.count, 2);
}

TEST_F(GlobalCutInterceptorTest, OtherEventTypesPassThrough)
{
    makeCommandX().start();
    const auto other = static_cast<platform::TapEvent::Type>(11); // key up
    EXPECT_EQ(taps.deliver({other, 7, command, 0}), TapVerdict::letThrough);
    EXPECT_TRUE(keyboard.posted.empty());
}

TEST_F(GlobalCutInterceptorTest, ReconfiguredShortcutTakesEffect)
{
    GlobalCutInterceptor &cut = makeCommandX();
    cut.setShortcut({6, 0x900}, command | option);
    cut.start();
    EXPECT_EQ(taps.keyDown(7, command), TapVerdict::letThrough);
    EXPECT_EQ(taps.keyDown(6, command | option), TapVerdict::swallow);
}

struct EchoCase {
    const char *name;
    std::uint16_t keyCode;
};

void PrintTo(const EchoCase &c, std::ostream *os)
{
    *os << c.name;
}

class CutInterceptorEchoes : public GlobalCutInterceptorTest, public ::testing::WithParamInterface<EchoCase> { };

// A cut shortcut equal to one of the posted keystrokes sees that keystroke come back through its
// own tap; it must pass as the Finder's copy or delete instead of cutting again.
TEST_P(CutInterceptorEchoes, OwnKeystrokesDoNotFeedBack)
{
    makeInterceptor({GetParam().keyCode, 0x100}, command).start();
    EXPECT_EQ(taps.keyDown(GetParam().keyCode, command), TapVerdict::swallow);
    EXPECT_EQ(keyboard.posted, cutKeystrokes);
    // The user's next press is the user's again.
    EXPECT_EQ(taps.keyDown(GetParam().keyCode, command), TapVerdict::swallow);
    EXPECT_EQ(keyboard.posted.size(), 4U);
}

INSTANTIATE_TEST_SUITE_P(Echoes, CutInterceptorEchoes,
    ::testing::Values(EchoCase {"CommandC", 8}, EchoCase {"CommandDelete", 51}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GlobalCutInterceptorTest, KeystrokesThatCouldNotBePostedAreNotAwaited)
{
    keyboard.failing = true;
    makeInterceptor({8, 0x100}, command).start();
    EXPECT_EQ(taps.keyDown(8, command), TapVerdict::swallow);
    EXPECT_EQ(taps.keyDown(8, command), TapVerdict::swallow);
}

TEST_F(GlobalCutInterceptorTest, TapsThatCannotSwallowAreNeverInstalled)
{
    taps.swallowing = false; // X11: the key would reach the application whatever the tap answered
    GlobalCutInterceptor &cut = makeCommandX();
    cut.start();
    cut.start();
    EXPECT_FALSE(cut.isRunning());
    EXPECT_TRUE(taps.taps().empty());
    EXPECT_EQ(creationFailed.count, 0);
    EXPECT_EQ(taps.keyDown(7, command), TapVerdict::letThrough);
    EXPECT_TRUE(keyboard.posted.empty());
}

} // namespace
