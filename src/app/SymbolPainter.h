#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace korvalt {

// Draws the named symbol in one colour, centred in the rectangle at the given size in points.
void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, double size, const QColor &color);

} // namespace korvalt
