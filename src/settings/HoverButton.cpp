#include "settings/HoverButton.h"

namespace korvalt {

HoverButton::HoverButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_hover(new HoverFlag(this, EasedFlag::defaultMs, QEasingCurve::OutQuad))
{
    setFocusPolicy(Qt::NoFocus);
}

void HoverButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover->setHovering(true);
}

void HoverButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover->setHovering(false);
}

} // namespace korvalt
