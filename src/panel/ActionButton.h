#pragma once

#include "panel/SymbolButton.h"
#include "panel/TextTransform.h"

#include <QMenu>
#include <QPointer>

#include <functional>

namespace korvalt {

// The size every control of a row's action row shares.
inline constexpr QSize actionButtonFrame {26, 26};
inline constexpr double actionSymbolSize = 11;
inline constexpr double actionCornerRadius = 4;

// A pop-up menu in the theme's colours and body font, deleted when it closes.
QMenu *makeThemedMenu(QWidget *parent);

// A row's symbol button (lock, pin, delete): secondary until hovered, then primary, or the
// danger colour when it destroys something, on the card fill.
class ActionButton : public SymbolButton {
    Q_OBJECT
public:
    ActionButton(Symbol icon, const QString &tooltip, bool isDestructive, std::function<void()> action,
        QWidget *parent = nullptr);
};

// The pull-down of the text transforms, in their order; choosing one hands it to the action.
class TransformMenuButton : public SymbolButton {
    Q_OBJECT
public:
    explicit TransformMenuButton(std::function<void(TextTransform)> action, QWidget *parent = nullptr);

    // The menu on view, while it is (tests choose from it).
    QMenu *menu() const { return m_menu; }

private:
    void showMenu();

    std::function<void(TextTransform)> m_action;
    QPointer<QMenu> m_menu;
};

} // namespace korvalt
