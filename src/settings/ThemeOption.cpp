#include "settings/ThemeOption.h"

#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace korvalt {
namespace {

constexpr int swatchSize = 24;
constexpr int spacing = 8;
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int checkSize = 12;

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace

ThemeOption::ThemeOption(ThemeMode theme, bool isSelected, QWidget *parent)
    : HoverButton(parent)
    , m_theme(theme)
    , m_selected(new EasedFlag(this))
{
    m_selected->set(isSelected);
    setText(name(theme));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString ThemeOption::name(ThemeMode theme)
{
    return theme == ThemeMode::dark ? QStringLiteral("Dark") : QStringLiteral("Light");
}

bool ThemeOption::isSelected() const
{
    return m_selected->isOn();
}

void ThemeOption::setSelected(bool selected)
{
    m_selected->set(selected);
}

QSize ThemeOption::sizeHint() const
{
    const QFontMetrics metrics(Theme::bodyFont());
    return {2 * horizontalPadding + swatchSize + 2 * spacing + metrics.horizontalAdvance(text()) + checkSize,
        2 * verticalPadding + swatchSize};
}

void ThemeOption::paintEvent(QPaintEvent *)
{
    const double selected = m_selected->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(frame, 6, 6);
    QColor hoverFill = Theme::hoverFillColor();
    hoverFill.setAlphaF(float(hoverValue()));
    painter.fillPath(shape, blend(hoverFill, Theme::selectedFillColor(), selected));
    QColor outline = Theme::accentColor();
    outline.setAlphaF(float(selected));
    painter.strokePath(shape, QPen(outline, 1.5));

    const bool dark = m_theme == ThemeMode::dark;
    const QRectF swatch(horizontalPadding, (height() - swatchSize) / 2.0, swatchSize, swatchSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(dark ? 0.15 : 0.95));
    painter.drawEllipse(swatch);
    paintSymbol(painter, swatch, dark ? Symbol("moon.fill") : Symbol("sun.max.fill"), 12, grey(dark ? 0.8 : 0.3));

    painter.setFont(Theme::bodyFont());
    painter.setPen(blend(Theme::secondaryTextColor(), Theme::primaryTextColor(), selected));
    const QRectF label(swatch.right() + spacing, 0, width() - swatch.right() - spacing, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (selected > 0) {
        painter.setOpacity(selected);
        const QRectF check(width() - horizontalPadding - checkSize, 0, checkSize, height());
        paintSymbol(painter, check, "checkmark", checkSize, Theme::accentColor());
    }
}

} // namespace korvalt
