#include "panel/FilterChip.h"

#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace korvalt {
namespace {

constexpr double cornerRadius = 6;
constexpr int verticalPadding = 8;
constexpr int symbolSize = 14;
constexpr int spacing = 2;

} // namespace

FilterChip::FilterChip(Symbol icon, QString label, bool isSelected, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_label(std::move(label))
    , m_selected(new EasedFlag(this))
    , m_hovering(new HoverFlag(this))
{
    m_selected->set(isSelected);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(m_label);
}

void FilterChip::setSelected(bool selected)
{
    m_selected->set(selected);
}

QSize FilterChip::sizeHint() const
{
    const QFontMetrics metrics(Theme::smallFont());
    return {metrics.horizontalAdvance(m_label) + 8, 2 * verticalPadding + symbolSize + spacing + metrics.height()};
}

QSize FilterChip::minimumSizeHint() const
{
    // The six chips share the row equally; a long label is cut rather than widening its chip.
    return {symbolSize + 8, sizeHint().height()};
}

void FilterChip::paintEvent(QPaintEvent *)
{
    const double selected = m_selected->value();
    const double hovering = m_hovering->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor fill
        = blend(blend(Theme::surfaceColor(), Theme::hoverFillColor(), hovering), Theme::selectedFillColor(), selected);
    const double lineWidth = 1 + 0.5 * selected;
    const QColor stroke = blend(Theme::cardBorderColor(), Theme::accentColor(), selected);
    const double inset = lineWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(stroke, lineWidth));

    const QColor foreground
        = blend(Theme::secondaryTextColor(), Theme::primaryTextColor(), std::max(selected, hovering));
    const QFontMetrics metrics(Theme::smallFont());
    const int contentHeight = symbolSize + spacing + metrics.height();
    const int top = (height() - contentHeight) / 2;
    paintSymbol(painter, QRectF(0, top, width(), symbolSize), m_icon, symbolSize, foreground);
    painter.setFont(Theme::smallFont());
    painter.setPen(foreground);
    const QRect labelRect(2, top + symbolSize + spacing, width() - 4, metrics.height());
    painter.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine,
        metrics.elidedText(m_label, Qt::ElideRight, labelRect.width()));
}

} // namespace korvalt
