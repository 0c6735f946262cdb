#include "settings/ShortcutRecorderView.h"

#include "platform/KeyEventFlags.h"
#include "platform/fake/FakeKeyEventDecoder.h"
#include "theme/LanguageManager.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace korvalt;
using namespace korvalt::platform;

namespace {

constexpr Shortcut ctrlAltV {9, CarbonModifier::command | CarbonModifier::option};

// A window holding the recorder beside a text field, as the settings screen does.
class ShortcutRecorderViewTest : public ::testing::Test {
protected:
    ShortcutRecorderViewTest()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(recorder);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Presses a key that the decoder reads as the given position and flags.
    void press(std::optional<DecodedKey> decoded, int qtKey = Qt::Key_A, Qt::KeyboardModifiers modifiers = {})
    {
        decoder.answer = decoded;
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
        QCoreApplication::sendEvent(recorder, &event);
    }

    void click() { QTest::mouseClick(recorder, Qt::LeftButton); }

    FakeKeyEventDecoder decoder;
    QWidget window;
    ShortcutRecorderView *recorder = new ShortcutRecorderView(&decoder, ctrlAltV);
    QLineEdit *field = new QLineEdit;
    QSignalSpy recorded {recorder, &ShortcutRecorderView::shortcutRecorded};
    QSignalSpy recording {recorder, &ShortcutRecorderView::recordingChanged};
};

TEST_F(ShortcutRecorderViewTest, AClickStartsRecordingWithThePrompt)
{
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Ctrl+Alt+V"));
    click();
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_TRUE(recorder->hasFocus());
    EXPECT_EQ(recorder->displayedText(), localized(QStringLiteral("shortcutRecorder.press")));
    ASSERT_EQ(recording.count(), 1);
    EXPECT_TRUE(recording.at(0).at(0).toBool()) << "the panel's hot key is released";
}

struct KeyCase {
    const char *name;
    DecodedKey key;
    bool accepted;
    std::uint32_t storedModifiers;
};

class RecorderKeys : public ShortcutRecorderViewTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(RecorderKeys, TakeOnlyKeysWithCtrlAltOrSuper)
{
    const KeyCase &c = GetParam();
    click();
    press(c.key);
    if (c.accepted) {
        ASSERT_EQ(recorded.count(), 1);
        const Shortcut shortcut = recorded.at(0).at(0).value<Shortcut>();
        EXPECT_EQ(shortcut.keyCode, c.key.keyCode);
        EXPECT_EQ(shortcut.modifiers, c.storedModifiers);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_FALSE(recorder->hasFocus());
        EXPECT_EQ(recorder->displayedText(), shortcut.desktopDisplayString());
        EXPECT_EQ(recording.count(), 2) << "the hot key comes back before the new one is applied";
    } else {
        EXPECT_EQ(recorded.count(), 0);
        EXPECT_TRUE(recorder->isRecording());
        EXPECT_TRUE(recorder->hasFocus());
        EXPECT_EQ(recorder->displayedText(), localized(QStringLiteral("shortcutRecorder.needsModifier")));
        EXPECT_EQ(recorder->shortcut(), ctrlAltV);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, RecorderKeys,
    ::testing::Values(KeyCase {"plainA", {0, 0}, false, 0}, KeyCase {"shiftA", {0, EventFlags::shift}, false, 0},
        KeyCase {"capsLockA", {0, EventFlags::capsLock}, false, 0},
        KeyCase {"ctrlShiftA", {0, EventFlags::command | EventFlags::shift}, true, 0x300},
        KeyCase {"altK", {40, EventFlags::option}, true, 0x800},
        KeyCase {"superReturn", {36, EventFlags::control}, true, 0x1000},
        KeyCase {"allFourCapsLock",
            {1,
                EventFlags::command | EventFlags::option | EventFlags::control | EventFlags::shift
                    | EventFlags::capsLock},
            true, 0x1B00}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShortcutRecorderViewTest, AFunctionKeyShowsByItsName)
{
    click();
    press(
        DecodedKey {96, EventFlags::command | EventFlags::shift}, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(recorded.count(), 1);
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Ctrl+Shift+F5"));
}

TEST_F(ShortcutRecorderViewTest, EscapeEndsRecordingWithoutAChangeWhateverTheModifiers)
{
    for (const std::uint64_t flags : {std::uint64_t(0), EventFlags::command}) {
        click();
        press(DecodedKey {ShortcutRecorderView::escapeKeyCode, flags}, Qt::Key_Escape);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_FALSE(recorder->hasFocus());
        EXPECT_EQ(recorder->displayedText(), QStringLiteral("Ctrl+Alt+V"));
    }
    EXPECT_EQ(recorded.count(), 0);
}

TEST_F(ShortcutRecorderViewTest, LosingTheFocusEndsRecordingAndShowsThePreviousShortcut)
{
    click();
    press(DecodedKey {0, 0});
    field->setFocus();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Ctrl+Alt+V"));
    EXPECT_EQ(recorded.count(), 0);
    EXPECT_EQ(recording.count(), 2);
}

TEST_F(ShortcutRecorderViewTest, ABindingChangeWhileRecordingShowsOnlyAfterwards)
{
    click();
    const Shortcut restored {7, CarbonModifier::command};
    recorder->setShortcut(restored);
    EXPECT_EQ(recorder->displayedText(), localized(QStringLiteral("shortcutRecorder.press")));
    press(DecodedKey {53, 0}, Qt::Key_Escape);
    EXPECT_EQ(recorder->displayedText(), QStringLiteral("Ctrl+X"));
}

TEST_F(ShortcutRecorderViewTest, ModifiersAloneWaitForTheKey)
{
    click();
    press(DecodedKey {59, EventFlags::command}, Qt::Key_Control, Qt::ControlModifier);
    press(
        DecodedKey {58, EventFlags::command | EventFlags::option}, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->displayedText(), localized(QStringLiteral("shortcutRecorder.press")));
    EXPECT_EQ(recorded.count(), 0);
}

TEST_F(ShortcutRecorderViewTest, KeysReachTheRecorderAndNeitherTheFieldNorWindowShortcuts)
{
    int shortcutFired = 0;
    auto *quit = new QAction(&window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window.addAction(quit);
    QObject::connect(quit, &QAction::triggered, [&] { ++shortcutFired; });

    click();
    decoder.answer = DecodedKey {12, EventFlags::command};
    QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(shortcutFired, 0);
    ASSERT_EQ(recorded.count(), 1);
    EXPECT_EQ(recorded.at(0).at(0).value<Shortcut>(), (Shortcut {12, CarbonModifier::command}));
    EXPECT_TRUE(field->text().isEmpty());

    click();
    decoder.answer = DecodedKey {48, 0};
    QTest::keyClick(recorder, Qt::Key_Tab);
    EXPECT_TRUE(recorder->hasFocus()) << "Tab is a key to record, not a move of the focus";
}

TEST_F(ShortcutRecorderViewTest, WithoutADecoderEveryKeyIsRefused)
{
    ShortcutRecorderView blind(nullptr, ctrlAltV);
    QSignalSpy blindRecorded(&blind, &ShortcutRecorderView::shortcutRecorded);
    blind.beginRecording();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(&blind, &event);
    EXPECT_EQ(blindRecorded.count(), 0);
    EXPECT_TRUE(blind.isRecording());
}

} // namespace
