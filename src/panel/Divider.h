#pragma once

#include "theme/Theme.h"

#include <QPainter>
#include <QWidget>

namespace korvalt {

// A one-pixel rule in the border colour between the parts of a screen.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::borderColor()); }
};

} // namespace korvalt
