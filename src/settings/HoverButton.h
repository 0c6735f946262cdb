#pragma once

#include "theme/EasedFlag.h"

#include <QAbstractButton>

namespace korvalt {

// A flat button of the settings screen: no bezel, no keyboard focus of its own, an eased hover
// flag that shows the pointing-hand cursor while the pointer is over it. Subclasses only draw.
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(QWidget *parent = nullptr);

    bool isHovering() const { return m_hover->isOn(); }

protected:
    // 0 not hovered, 1 hovered, in between while the 0.12 s ease-out runs.
    double hoverValue() const { return m_hover->value(); }

private:
    HoverFlag *m_hover;
};

} // namespace korvalt
