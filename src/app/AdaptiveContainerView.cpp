#include "app/AdaptiveContainerView.h"

#include "core/NotificationCenter.h"
#include "theme/Theme.h"
#include "theme/ThemeManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvalt {
AdaptiveContainerView::AdaptiveContainerView(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    // Keep the content clear of the rounded corners.
    const int inset = 6;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(content);
    applyTheme();
    NotificationCenter::defaultCenter().addObserver(
        Notifications::themeDidChange, [this](const QVariantMap &) { applyTheme(); },
        NotificationCenter::Delivery::mainQueue, this);
}

void AdaptiveContainerView::applyTheme()
{
    m_background = Theme::panelBackgroundColor();
    m_border = Theme::borderColor();
    update();
}

void AdaptiveContainerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px line centred half a pixel inside the edge stays crisp.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(path, m_background);
    painter.setPen(QPen(m_border, 1));
    painter.drawPath(path);
}

} // namespace korvalt
