#include "app/PanelGeometry.h"

#include "core/SettingsValues.h"

#include <QSettings>

#include <algorithm>

namespace korvalt {
namespace {

const QString widthKey = QStringLiteral("panelWidth");
const QString heightKey = QStringLiteral("panelHeight");
const QString hasCustomPositionKey = QStringLiteral("hasCustomPosition");
const QString relativeXKey = QStringLiteral("panelRelativeX");
const QString relativeYKey = QStringLiteral("panelRelativeY");

// Capped at the maximum first, then raised to the minimum.
double limited(double value, double minimum, double maximum)
{
    return std::max(std::min(value, maximum), minimum);
}

double fraction(double offset, double span)
{
    return span > 0 ? std::clamp(offset / span, 0.0, 1.0) : 0.5;
}

} // namespace

void PanelGeometry::restore(const QSettings &settings)
{
    // The size is kept as a pair: one side that cannot be read gives the default size.
    const QString defaultSizeText
        = QStringLiteral("the default size %1 x %2").arg(defaultSize.width()).arg(defaultSize.height());
    const std::optional<double> width
        = readSetting(settings, widthKey, storedNumber, QStringLiteral("a number"), defaultSizeText);
    const std::optional<double> height
        = readSetting(settings, heightKey, storedNumber, QStringLiteral("a number"), defaultSizeText);
    if (width && height && *width > 0 && *height > 0) {
        m_currentSize = QSizeF(limited(*width, minimumSize.width(), maximumSize.width()),
            limited(*height, minimumSize.height(), maximumSize.height()));
    }
    if (!readBoolean(settings, hasCustomPositionKey, false))
        return;
    const QString centred = QStringLiteral("the default placement, centred");
    const std::optional<double> x = readFraction(settings, relativeXKey, centred);
    const std::optional<double> y = readFraction(settings, relativeYKey, centred);
    if (x && y)
        m_relativePosition = QPointF(*x, *y);
}

QPointF PanelGeometry::placeIn(const QRectF &visibleFrame)
{
    const double spanX = visibleFrame.width() - m_currentSize.width();
    const double spanY = visibleFrame.height() - m_currentSize.height();
    if (!m_relativePosition) {
        return QPointF(visibleFrame.center().x() - m_currentSize.width() * 0.5,
            visibleFrame.center().y() - m_currentSize.height() * 0.5);
    }
    const QPointF origin(visibleFrame.left() + m_relativePosition->x() * spanX,
        visibleFrame.top() + (1.0 - m_relativePosition->y()) * spanY);
    m_currentPosition = origin;
    return origin;
}

void PanelGeometry::resized(const QSizeF &size, const QPointF &origin)
{
    m_currentSize = size;
    m_currentPosition = origin;
}

void PanelGeometry::moved(const QPointF &origin)
{
    m_currentPosition = origin;
}

void PanelGeometry::save(QSettings &settings, const std::optional<QRectF> &visibleFrame)
{
    settings.setValue(widthKey, m_currentSize.width());
    settings.setValue(heightKey, m_currentSize.height());
    if (!m_currentPosition || !visibleFrame)
        return;
    const double spanX = visibleFrame->width() - m_currentSize.width();
    const double spanY = visibleFrame->height() - m_currentSize.height();
    const double rx = fraction(m_currentPosition->x() - visibleFrame->left(), spanX);
    // Measured upwards from the bottom edge.
    const double ry = fraction(visibleFrame->top() + spanY - m_currentPosition->y(), spanY);
    m_relativePosition = QPointF(rx, ry);
    settings.setValue(relativeXKey, rx);
    settings.setValue(relativeYKey, ry);
    settings.setValue(hasCustomPositionKey, true);
}

QRect draggedFrame(const QRect &start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum)
{
    if (!edges)
        return start.translated(delta);
    // QRect's right and bottom are the last pixel inside: a width w spans left .. left + w - 1.
    QRect frame = start;
    if (edges & Qt::LeftEdge) {
        frame.setLeft(std::clamp(
            start.left() + delta.x(), start.right() + 1 - maximum.width(), start.right() + 1 - minimum.width()));
    } else if (edges & Qt::RightEdge) {
        frame.setRight(std::clamp(
            start.right() + delta.x(), start.left() - 1 + minimum.width(), start.left() - 1 + maximum.width()));
    }
    if (edges & Qt::TopEdge) {
        frame.setTop(std::clamp(
            start.top() + delta.y(), start.bottom() + 1 - maximum.height(), start.bottom() + 1 - minimum.height()));
    } else if (edges & Qt::BottomEdge) {
        frame.setBottom(std::clamp(
            start.bottom() + delta.y(), start.top() - 1 + minimum.height(), start.top() - 1 + maximum.height()));
    }
    return frame;
}

} // namespace korvalt
