#include "panel/FileIconBox.h"

#include "app/SymbolPainter.h"
#include "app/Theme.h"
#include "platform/FileIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace korvalt {

FileIconBox::FileIconBox(const QUrl &url, platform::FileIcons *icons, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_icon(icons && url.isLocalFile() ? icons->iconForFile(url.toLocalFile()) : QIcon())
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
    m_icon.paint(&painter, iconRect.toRect(), Qt::AlignCenter);
}

} // namespace korvalt
