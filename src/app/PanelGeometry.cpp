#include "app/PanelGeometry.h"

#include <QSettings>

#include <algorithm>

namespace korvalt {
namespace {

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
    const std::optional<double> width = readStoredSetting(settings, schema::panelWidth);
    const std::optional<double> height = readStoredSetting(settings, schema::panelHeight);
    if (width && height && *width > 0 && *height > 0) {
        m_currentSize = QSizeF(limited(*width, minimumSize.width(), maximumSize.width()),
            limited(*height, minimumSize.height(), maximumSize.height()));
    }
    if (!readSetting(settings, schema::hasCustomPosition))
        return;
    const std::optional<double> x = readStoredSetting(settings, schema::panelRelativeX);
    const std::optional<double> y = readStoredSetting(settings, schema::panelRelativeY);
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
    storeSetting(settings, schema::panelWidth, m_currentSize.width());
    storeSetting(settings, schema::panelHeight, m_currentSize.height());
    if (!m_currentPosition || !visibleFrame)
        return;
    const double spanX = visibleFrame->width() - m_currentSize.width();
    const double spanY = visibleFrame->height() - m_currentSize.height();
    const double rx = fraction(m_currentPosition->x() - visibleFrame->left(), spanX);
    // Measured upwards from the bottom edge.
    const double ry = fraction(visibleFrame->top() + spanY - m_currentPosition->y(), spanY);
    m_relativePosition = QPointF(rx, ry);
    storeSetting(settings, schema::panelRelativeX, rx);
    storeSetting(settings, schema::panelRelativeY, ry);
    storeSetting(settings, schema::hasCustomPosition, true);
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
