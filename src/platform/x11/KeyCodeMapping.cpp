#include "platform/x11/KeyCodeMapping.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace korvalt::platform::x11 {

namespace {

// {macOS virtual key code, X key code}, by physical position on an ANSI keyboard.
constexpr std::array<std::pair<std::uint16_t, std::uint8_t>, 84> keyPositions {
    {{0, 38}, {1, 39}, {2, 40}, {3, 41}, {4, 43}, {5, 42}, {6, 52}, {7, 53}, {8, 54}, {9, 55}, {11, 56}, {12, 24},
        {13, 25}, {14, 26}, {15, 27}, {16, 29}, {17, 28}, {18, 10}, {19, 11}, {20, 12}, {21, 13}, {22, 15}, {23, 14},
        {24, 21}, {25, 18}, {26, 16}, {27, 20}, {28, 17}, {29, 19}, {30, 35}, {31, 32}, {32, 30}, {33, 34}, {34, 31},
        {35, 33}, {36, 36}, {37, 46}, {38, 44}, {39, 48}, {40, 45}, {41, 47}, {42, 51}, {43, 59}, {44, 61}, {45, 57},
        {46, 58}, {47, 60}, {48, 23}, {49, 65}, {50, 49}, {51, 22}, {53, 9}, {55, 37}, {56, 50}, {57, 66}, {58, 64},
        {59, 133}, {60, 62}, {61, 108}, {62, 134}, {96, 71}, {97, 72}, {98, 73}, {99, 69}, {100, 74}, {101, 75},
        {103, 95}, {109, 76}, {111, 96}, {115, 110}, {116, 112}, {117, 119}, {118, 70}, {119, 115}, {120, 68},
        {121, 117}, {122, 67}, {123, 113}, {124, 114}, {125, 116}, {126, 111}, {114, 118}, {76, 104}, {65, 91}}};

} // namespace

std::optional<std::uint8_t> xKeycodeForMacKeyCode(std::uint16_t macKeyCode)
{
    for (const auto &[mac, x] : keyPositions)
        if (mac == macKeyCode)
            return x;
    return std::nullopt;
}

std::optional<std::uint16_t> macKeyCodeForXKeycode(std::uint8_t xKeycode)
{
    for (const auto &[mac, x] : keyPositions)
        if (x == xKeycode)
            return mac;
    return std::nullopt;
}

namespace {

// {event flag, X modifier mask, Qt modifier, the left key's keysym} for each key that a stored
// shortcut can hold: Command is the Control key on Linux, Option is Alt, Control is Super.
struct ModifierKey {
    std::uint64_t flag;
    unsigned xMask;
    Qt::KeyboardModifier qt;
    unsigned long keysym;
};
constexpr std::array<ModifierKey, 4> modifierKeys {{
    {EventFlags::command, XModifier::control, Qt::ControlModifier, XK_Control_L},
    {EventFlags::option, XModifier::alt, Qt::AltModifier, XK_Alt_L},
    {EventFlags::control, XModifier::super, Qt::MetaModifier, XK_Super_L},
    {EventFlags::shift, XModifier::shift, Qt::ShiftModifier, XK_Shift_L},
}};

} // namespace

unsigned xModifiersForEventFlags(std::uint64_t flags)
{
    unsigned mask = 0;
    for (const ModifierKey &key : modifierKeys)
        if (flags & key.flag)
            mask |= key.xMask;
    return mask;
}

std::vector<unsigned long> modifierKeysymsForEventFlags(std::uint64_t flags)
{
    std::vector<unsigned long> keysyms;
    for (const ModifierKey &key : modifierKeys)
        if (flags & key.flag)
            keysyms.push_back(key.keysym);
    return keysyms;
}

std::uint64_t eventFlagsForQtModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    for (const ModifierKey &key : modifierKeys)
        if (modifiers & key.qt)
            flags |= key.flag;
    return flags;
}

} // namespace korvalt::platform::x11
