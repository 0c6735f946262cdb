#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include <functional>

namespace korvalt {

class HoverFlag;
class Scheduler;

// The copy button: each press runs the action and shows a green check mark in place of the copy
// symbol for one second. Every press schedules its own reset and none is cancelled, so the mark
// of two quick presses leaves one second after the first.
class CopyActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double successSeconds = 1.0;
    // The standard green of the check mark.
    static inline const QColor successColor {52, 199, 89};

    CopyActionButton(
        const QString &tooltip, std::function<void()> action, Scheduler &scheduler, QWidget *parent = nullptr);

    bool showSuccess() const { return m_showSuccess; }
    bool isHovering() const;
    // The check mark's eased presence: 0 the copy symbol, 1 the check mark; a spring overshoots.
    double successProgress() const { return m_progress; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void press();
    void setShowSuccess(bool show);

    std::function<void()> m_action;
    Scheduler &m_scheduler;
    HoverFlag *m_hover;
    QVariantAnimation m_spring;
    bool m_showSuccess = false;
    double m_progress = 0;
};

} // namespace korvalt
