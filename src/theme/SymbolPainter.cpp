#include "theme/SymbolPainter.h"

#include <QPixmap>

namespace korvalt {

void paintSymbol(QPainter &painter, const QRectF &rect, Symbol symbol, double size, const QColor &color)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbolPixmap(symbol, color, qRound(size), ratio);
    if (pixmap.isNull())
        return;
    const QSizeF extent(size, size);
    painter.drawPixmap(QRectF(rect.center() - QPointF(size / 2, size / 2), extent), pixmap, QRectF(pixmap.rect()));
}

} // namespace korvalt
