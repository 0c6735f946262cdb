#include "settings/FlatCheckbox.h"

#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace korvalt {
namespace {

constexpr int boxSize = 16;
constexpr int spacing = 8;
constexpr int labelFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

FlatCheckbox::FlatCheckbox(const QString &label, bool isOn, QWidget *parent)
    : HoverButton(parent)
    , m_on(new EasedFlag(this))
{
    setText(label);
    m_on->set(isOn);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggled(!this->isOn()); });
}

bool FlatCheckbox::isOn() const
{
    return m_on->isOn();
}

void FlatCheckbox::setOn(bool on)
{
    m_on->set(on);
}

QSize FlatCheckbox::sizeHint() const
{
    const int width = boxSize + spacing + QFontMetrics(Theme::bodyFont()).horizontalAdvance(text());
    return {width, heightForWidth(width)};
}

QSize FlatCheckbox::minimumSizeHint() const
{
    return {boxSize + spacing, sizeHint().height()};
}

int FlatCheckbox::heightForWidth(int width) const
{
    const QRect room(0, 0, std::max(1, width - boxSize - spacing), QWIDGETSIZE_MAX);
    const int label = QFontMetrics(Theme::bodyFont()).boundingRect(room, labelFlags, text()).height();
    return std::max(boxSize, label) + 2;
}

void FlatCheckbox::paintEvent(QPaintEvent *)
{
    const double on = m_on->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box(0.75, (height() - boxSize) / 2.0 + 0.75, boxSize - 1.5, boxSize - 1.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    QColor fill = Theme::accentColor();
    fill.setAlphaF(float(on));
    painter.fillPath(shape, fill);
    painter.strokePath(shape, QPen(blend(Theme::borderColor(), Theme::accentColor(), on), 1.5));
    if (on > 0) {
        painter.setOpacity(on);
        paintSymbol(painter, box, "checkmark", 9, Theme::panelBackgroundColor());
        painter.setOpacity(1);
    }

    painter.setFont(Theme::bodyFont());
    painter.setPen(blend(Theme::secondaryTextColor(), Theme::primaryTextColor(), hoverValue()));
    painter.drawText(rect().adjusted(boxSize + spacing, 0, 0, 0), labelFlags, text());
}

} // namespace korvalt
