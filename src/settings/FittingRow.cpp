#include "settings/FittingRow.h"

#include <QBoxLayout>

#include <algorithm>

namespace korvalt {

namespace {

// The width the widget asks for at its size hint, never below its minimum.
int wanted(const QWidget &widget)
{
    return std::max({widget.sizeHint().width(), widget.minimumSizeHint().width(), widget.minimumWidth()});
}

int smallest(const QWidget &widget)
{
    return std::max(widget.minimumSizeHint().width(), widget.minimumWidth());
}

} // namespace

FittingRow::FittingRow(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
}

void FittingRow::addWidget(QWidget *widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
    m_stretches.append(stretch);
}

bool FittingRow::isStacked() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

QSize FittingRow::minimumSizeHint() const
{
    int widest = 0;
    for (int index = 0; index < m_layout->count(); ++index) {
        if (const QWidget *widget = m_layout->itemAt(index)->widget(); widget && !widget->isHidden())
            widest = std::max(widest, smallest(*widget));
    }
    return {widest, m_layout->minimumSize().height()};
}

void FittingRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setStacked(widthSideBySide() > width());
}

int FittingRow::widthSideBySide() const
{
    int total = 0;
    int shown = 0;
    for (int index = 0; index < m_layout->count(); ++index) {
        const QWidget *widget = m_layout->itemAt(index)->widget();
        if (!widget || widget->isHidden())
            continue;
        total += wanted(*widget);
        ++shown;
    }
    return total + std::max(0, shown - 1) * m_layout->spacing();
}

void FittingRow::setStacked(bool stacked)
{
    if (stacked == isStacked())
        return;
    m_layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (int index = 0; index < m_layout->count(); ++index) {
        const int stretch = m_stretches.at(index);
        // Stacked, a stretch would make the row take height from the screen around it.
        m_layout->setStretch(index, stacked ? 0 : stretch);
        if (stretch == 0)
            m_layout->itemAt(index)->setAlignment(stacked ? Qt::AlignLeft : Qt::Alignment());
    }
    m_layout->invalidate();
    updateGeometry();
}

} // namespace korvalt
