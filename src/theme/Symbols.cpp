#include "theme/Symbols.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

Q_LOGGING_CATEGORY(lcSymbols, KORVALT_APP_ID ".Symbols")

namespace korvalt {

namespace {

// Registered once per process; the family stays empty when the font does not load.
const QString &symbolFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/symbols/symbols.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCCritical(lcSymbols, "The symbol font did not load; symbols are drawn empty");
            return QString();
        }
        return families.first();
    }();
    return family;
}

QPixmap drawGlyph(const SymbolGlyph &glyph, const QColor &color, int pixels)
{
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    const QString &family = symbolFamily();
    if (family.isEmpty())
        return pixmap;
    // Drawn as an outline scaled to the square, so every glyph fills it the same way whatever its
    // advance and bearings.
    QFont font(family);
    font.setPixelSize(64);
    QPainterPath path;
    path.addText(0, 0, font, QString(QChar(glyph.glyph)));
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return pixmap;
    const qreal scale = pixels / std::max(bounds.width(), bounds.height());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(pixels / 2.0, pixels / 2.0);
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    if (glyph.style == SymbolStyle::outlined) {
        // Inset by half the pen, so the outline stays inside the square like the filled glyph.
        const qreal pen = std::max(1.0, pixels / 11.0) / scale;
        painter.translate(bounds.center());
        painter.scale(1 - pen / bounds.width(), 1 - pen / bounds.height());
        painter.translate(-bounds.center());
        painter.strokePath(path, QPen(color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        painter.fillPath(path, color);
    }
    return pixmap;
}

} // namespace

std::vector<Symbol> Symbol::all()
{
    std::vector<Symbol> symbols;
    for (std::size_t index = 0; index < std::size(detail::symbolTable); ++index)
        symbols.push_back(Symbol(index));
    return symbols;
}

QPixmap symbolPixmap(Symbol symbol, const QColor &color, int extent, qreal devicePixelRatio)
{
    if (extent <= 0)
        return {};
    const int pixels = qRound(extent * devicePixelRatio);
    // Rows draw the same few symbols over and over; Qt's pixmap cache keeps them bounded.
    const QString key = QStringLiteral("korvalt.symbol:%1:%2:%3")
                            .arg(QLatin1String(symbol.name()), color.name(QColor::HexArgb))
                            .arg(pixels);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawGlyph(symbol.glyph(), color, pixels);
        QPixmapCache::insert(key, pixmap);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(Symbol symbol, const QColor &color)
{
    QIcon icon;
    for (const int extent : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(drawGlyph(symbol.glyph(), color, extent));
    return icon;
}

} // namespace korvalt
