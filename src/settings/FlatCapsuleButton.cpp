#include "settings/FlatCapsuleButton.h"

#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace korvalt {
namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 4;
constexpr int symbolSize = 10;
constexpr int spacing = 4;

} // namespace

FlatCapsuleButton::FlatCapsuleButton(const QString &title, std::optional<Symbol> icon, QWidget *parent)
    : HoverButton(parent)
    , m_icon(icon)
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FlatCapsuleButton::sizeHint() const
{
    const QFontMetrics metrics(Theme::smallFont());
    const int iconWidth = m_icon ? symbolSize + spacing : 0;
    return {2 * horizontalPadding + iconWidth + metrics.horizontalAdvance(text()),
        2 * verticalPadding + std::max(symbolSize, metrics.height())};
}

void FlatCapsuleButton::paintEvent(QPaintEvent *)
{
    const double hover = hoverValue();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.fillPath(capsule, blend(Theme::surfaceColor(), Theme::hoverFillColor(), hover));
    painter.strokePath(capsule, QPen(Theme::cardBorderColor(), 1));

    const QColor foreground = blend(Theme::secondaryTextColor(), Theme::primaryTextColor(), hover);
    QRectF content = frame.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    if (m_icon) {
        paintSymbol(painter, QRectF(content.left(), content.top(), symbolSize, content.height()), *m_icon, symbolSize,
            foreground);
        content.setLeft(content.left() + symbolSize + spacing);
    }
    painter.setFont(Theme::smallFont());
    painter.setPen(foreground);
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace korvalt
