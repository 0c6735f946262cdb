#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <QWidget>

namespace korvalt {

// A view flag (hover, selection) with an eased value between 0 and 1 for drawing, so colours
// blend over the flag's animation instead of jumping. The widget repaints at every step.
class EasedFlag : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultMs = 120;

    explicit EasedFlag(QWidget *widget, int durationMs = defaultMs, QEasingCurve::Type curve = QEasingCurve::OutQuad);

    bool isOn() const { return m_on; }
    // The eased value: 0 off, 1 on, in between while the animation runs.
    double value() const { return m_value; }
    void set(bool on);
    void setAnimation(int durationMs, QEasingCurve::Type curve);

private:
    QWidget *m_widget;
    QVariantAnimation m_animation;
    bool m_on = false;
    double m_value = 0;
};

// The hover flag of an interactive control: it follows the pointer entering and leaving the
// control, and while on, the pointing-hand cursor shows; the push and pop pair up, also when the
// control goes while the pointer is over it.
class HoverFlag : public EasedFlag {
    Q_OBJECT
public:
    explicit HoverFlag(QWidget *widget, int durationMs = defaultMs, QEasingCurve::Type curve = QEasingCurve::OutQuad);
    ~HoverFlag() override;

    void setHovering(bool hovering);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The colour `progress` of the way from `from` to `to`.
QColor blend(const QColor &from, const QColor &to, double progress);

} // namespace korvalt
