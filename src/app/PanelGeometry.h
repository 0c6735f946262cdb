#pragma once

#include "core/SettingsSchema.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QSettings;

namespace korvalt {

// The floating panel's size and place, kept across launches. Origins are the panel's top-left
// corner in screen coordinates. The relative position is stored as fractions of the free span of
// the screen's visible frame measured from its lower-left corner: (0, 0) is the lower-left corner.
class PanelGeometry {
public:
    static constexpr QSizeF defaultSize {schema::panelWidth.fallback, schema::panelHeight.fallback};
    static constexpr QSizeF minimumSize {320, 500};
    static constexpr QSizeF maximumSize {800, 1000};

    // Reads the saved size and relative position; missing or unusable values keep the defaults.
    void restore(const QSettings &settings);

    // The origin of the panel in the given visible frame: at the relative position when there
    // is one (and that origin becomes the current position), else centred.
    QPointF placeIn(const QRectF &visibleFrame);

    void resized(const QSizeF &size, const QPointF &origin);
    void moved(const QPointF &origin);

    // Stores the size; with a current position and a visible frame also the relative position.
    void save(QSettings &settings, const std::optional<QRectF> &visibleFrame);

    QSizeF currentSize() const { return m_currentSize; }
    std::optional<QPointF> currentPosition() const { return m_currentPosition; }
    std::optional<QPointF> relativePosition() const { return m_relativePosition; }

private:
    QSizeF m_currentSize = defaultSize;
    std::optional<QPointF> m_currentPosition;
    std::optional<QPointF> m_relativePosition;
};

// The window's frame while the pointer drags it by `delta` from `start`: dragged by its
// background (no edges) the frame moves; dragged by edges those edges follow the pointer, the
// opposite ones stay, and the size keeps within the limits.
QRect draggedFrame(const QRect &start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum);

} // namespace korvalt
