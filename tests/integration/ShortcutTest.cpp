#include "integration/Shortcut.h"
#include "platform/x11/X11KeyEventDecoder.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

struct DisplayCase {
    Shortcut shortcut;
    const char *shown;
    const char *onThisDesktop;
};

void PrintTo(const DisplayCase &c, std::ostream *os)
{
    *os << c.shown;
}

class ShortcutDisplay : public ::testing::TestWithParam<DisplayCase> { };

TEST_P(ShortcutDisplay, ShowsGlyphsInFixedOrderThenKeyName)
{
    EXPECT_EQ(GetParam().shortcut.displayString(), QString::fromUtf8(GetParam().shown));
}

TEST_P(ShortcutDisplay, ShowsTheDesktopsKeyNames)
{
    EXPECT_EQ(GetParam().shortcut.desktopDisplayString(), QString::fromUtf8(GetParam().onThisDesktop));
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, ShortcutDisplay,
    ::testing::Values(DisplayCase {{9, 0x900}, "⌥⌘V", "Ctrl+Alt+V"}, // the default panel shortcut
        DisplayCase {{7, 0x100}, "⌘X", "Ctrl+X"}, // the default cut shortcut
        DisplayCase {{36, 0x100}, "⌘?", "Ctrl+Return"}, // Return has no glyph
        DisplayCase {{0, 0}, "A", "A"}, // no modifiers
        DisplayCase {{49, 0x1B00}, "⌃⌥⇧⌘ ", "Ctrl+Alt+Shift+Super+Space"}, // all four, space bar
        DisplayCase {{53, 0x1200}, "⌃⇧?", "Shift+Super+Esc"}, // Escape, Control + Shift
        DisplayCase {{10, 0x100}, "⌘?", "Ctrl+?"}, // the ISO section key has no name at all
        DisplayCase {{8, 0x100 | 0x1}, "⌘C", "Ctrl+C"})); // unknown mask bits ignored

TEST(Shortcut, KeyNamesFollowAnsiPositions)
{
    struct Case {
        std::uint32_t keyCode;
        const char *name;
    };
    for (const Case c :
        {Case {0, "A"}, Case {11, "B"}, Case {16, "Y"}, Case {17, "T"}, Case {22, "6"}, Case {23, "5"}, Case {24, "="},
            Case {27, "-"}, Case {30, "]"}, Case {33, "["}, Case {39, "'"}, Case {41, ";"}, Case {42, "\\"},
            Case {43, ","}, Case {44, "/"}, Case {46, "M"}, Case {47, "."}, Case {49, " "}, Case {50, "`"}})
        EXPECT_EQ(Shortcut::keyName(c.keyCode), QString::fromUtf8(c.name)) << c.keyCode;
    // Unnamed: ISO section, Return, Tab, Delete, Escape, keypad decimal, F1, out of range.
    for (const std::uint32_t unnamed : {10U, 36U, 48U, 51U, 53U, 65U, 122U, 0xFFFFFFFFU})
        EXPECT_EQ(Shortcut::keyName(unnamed), QStringLiteral("?")) << unnamed;
}

TEST(Shortcut, KeysWithoutAGlyphShowTheirOwnNamesOnThisDesktop)
{
    struct Case {
        std::uint32_t keyCode;
        const char *name;
    };
    for (const Case c : {Case {122, "F1"}, Case {120, "F2"}, Case {99, "F3"}, Case {118, "F4"}, Case {96, "F5"},
             Case {97, "F6"}, Case {98, "F7"}, Case {100, "F8"}, Case {101, "F9"}, Case {109, "F10"}, Case {103, "F11"},
             Case {111, "F12"}, Case {123, "Left"}, Case {124, "Right"}, Case {125, "Down"}, Case {126, "Up"},
             Case {115, "Home"}, Case {119, "End"}, Case {116, "Page Up"}, Case {121, "Page Down"}, Case {36, "Return"},
             Case {48, "Tab"}, Case {49, "Space"}, Case {117, "Delete"}, Case {51, "Backspace"}}) {
        EXPECT_EQ(
            (Shortcut {c.keyCode, 0x300}.desktopDisplayString()), QStringLiteral("Ctrl+Shift+") + QLatin1String(c.name))
            << c.keyCode;
    }
}

TEST(Shortcut, CarbonModifiersKeepOnlyTheFourModifiers)
{
    struct Case {
        std::uint64_t flags;
        std::uint32_t carbon;
    };
    for (const Case c : {
             Case {0x100000 | 0x20000 | 0x10000, 0x300}, // Command + Shift + Caps Lock
             Case {0x80000, 0x800}, Case {0x40000, 0x1000}, Case {0x1E0000, 0x1B00},
             Case {0x800000 | 0x200000 | 0x100, 0}, // Function, keypad, device bits
             Case {0x100000ULL << 32, 0}, // only the low 32 bits count
         })
        EXPECT_EQ(carbonModifiers(c.flags), c.carbon) << std::hex << c.flags;
}

TEST(Shortcut, EventFlagsOfCarbonMask)
{
    struct Case {
        std::uint32_t carbon;
        std::uint64_t flags;
    };
    for (const Case c : {Case {0x100, 0x100000}, Case {0x900, 0x180000}, Case {0x1200, 0x60000},
             Case {0x1B00, 0x1E0000}, Case {0x1 | 0x80 | 0x400, 0}})
        EXPECT_EQ(eventFlags(c.carbon), c.flags) << std::hex << c.carbon;
}

TEST(Shortcut, JsonRoundTripInMemberOrder)
{
    const Shortcut shortcut {9, 0x900};
    EXPECT_EQ(shortcut.toJsonData(), QByteArray(R"({"keyCode":9,"modifiers":2304})"));
    EXPECT_EQ(Shortcut::fromJsonData(shortcut.toJsonData()), shortcut);
    EXPECT_EQ(Shortcut::fromJsonData(R"({"modifiers":256,"label":"x","keyCode":7})"), (Shortcut {7, 0x100}));
    EXPECT_EQ(Shortcut::fromJsonData(R"({"keyCode":4294967295,"modifiers":0})"), (Shortcut {0xFFFFFFFF, 0}));
}

TEST(Shortcut, UnreadableJson)
{
    for (const char *json : {R"({"keyCode":9})", R"({"modifiers":2304})", R"({"keyCode":"9","modifiers":2304})",
             R"({"keyCode":9,"modifiers":null})", R"({"keyCode":-1,"modifiers":0})", R"({"keyCode":9.5,"modifiers":0})",
             R"({"keyCode":4294967296,"modifiers":0})", R"([9,2304])", "", "not json"})
        EXPECT_FALSE(Shortcut::fromJsonData(json)) << json;
}

struct KeyEventCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode; // the X key code
    std::optional<Shortcut> shortcut;
};

void PrintTo(const KeyEventCase &c, std::ostream *os)
{
    *os << "X key code " << c.scanCode << ", Qt modifiers 0x" << std::hex << c.modifiers.toInt();
}

class ShortcutFromKeyEvent : public ::testing::TestWithParam<KeyEventCase> { };

TEST_P(ShortcutFromKeyEvent, ReadsPhysicalKeyAndLinuxModifiers)
{
    const KeyEventCase &c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.scanCode, 0, 0);
    const auto key = platform::x11::X11KeyEventDecoder().decode(event);
    ASSERT_EQ(key.has_value(), c.shortcut.has_value());
    if (key) {
        EXPECT_EQ(Shortcut::fromKey(*key), *c.shortcut);
    }
}

INSTANTIATE_TEST_SUITE_P(KeyEvents, ShortcutFromKeyEvent,
    ::testing::Values(
        // Ctrl+Alt+V is Command+Option+V.
        KeyEventCase {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, 55, Shortcut {9, 0x900}},
        KeyEventCase {Qt::Key_X, Qt::ControlModifier, 53, Shortcut {7, 0x100}},
        // Super is Control; the position counts, not the layout's letter (AZERTY Z on the W key).
        KeyEventCase {Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier, 25, Shortcut {13, 0x1200}},
        KeyEventCase {Qt::Key_Space, Qt::NoModifier, 65, Shortcut {49, 0}},
        KeyEventCase {Qt::Key_Return, Qt::ControlModifier | Qt::KeypadModifier, 36, Shortcut {36, 0x100}},
        KeyEventCase {Qt::Key_V, Qt::ControlModifier, 0, std::nullopt}, // synthetic event without a key position
        KeyEventCase {Qt::Key_Less, Qt::NoModifier, 94, std::nullopt})); // the ISO key has no ANSI position

} // namespace
