#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace korvalt {

// The interface's symbols by name ("scissors", ...), drawn in one colour. An unknown name gives
// an empty icon and a warning.
QIcon symbolIcon(const QString &name, const QColor &color);

} // namespace korvalt
