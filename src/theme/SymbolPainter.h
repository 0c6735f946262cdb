#pragma once

#include "theme/Symbols.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace korvalt {

// Draws the named symbol in one colour, centred in the rectangle at the given size in points.
void paintSymbol(QPainter &painter, const QRectF &rect, Symbol symbol, double size, const QColor &color);

} // namespace korvalt
