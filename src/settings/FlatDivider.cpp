#include "settings/FlatDivider.h"

#include "theme/Theme.h"

#include <QPainter>

namespace korvalt {

FlatDivider::FlatDivider(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FlatDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 4, width(), 1), Theme::borderColor());
}

} // namespace korvalt
