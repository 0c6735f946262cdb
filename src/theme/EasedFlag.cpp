#include "theme/EasedFlag.h"

#include "theme/Theme.h"

#include <QColor>
#include <QEvent>

namespace korvalt {

EasedFlag::EasedFlag(QWidget *widget, int durationMs, QEasingCurve::Type curve)
    : QObject(widget)
    , m_widget(widget)
{
    setAnimation(durationMs, curve);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_value = value.toDouble();
        m_widget->update();
    });
}

void EasedFlag::set(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    m_animation.stop();
    // Hidden widgets have nothing to animate; they show the end state when they appear.
    if (!m_widget->isVisible()) {
        m_value = on ? 1 : 0;
        m_widget->update();
        return;
    }
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(on ? 1.0 : 0.0);
    m_animation.start();
}

HoverFlag::HoverFlag(QWidget *widget, int durationMs, QEasingCurve::Type curve)
    : EasedFlag(widget, durationMs, curve)
{
    widget->installEventFilter(this);
}

HoverFlag::~HoverFlag()
{
    if (isOn())
        Theme::setHoverCursor(false);
}

void HoverFlag::setHovering(bool hovering)
{
    if (isOn() == hovering)
        return;
    set(hovering);
    Theme::setHoverCursor(hovering);
}

bool HoverFlag::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        setHovering(event->type() == QEvent::Enter);
    return EasedFlag::eventFilter(watched, event);
}

void EasedFlag::setAnimation(int durationMs, QEasingCurve::Type curve)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(curve);
}

QColor blend(const QColor &from, const QColor &to, double progress)
{
    const auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
        float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

} // namespace korvalt
