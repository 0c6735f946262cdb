#include "app/AdaptiveContainerView.h"

#include "history/NotificationCenter.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvalt {
namespace {

const QString themeDidChange = QStringLiteral("themeDidChange");

QColor grey(double whiteLevel)
{
    return QColor::fromRgbF(whiteLevel, whiteLevel, whiteLevel);
}

} // namespace

AdaptiveContainerView::AdaptiveContainerView(std::function<bool()> isDarkTheme, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_isDarkTheme(std::move(isDarkTheme))
{
    auto *layout = new QVBoxLayout(this);
    // Keep the content clear of the rounded corners.
    const int inset = 6;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(content);
    applyTheme();
    NotificationCenter::defaultCenter().addObserver(
        themeDidChange, [this](const QVariantMap &) { applyTheme(); }, NotificationCenter::Delivery::mainQueue, this);
}

void AdaptiveContainerView::applyTheme()
{
    const bool dark = m_isDarkTheme && m_isDarkTheme();
    m_background = grey(dark ? 0.11 : 0.96);
    m_border = grey(dark ? 0.25 : 0.78);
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
