#include "settings/ShortcutBadge.h"

#include <QPainter>
#include <QPainterPath>

namespace korvalt {

ShortcutBadge::ShortcutBadge(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    QFont font = this->font();
    font.setPixelSize(36);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(28, 14, 28, 14);
    QPalette accent = palette();
    accent.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    setPalette(accent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShortcutBadge::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::WindowText);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        QColor fill = accent;
        fill.setAlphaF(0.1F);
        painter.fillPath(shape, fill);
        QColor stroke = accent;
        stroke.setAlphaF(0.25F);
        painter.strokePath(shape, QPen(stroke, 1));
    }
    QLabel::paintEvent(event);
}

} // namespace korvalt
