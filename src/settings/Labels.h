#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace korvalt {

// A wrapping text in the given font and colour.
QLabel *themedText(const QString &text, const QFont &font, const QColor &color);
// A symbol drawn in one colour at the given size.
QLabel *symbolLabel(const QString &name, const QColor &color, int size);

} // namespace korvalt
