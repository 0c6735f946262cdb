#include "panel/SymbolPainter.h"

#include "app/Symbols.h"

#include <QCache>
#include <QPixmap>

namespace korvalt {

void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, double size, const QColor &color)
{
    // Enough for every symbol of the panel in both themes with its hover colours.
    static QCache<QString, QPixmap> drawn(256);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pixels = qRound(size * ratio);
    const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(color.rgba(), 0, 16).arg(pixels);
    QPixmap *pixmap = drawn.object(key);
    if (!pixmap) {
        pixmap = new QPixmap(symbolIcon(name, color).pixmap(pixels, pixels));
        drawn.insert(key, pixmap);
    }
    if (pixmap->isNull())
        return;
    const QSizeF extent(size, size);
    const QRectF target(rect.center() - QPointF(extent.width() / 2, extent.height() / 2), extent);
    painter.drawPixmap(target, *pixmap, QRectF(pixmap->rect()));
}

} // namespace korvalt
