#pragma once

#include "core/SettingsSchema.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace korvalt {

enum class BlockStyle { alternate, single };

inline constexpr std::array allBlockStyles {BlockStyle::alternate, BlockStyle::single};

QString rawValue(BlockStyle style);

// How blocks are coloured: alternately with two palette colours, or with one.
struct AppearanceSettings {
    BlockStyle blockStyle = BlockStyle::alternate;
    QColor colorA;
    QColor colorB;
    QColor singleColor;

    // Six opaque sRGB colours; every loaded colour is one of them.
    static const std::array<QColor, 6> &palette();
    // The palette entry nearest in red, green and blue (opacity ignored); entry 0 for no colour,
    // and the earlier entry on equal distances.
    static QColor nearestPaletteColor(const std::optional<QColor> &color);

    // A stored colour: its sRGB components as a small JSON array, [r, g, b] or [r, g, b, a], kept as data.
    static std::optional<QColor> decodeColor(const QVariant &stored);

    // Reads the block style and the three colours of the settings; a missing or unreadable value gives the default (an
    // unreadable one with a log line).
    static AppearanceSettings load();

    bool operator==(const AppearanceSettings &) const = default;
};

// The block colours; one that cannot be read is the first palette colour, as is none.
namespace schema {
inline const SettingKey<QColor> colorA {
    "appearance.colorA", {}, AppearanceSettings::decodeColor, "a colour", "the first palette colour"};
inline const SettingKey<QColor> colorB {
    "appearance.colorB", {}, AppearanceSettings::decodeColor, "a colour", "the first palette colour"};
inline const SettingKey<QColor> singleColor {
    "appearance.singleColor", {}, AppearanceSettings::decodeColor, "a colour", "the first palette colour"};
} // namespace schema

} // namespace korvalt
