#pragma once

#include "panel/ViewState.h"

#include <QWidget>

class QLabel;

namespace korvalt {

class SymbolButton;

// The strip over the panel's screens: the title of the screen on view and the one button that
// switches to the other screen (a gear that turns a quarter while hovered, or a cross).
class HeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int gearTurnMs = 400;

    explicit HeaderView(ViewState currentView, QWidget *parent = nullptr);

    ViewState currentView() const { return m_currentView; }
    QString title() const;
    SymbolButton *button() const { return m_button; }

signals:
    // The screen the button switches to.
    void navigate(korvalt::ViewState target);

private:
    ViewState m_currentView;
    QLabel *m_title;
    SymbolButton *m_button;
};

} // namespace korvalt
