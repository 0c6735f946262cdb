#pragma once

#include "theme/EasedFlag.h"
#include "theme/Symbols.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace korvalt {

// A plain button drawn as one symbol on a rounded square, its look worked out from the eased
// hover value at every paint. It shows the pointing-hand cursor while the pointer is over it.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor symbol;
        QColor fill = Qt::transparent;
        QColor stroke = Qt::transparent;
        double strokeWidth = 0;
        double rotationDegrees = 0;
        double cornerRadius = 6;
    };
    using Styler = std::function<Look(double hover)>;

    SymbolButton(Symbol symbol, double symbolSize, QSize frame, Styler styler, QWidget *parent = nullptr);

    void setSymbol(Symbol symbol);
    Symbol symbol() const { return m_symbol; }
    bool isHovering() const { return m_hover->isOn(); }
    // How the hover look animates (0.12 s ease-out unless set).
    void setHoverAnimation(int durationMs, QEasingCurve::Type curve);

    // Drawn scaled from 0.8 and faded by this value (0...1) while it comes or goes.
    void setPresence(double presence);
    double presence() const { return m_presence; }

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    double m_symbolSize;
    QSize m_frame;
    Styler m_styler;
    HoverFlag *m_hover;
    double m_presence = 1;
};

} // namespace korvalt
