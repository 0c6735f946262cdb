#pragma once

#include "platform/KeyEventDecoder.h"
#include "platform/KeyEventFlags.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvalt {

// Carbon modifier bits, as stored in a shortcut's `modifiers`.
namespace CarbonModifier {
constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;
} // namespace CarbonModifier

// A global key combination: a macOS virtual key code (a key position, independent of the keyboard
// layout) and a Carbon modifier mask.
struct Shortcut {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    friend bool operator==(const Shortcut &, const Shortcut &) = default;

    // Modifier glyphs in the fixed order Control, Option, Shift, Command, then the key's name.
    QString displayString() const;
    // As this desktop names the keys: "Ctrl+Alt+V" (Command is Ctrl, Option Alt, Control Super);
    // keys without a glyph by their caps' names ("Ctrl+Shift+F5", "Alt+Page Up").
    QString desktopDisplayString() const;
    static QString keyName(std::uint32_t keyCode);
    // The shortcut a pressed key describes (as the recorder takes it).
    static Shortcut fromKey(const platform::DecodedKey &key);
    // Holds Command, Option or Control (Ctrl, Alt or Super here); Shift alone does not count. Only
    // such a combination may be taken for the whole desktop: the recorder refuses any other, and
    // so does the reader of a stored one.
    bool hasCombiningModifier() const;

    // {"keyCode": n, "modifiers": n}; reading needs both as unsigned 32-bit integers, ignores other members.
    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    static std::optional<Shortcut> fromJson(const QJsonObject &object);
    static std::optional<Shortcut> fromJsonData(const QByteArray &data);
};

// Key-event flags (low 32 bits used) to the Carbon mask; every other flag bit is dropped.
std::uint32_t carbonModifiers(std::uint64_t eventFlags);
// A Carbon mask to key-event flags; every other bit is dropped.
std::uint64_t eventFlags(std::uint32_t carbonModifiers);

} // namespace korvalt

Q_DECLARE_METATYPE(korvalt::Shortcut)
