#include "panel/CopyActionButton.h"

#include "core/Scheduler.h"
#include "panel/ActionButton.h"
#include "theme/EasedFlag.h"
#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace korvalt {

namespace {

// A spring of 0.3 s response and damping fraction 0.6, run for the time it takes to settle.
constexpr double springResponse = 0.3;
constexpr double springDamping = 0.6;
constexpr int springMs = 600;

qreal springCurve(qreal progress)
{
    constexpr double pi = 3.14159265358979323846;
    const double omega = 2 * pi / springResponse;
    const double decay = springDamping * omega;
    const double damped = omega * std::sqrt(1 - springDamping * springDamping);
    const double t = progress * springMs / 1000.0;
    if (progress >= 1)
        return 1;
    return 1 - std::exp(-decay * t) * (std::cos(damped * t) + decay / damped * std::sin(damped * t));
}

void paintScaled(QPainter &painter, const QRectF &frame, Symbol symbol, double size, const QColor &color,
    double opacity, double scale)
{
    if (opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(std::min(1.0, opacity));
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());
    paintSymbol(painter, frame, symbol, size, color);
    painter.restore();
}

} // namespace

CopyActionButton::CopyActionButton(
    const QString &tooltip, std::function<void()> action, Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
    , m_scheduler(scheduler)
    , m_hover(new HoverFlag(this))
{
    setFixedSize(actionButtonFrame);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tooltip);
    QEasingCurve curve;
    curve.setCustomType(springCurve);
    m_spring.setEasingCurve(curve);
    m_spring.setDuration(springMs);
    connect(&m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &CopyActionButton::press);
}

bool CopyActionButton::isHovering() const
{
    return m_hover->isOn();
}

QSize CopyActionButton::sizeHint() const
{
    return actionButtonFrame;
}

void CopyActionButton::press()
{
    if (m_action)
        m_action();
    setShowSuccess(true);
    QPointer<CopyActionButton> self(this);
    m_scheduler.runAfter(successSeconds, [self] {
        if (self)
            self->setShowSuccess(false);
    });
}

void CopyActionButton::setShowSuccess(bool show)
{
    if (m_showSuccess == show)
        return;
    m_showSuccess = show;
    m_spring.stop();
    if (!isVisible()) {
        m_progress = show ? 1 : 0;
        update();
        return;
    }
    m_spring.setStartValue(m_progress);
    m_spring.setEndValue(show ? 1.0 : 0.0);
    m_spring.start();
}

void CopyActionButton::paintEvent(QPaintEvent *)
{
    const double hover = m_hover->value();
    const double success = m_progress;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, actionCornerRadius, actionCornerRadius);
    QColor green = successColor;
    green.setAlphaF(0.15F);
    const QColor hoverFill = blend(Qt::transparent, Theme::cardFillColor(), hover);
    painter.fillPath(shape, blend(hoverFill, green, std::clamp(success, 0.0, 1.0)));

    const QColor copyColor = blend(Theme::secondaryTextColor(), Theme::primaryTextColor(), hover);
    paintScaled(painter, frame, "doc.on.doc", actionSymbolSize, copyColor, 1 - success, 1 - 0.5 * success);
    paintScaled(painter, frame, "checkmark", 12, successColor, success, 0.5 + 0.5 * success);
}

} // namespace korvalt
