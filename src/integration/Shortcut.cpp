#include "integration/Shortcut.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace korvalt {

namespace {

struct Modifier {
    std::uint32_t carbon;
    std::uint64_t flag;
    const char *glyph;
};

// Display order.
constexpr std::array<Modifier, 4> modifierTable {{
    {CarbonModifier::control, platform::EventFlags::control, "⌃"},
    {CarbonModifier::option, platform::EventFlags::option, "⌥"},
    {CarbonModifier::shift, platform::EventFlags::shift, "⇧"},
    {CarbonModifier::command, platform::EventFlags::command, "⌘"},
}};

// How this desktop names the keys, in its usual order: Command is the Control key, Option is Alt,
// Control is Super.
constexpr std::array<std::pair<std::uint32_t, const char *>, 4> desktopModifierNames {{
    {CarbonModifier::command, "Ctrl"},
    {CarbonModifier::option, "Alt"},
    {CarbonModifier::shift, "Shift"},
    {CarbonModifier::control, "Super"},
}};
struct KeyName {
    std::uint32_t keyCode;
    const char *name;
};

// The ANSI letter, digit and punctuation keys and the space bar; every other key is unnamed.
constexpr std::array<KeyName, 48> keyNameTable {{
    {0, "A"},
    {1, "S"},
    {2, "D"},
    {3, "F"},
    {4, "H"},
    {5, "G"},
    {6, "Z"},
    {7, "X"},
    {8, "C"},
    {9, "V"},
    {11, "B"},
    {12, "Q"},
    {13, "W"},
    {14, "E"},
    {15, "R"},
    {16, "Y"},
    {17, "T"},
    {18, "1"},
    {19, "2"},
    {20, "3"},
    {21, "4"},
    {22, "6"},
    {23, "5"},
    {24, "="},
    {25, "9"},
    {26, "7"},
    {27, "-"},
    {28, "8"},
    {29, "0"},
    {30, "]"},
    {31, "O"},
    {32, "U"},
    {33, "["},
    {34, "I"},
    {35, "P"},
    {37, "L"},
    {38, "J"},
    {39, "'"},
    {40, "K"},
    {41, ";"},
    {42, "\\"},
    {43, ","},
    {44, "/"},
    {45, "N"},
    {46, "M"},
    {47, "."},
    {49, " "},
    {50, "`"},
}};

// Keys the key-name table leaves unnamed, as their caps read on this desktop's keyboards.
constexpr std::array<KeyName, 28> desktopKeyNameTable {{
    {36, "Return"},
    {48, "Tab"},
    {49, "Space"},
    {51, "Backspace"},
    {53, "Esc"},
    {76, "Enter"},
    {114, "Insert"},
    {117, "Delete"},
    {115, "Home"},
    {119, "End"},
    {116, "Page Up"},
    {121, "Page Down"},
    {123, "Left"},
    {124, "Right"},
    {125, "Down"},
    {126, "Up"},
    {122, "F1"},
    {120, "F2"},
    {99, "F3"},
    {118, "F4"},
    {96, "F5"},
    {97, "F6"},
    {98, "F7"},
    {100, "F8"},
    {101, "F9"},
    {109, "F10"},
    {103, "F11"},
    {111, "F12"},
}};

const QString keyCodeKey = QStringLiteral("keyCode");
const QString modifiersKey = QStringLiteral("modifiers");

std::optional<std::uint32_t> unsigned32(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max() || std::trunc(number) != number)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

} // namespace

QString Shortcut::displayString() const
{
    QString text;
    for (const Modifier &modifier : modifierTable)
        if (modifiers & modifier.carbon)
            text += QString::fromUtf8(modifier.glyph);
    return text + keyName(keyCode);
}

QString Shortcut::desktopDisplayString() const
{
    QStringList parts;
    for (const auto &[carbon, name] : desktopModifierNames)
        if (modifiers & carbon)
            parts.append(QString::fromLatin1(name));
    const auto named = std::find_if(desktopKeyNameTable.begin(), desktopKeyNameTable.end(),
        [this](const KeyName &entry) { return entry.keyCode == keyCode; });
    parts.append(named != desktopKeyNameTable.end() ? QString::fromLatin1(named->name) : keyName(keyCode));
    return parts.join(QLatin1Char('+'));
}

QString Shortcut::keyName(std::uint32_t keyCode)
{
    for (const KeyName &entry : keyNameTable)
        if (entry.keyCode == keyCode)
            return QString::fromUtf8(entry.name);
    return QStringLiteral("?");
}

Shortcut Shortcut::fromKey(const platform::DecodedKey &key)
{
    return Shortcut {key.keyCode, carbonModifiers(key.flags)};
}

bool Shortcut::hasCombiningModifier() const
{
    return (modifiers & (CarbonModifier::command | CarbonModifier::option | CarbonModifier::control)) != 0;
}

QJsonObject Shortcut::toJson() const
{
    return QJsonObject {{keyCodeKey, double(keyCode)}, {modifiersKey, double(modifiers)}};
}

QByteArray Shortcut::toJsonData() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<Shortcut> Shortcut::fromJson(const QJsonObject &object)
{
    const auto keyCode = unsigned32(object.value(keyCodeKey));
    const auto modifiers = unsigned32(object.value(modifiersKey));
    if (!keyCode || !modifiers)
        return std::nullopt;
    return Shortcut {*keyCode, *modifiers};
}

std::optional<Shortcut> Shortcut::fromJsonData(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

std::uint32_t carbonModifiers(std::uint64_t eventFlags)
{
    const auto low = static_cast<std::uint32_t>(eventFlags);
    std::uint32_t mask = 0;
    for (const Modifier &modifier : modifierTable)
        if (low & modifier.flag)
            mask |= modifier.carbon;
    return mask;
}

std::uint64_t eventFlags(std::uint32_t carbonModifiers)
{
    std::uint64_t flags = 0;
    for (const Modifier &modifier : modifierTable)
        if (carbonModifiers & modifier.carbon)
            flags |= modifier.flag;
    return flags;
}

} // namespace korvalt
