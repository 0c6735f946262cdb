#include "panel/SymbolButton.h"

#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace korvalt {

SymbolButton::SymbolButton(Symbol symbol, double symbolSize, QSize frame, Styler styler, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_frame(frame)
    , m_styler(std::move(styler))
    , m_hover(new HoverFlag(this))
{
    setFixedSize(frame);
    setFocusPolicy(Qt::NoFocus);
}

void SymbolButton::setSymbol(Symbol symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::setHoverAnimation(int durationMs, QEasingCurve::Type curve)
{
    m_hover->setAnimation(durationMs, curve);
}

void SymbolButton::setPresence(double presence)
{
    m_presence = presence;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    const Look look = m_styler(m_hover->value());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_presence < 1) {
        const double scale = 0.8 + 0.2 * m_presence;
        painter.setOpacity(m_presence);
        painter.translate(frame.center());
        painter.scale(scale, scale);
        painter.translate(-frame.center());
    }
    QPainterPath shape;
    shape.addRoundedRect(frame, look.cornerRadius, look.cornerRadius);
    painter.fillPath(shape, look.fill);
    if (look.strokeWidth > 0)
        painter.strokePath(shape, QPen(look.stroke, look.strokeWidth));
    const QPointF centre = frame.center();
    painter.translate(centre);
    painter.rotate(look.rotationDegrees);
    painter.translate(-centre);
    paintSymbol(painter, frame, m_symbol, m_symbolSize, look.symbol);
}

} // namespace korvalt
