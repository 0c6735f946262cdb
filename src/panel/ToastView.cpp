#include "panel/ToastView.h"

#include "panel/PanelLogging.h"
#include "panel/ToastPresenter.h"
#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvalt {
namespace {

constexpr double cornerRadius = 6;
constexpr int paddingX = 12;
constexpr int paddingY = 8;
// Room for the shadow (radius 8, 4 down).
constexpr int shadowMargin = 12;
// The card keeps this far from the list's sides; a longer text wraps.
constexpr int sideMargin = 12;

} // namespace

ToastView::ToastView(QWidget *parent)
    : QWidget(parent)
    , m_transition(this, "presence")
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_transition.setDuration(ToastPresenter::animationMs);
    m_transition.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_transition, &QPropertyAnimation::finished, this, [this] {
        if (m_presence == 0)
            hide();
        else
            qCDebug(lcPanel, "Toast on view: %s", qUtf8Printable(m_text));
    });
    hide();
}

void ToastView::setToast(const std::optional<QString> &text)
{
    m_transition.stop();
    if (text) {
        m_text = *text;
        place();
        show();
        raise();
    }
    m_transition.setStartValue(m_presence);
    m_transition.setEndValue(text ? 1.0 : 0.0);
    m_transition.start();
}

void ToastView::setPresence(double presence)
{
    m_presence = presence;
    place();
    update();
}

QSize ToastView::textSize(int listWidth) const
{
    const int widest = std::max(1, listWidth - 2 * sideMargin - 2 * paddingX);
    // Measured in fractions and rounded up, so the text never gets less room than it takes.
    const QRectF bounds = QFontMetricsF(Theme::captionFont()).boundingRect(QRectF(0, 0, widest, 0), textFlags, m_text);
    return {int(std::ceil(bounds.width())), int(std::ceil(bounds.height()))};
}

QSize ToastView::sizeHint() const
{
    const QSize text = textSize(parentWidget() ? parentWidget()->width() : QWIDGETSIZE_MAX);
    return {text.width() + 2 * paddingX + 2 * shadowMargin, text.height() + 2 * paddingY + 2 * shadowMargin};
}

void ToastView::place()
{
    if (!parentWidget())
        return;
    const QSize size = sizeHint();
    // Slides from just above the top edge down to its place.
    const int restingTop = topInset - shadowMargin;
    const int top = int(-size.height() + (restingTop + size.height()) * m_presence);
    setGeometry((parentWidget()->width() - size.width()) / 2, top, size.width(), size.height());
}

QRect ToastView::textRect() const
{
    return rect().adjusted(
        shadowMargin + paddingX, shadowMargin + paddingY, -shadowMargin - paddingX, -shadowMargin - paddingY);
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_presence);
    const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // Black at 0.08 spread over 8 px, offset 4 down.
    for (int spread = 8; spread > 0; --spread) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.translated(0, 4).adjusted(-spread, -spread, spread, spread), cornerRadius + spread,
            cornerRadius + spread);
        painter.fillPath(shadow, QColor(0, 0, 0, qRound(255 * 0.08 / 8)));
    }
    QPainterPath shape;
    shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::surfaceColor());
    painter.strokePath(shape, QPen(Theme::borderColor(), 1));
    painter.setFont(Theme::captionFont());
    painter.setPen(Theme::primaryTextColor());
    painter.drawText(textRect(), textFlags, m_text);
}

} // namespace korvalt
