#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace korvalt {

// The interface's symbols by name ("scissors", "lock.fill", "doc.on.doc", ...), drawn from one icon
// font in one colour. An unknown name gives an empty icon or pixmap and one warning per name.

// Whether the lookup knows the name.
bool hasSymbol(const QString &name);

// The symbol fitted into a square of `extent` device-independent pixels, centred, for a screen of the
// given pixel ratio.
QPixmap symbolPixmap(const QString &name, const QColor &color, int extent, qreal devicePixelRatio = 1.0);

// The symbol at the sizes menus and the tray ask for.
QIcon symbolIcon(const QString &name, const QColor &color);

} // namespace korvalt
