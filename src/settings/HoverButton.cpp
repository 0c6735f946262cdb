#include "settings/HoverButton.h"

namespace korvalt {

HoverButton::HoverButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_hover(new HoverFlag(this, EasedFlag::defaultMs, QEasingCurve::OutQuad))
{
    setFocusPolicy(Qt::NoFocus);
}

} // namespace korvalt
