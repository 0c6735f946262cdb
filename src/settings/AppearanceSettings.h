#pragma once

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
    inline static const QString blockStyleKey = QStringLiteral("appearance.blockStyle");
    inline static const QString colorAKey = QStringLiteral("appearance.colorA");
    inline static const QString colorBKey = QStringLiteral("appearance.colorB");
    inline static const QString singleColorKey = QStringLiteral("appearance.singleColor");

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

    // Reads the four keys of the settings; a missing or unreadable value gives the default (an
    // unreadable one with a log line).
    static AppearanceSettings load();

    bool operator==(const AppearanceSettings &) const = default;
};

} // namespace korvalt
