#include "settings/AppearanceSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace korvalt {

QString rawValue(BlockStyle style)
{
    return style == BlockStyle::single ? QStringLiteral("single") : QStringLiteral("alternate");
}

const std::array<QColor, 6> &AppearanceSettings::palette()
{
    static const std::array<QColor, 6> colors {
        QColor::fromRgbF(0.2f, 0.2f, 0.2f),
        QColor::fromRgbF(0.35f, 0.35f, 0.35f),
        QColor::fromRgbF(0.2f, 0.3f, 0.6f),
        QColor::fromRgbF(0.1f, 0.4f, 0.1f),
        QColor::fromRgbF(0.6f, 0.2f, 0.2f),
        QColor::fromRgbF(0.4f, 0.2f, 0.6f),
    };
    return colors;
}

QColor AppearanceSettings::nearestPaletteColor(const std::optional<QColor> &color)
{
    if (!color || !color->isValid())
        return palette()[0];
    const QColor rgb = color->toExtendedRgb();
    QColor best = palette()[0];
    double bestDistance = std::numeric_limits<double>::max();
    for (const QColor &entry : palette()) {
        const double red = rgb.redF() - entry.redF();
        const double green = rgb.greenF() - entry.greenF();
        const double blue = rgb.blueF() - entry.blueF();
        const double distance = red * red + green * green + blue * blue;
        if (distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<QColor> AppearanceSettings::decodeColor(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
    const QJsonArray components = document.array();
    if (!document.isArray() || (components.size() != 3 && components.size() != 4))
        return std::nullopt;
    std::array<float, 4> values {0, 0, 0, 1};
    for (qsizetype i = 0; i < components.size(); ++i) {
        const double value = components.at(i).toDouble(std::numeric_limits<double>::quiet_NaN());
        if (!components.at(i).isDouble() || !std::isfinite(value))
            return std::nullopt;
        values[size_t(i)] = float(value);
    }
    // Components outside 0…1 are kept as Qt's extended-range colour, so distances stay honest.
    return QColor::fromRgbF(values[0], values[1], values[2], values[3]);
}

AppearanceSettings AppearanceSettings::load()
{
    AppearanceSettings loaded;
    QStringList styles;
    for (const BlockStyle style : allBlockStyles)
        styles.append(rawValue(style));
    loaded.blockStyle = readSetting(schema::blockStyle, styles) == rawValue(BlockStyle::single) ? BlockStyle::single
                                                                                                : BlockStyle::alternate;
    loaded.colorA = nearestPaletteColor(readStoredSetting(schema::colorA));
    loaded.colorB = nearestPaletteColor(readStoredSetting(schema::colorB));
    loaded.singleColor = nearestPaletteColor(readStoredSetting(schema::singleColor));
    return loaded;
}

} // namespace korvalt
