#pragma once

#include <QMetaObject>
#include <QPropertyAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvalt {

class AdaptiveContainerView;

// The frameless window that holds the history: above normal windows, a rounded card with a soft
// shadow around it where the desktop blends translucent windows (else the card alone, its
// corners cut by a mask), moved by dragging its background and resized from its edges. It moves
// and resizes itself: a window manager's move would take the input focus away for the drag, and
// that loss would read as a click elsewhere. It takes the input focus while shown so that keys
// reach it; losing the focus to another application (the user clicked elsewhere) or Escape asks
// for it to be hidden.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // Room around the card for the shadow (radius 10, 2 px down).
    static constexpr int shadowMargin = 12;
    static constexpr int fadeInMs = 200;
    static constexpr int fadeOutMs = 150;

    FloatingPanel(QWidget *content, bool translucent);

    // The card's rectangle in screen coordinates; a translucent window adds the shadow margin.
    QRect panelGeometry() const;
    void setPanelGeometry(const QRect &geometry);

    // Starts from transparent, brings the window up and focused, and fades it in.
    void present();
    // Fades out, then hides and runs the completion. A new present() cancels it.
    void fadeOut(std::function<void()> completion);
    void hideNow();

    // Watching for focus leaving to another application runs only from present() until a hide.
    void installClickMonitor();
    void removeClickMonitor();
    bool hasClickMonitor() const { return static_cast<bool>(m_clickMonitor); }

    // Whether the pointer is moving or resizing the panel now.
    bool isDragged() const { return m_drag.has_value(); }

    QPropertyAnimation *fadeAnimation() { return &m_fade; }
    AdaptiveContainerView *container() const { return m_container; }

signals:
    void clickedOutside();
    void dismissRequested();
    void panelResized(const QRect &panelGeometry);
    void panelMoved(const QRect &panelGeometry);
    void closedByWindowManager();

protected:
    // Watches the pointer on the panel's window before any widget inside sees it: an edge is
    // the panel's own wherever it is pressed, and a drag follows the pointer wherever it goes.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A press that no widget inside took lands on the background: it moves the panel.
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Drag {
        Qt::Edges edges; // none: the whole panel moves
        QPoint pressedAt; // global
        QRect startFrame;
    };

    Qt::Edges edgesAt(const QPoint &position) const;
    void beginDrag(Qt::Edges edges, const QPoint &globalPosition);
    void followDrag(const QPoint &globalPosition);
    QSize withMargins(QSizeF cardSize) const;
    void fadeTo(double opacity, int durationMs, const QEasingCurve &curve);

    bool m_translucent;
    int m_margin;
    AdaptiveContainerView *m_container;
    QPropertyAnimation m_fade;
    QMetaObject::Connection m_fadeDone;
    QMetaObject::Connection m_clickMonitor;
    std::optional<Drag> m_drag;
};

} // namespace korvalt
