#include "app/FloatingPanel.h"

#include "app/AdaptiveContainerView.h"
#include "app/PanelGeometry.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

namespace korvalt {
namespace {

constexpr int shadowRadius = 10;
constexpr int shadowOffsetY = 2;
constexpr double shadowOpacity = 0.12;
// How far inside the card's edge a press still resizes; at a corner, as far as it is rounded.
constexpr int resizeGrip = 6;
constexpr int cornerGrip = int(AdaptiveContainerView::cornerRadius);

// The standard ease-in and ease-out timing curves.
QEasingCurve bezier(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

} // namespace

FloatingPanel::FloatingPanel(QWidget *content, bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_translucent(translucent)
    , m_margin(translucent ? shadowMargin : 0)
    , m_container(new AdaptiveContainerView(content))
    , m_fade(this, "windowOpacity")
{
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(withMargins(PanelGeometry::minimumSize));
    setMaximumSize(withMargins(PanelGeometry::maximumSize));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_margin, m_margin, m_margin, m_margin);
    layout->addWidget(m_container);
}

QRect FloatingPanel::panelGeometry() const
{
    return geometry().adjusted(m_margin, m_margin, -m_margin, -m_margin);
}

void FloatingPanel::setPanelGeometry(const QRect &geometry)
{
    setGeometry(geometry.adjusted(-m_margin, -m_margin, m_margin, m_margin));
}

QSize FloatingPanel::withMargins(QSizeF cardSize) const
{
    return cardSize.toSize() + QSize(2 * m_margin, 2 * m_margin);
}

void FloatingPanel::present()
{
    disconnect(m_fadeDone);
    m_fade.stop();
    setWindowOpacity(0);
    show();
    raise();
    activateWindow();
    // Keys go to the panel itself, not to a field inside it.
    setFocus(Qt::ActiveWindowFocusReason);
    fadeTo(1, fadeInMs, bezier(QPointF(0, 0), QPointF(0.58, 1)));
}

void FloatingPanel::fadeOut(std::function<void()> completion)
{
    disconnect(m_fadeDone);
    fadeTo(0, fadeOutMs, bezier(QPointF(0.42, 0), QPointF(1, 1)));
    m_fadeDone = connect(&m_fade, &QPropertyAnimation::finished, this, [this, completion = std::move(completion)] {
        disconnect(m_fadeDone);
        hide();
        completion();
    });
}

void FloatingPanel::hideNow()
{
    disconnect(m_fadeDone);
    m_fade.stop();
    setWindowOpacity(0);
    hide();
}

void FloatingPanel::installClickMonitor()
{
    removeClickMonitor();
    // X11 has no global click monitor; the focus leaving to another application's window is
    // the sign of a click elsewhere. Our own windows taking the focus keep the panel open.
    m_clickMonitor = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focusWindow) {
        if (!focusWindow && isVisible())
            emit clickedOutside();
    });
}

void FloatingPanel::removeClickMonitor()
{
    disconnect(m_clickMonitor);
}

void FloatingPanel::fadeTo(double opacity, int durationMs, const QEasingCurve &curve)
{
    m_fade.stop();
    m_fade.setDuration(durationMs);
    m_fade.setEasingCurve(curve);
    m_fade.setStartValue(windowOpacity());
    m_fade.setEndValue(opacity);
    m_fade.start();
}

void FloatingPanel::paintEvent(QPaintEvent *)
{
    if (!m_translucent)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(m_container->geometry()).translated(0, shadowOffsetY);
    // Layers of faint black growing outwards add up to a soft edge, darkest at the card.
    const QColor layer(0, 0, 0, qRound(255 * shadowOpacity / shadowRadius));
    for (int spread = shadowRadius; spread > 0; --spread) {
        QPainterPath path;
        const double radius = AdaptiveContainerView::cornerRadius + spread;
        path.addRoundedRect(card.adjusted(-spread, -spread, spread, spread), radius, radius);
        painter.fillPath(path, layer);
    }
}

void FloatingPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit dismissRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

Qt::Edges FloatingPanel::edgesAt(const QPoint &position) const
{
    const QRect card = m_container->geometry();
    const int fromLeft = position.x() - card.left();
    const int fromRight = card.right() - position.x();
    const int fromTop = position.y() - card.top();
    const int fromBottom = card.bottom() - position.y();
    // Where the card's corner is rounded off, a strip along the edges would lie outside the card
    // (and its window, where a mask cuts the corners): the whole rounded corner is the grip.
    const int reachX = std::min(fromTop, fromBottom) < cornerGrip ? cornerGrip : resizeGrip;
    const int reachY = std::min(fromLeft, fromRight) < cornerGrip ? cornerGrip : resizeGrip;
    Qt::Edges edges;
    if (fromLeft < reachX)
        edges |= Qt::LeftEdge;
    else if (fromRight < reachX)
        edges |= Qt::RightEdge;
    if (fromTop < reachY)
        edges |= Qt::TopEdge;
    else if (fromBottom < reachY)
        edges |= Qt::BottomEdge;
    return edges;
}

void FloatingPanel::beginDrag(Qt::Edges edges, const QPoint &globalPosition)
{
    m_drag = Drag {edges, globalPosition, geometry()};
}

void FloatingPanel::followDrag(const QPoint &globalPosition)
{
    const QRect frame = draggedFrame(
        m_drag->startFrame, m_drag->edges, globalPosition - m_drag->pressedAt, minimumSize(), maximumSize());
    if (m_drag->edges)
        setGeometry(frame);
    else
        move(frame.topLeft());
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = edgesAt(press->position().toPoint());
        if (press->button() != Qt::LeftButton || !edges)
            return false;
        beginDrag(edges, press->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        const auto *motion = static_cast<QMouseEvent *>(event);
        if (m_drag) {
            followDrag(motion->globalPosition().toPoint());
            return true;
        }
        const Qt::Edges edges = edgesAt(motion->position().toPoint());
        if (edges)
            setCursor(cursorFor(edges));
        else
            unsetCursor();
        return false;
    }
    case QEvent::MouseButtonRelease:
        // The release still reaches the widget that had the press.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_drag.reset();
        return false;
    default:
        return false;
    }
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    beginDrag({}, event->globalPosition().toPoint());
    event->accept();
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Installing again changes nothing; the window exists from the first show on.
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
}

void FloatingPanel::hideEvent(QHideEvent *event)
{
    m_drag.reset();
    QWidget::hideEvent(event);
}

void FloatingPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    emit panelMoved(panelGeometry());
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_translucent) {
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), AdaptiveContainerView::cornerRadius, AdaptiveContainerView::cornerRadius);
        setMask(QRegion(card.toFillPolygon().toPolygon()));
    }
    emit panelResized(panelGeometry());
}

void FloatingPanel::closeEvent(QCloseEvent *event)
{
    const bool wasVisible = isVisible();
    QWidget::closeEvent(event);
    if (wasVisible)
        emit closedByWindowManager();
}

} // namespace korvalt
