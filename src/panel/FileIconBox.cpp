#include "panel/FileIconBox.h"

#include "platform/FileIcons.h"
#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvalt {

namespace {

// Some theme entries resolve to images that draw nothing at this size; those count as no icon.
QIcon drawnIcon(const QIcon &icon, int extent)
{
    if (icon.isNull())
        return {};
    const QImage image = icon.pixmap(extent).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) > 0; }))
            return icon;
    }
    return {};
}

// The icon's silhouette in one colour.
QPixmap silhouetteOf(const QPixmap &pixmap, const QColor &color)
{
    QPixmap silhouette(pixmap.size());
    silhouette.fill(Qt::transparent);
    QPainter painter(&silhouette);
    painter.drawPixmap(0, 0, pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(silhouette.rect(), color);
    return silhouette;
}

} // namespace

FileIconBox::FileIconBox(const QUrl &url, platform::FileIcons *icons, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_icon(drawnIcon(icons && url.isLocalFile() ? icons->iconForFile(url.toLocalFile()) : QIcon(), iconExtent))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FileIconBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(tile, Theme::cardFillColor());
    const QRectF iconRect(QPointF(width() - iconExtent, height() - iconExtent) / 2.0, QSizeF(iconExtent, iconExtent));
    if (m_icon.isNull()) {
        paintSymbol(painter, iconRect, "doc", 16, Theme::secondaryTextColor());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QPixmap pixmap = m_icon.pixmap(QSize(iconExtent, iconExtent), ratio);
    // Scaled to fit the square, its aspect ratio kept.
    QSizeF drawn = pixmap.deviceIndependentSize();
    drawn.scale(iconRect.size(), Qt::KeepAspectRatio);
    const QRectF target(iconRect.center() - QPointF(drawn.width(), drawn.height()) / 2.0, drawn);
    // A one-point edge in a grey that stands out from the tile, so pale icons (the themes' white
    // paper) keep their outline on the light tile.
    const QPixmap edge = silhouetteOf(pixmap, Theme::tertiaryTextColor());
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        painter.drawPixmap(target.translated(offset), edge, QRectF(edge.rect()));
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

} // namespace korvalt
