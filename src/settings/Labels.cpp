#include "settings/Labels.h"

#include "theme/Symbols.h"

#include <QLabel>

namespace korvalt {

QLabel *themedText(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel *symbolLabel(Symbol symbol, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(symbolPixmap(symbol, color, size, label->devicePixelRatioF()));
    return label;
}

} // namespace korvalt
