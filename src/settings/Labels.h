#pragma once

#include "theme/Symbols.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace korvalt {

// A wrapping text in the given font and colour.
QLabel *themedText(const QString &text, const QFont &font, const QColor &color);
// A symbol drawn in one colour at the given size.
QLabel *symbolLabel(Symbol symbol, const QColor &color, int size);

} // namespace korvalt
