#include "panel/ActionButton.h"

#include "theme/EasedFlag.h"
#include "theme/LanguageManager.h"
#include "theme/Symbols.h"
#include "theme/Theme.h"

#include <QMenu>

namespace korvalt {

namespace {

SymbolButton::Look actionLook(double hover, const QColor &hoveredSymbol)
{
    SymbolButton::Look look;
    look.symbol = blend(Theme::secondaryTextColor(), hoveredSymbol, hover);
    look.fill = blend(Qt::transparent, Theme::cardFillColor(), hover);
    look.cornerRadius = actionCornerRadius;
    return look;
}

} // namespace

QMenu *makeThemedMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Theme::applyMenuTheme(*menu);
    return menu;
}

ActionButton::ActionButton(
    Symbol icon, const QString &tooltip, bool isDestructive, std::function<void()> action, QWidget *parent)
    : SymbolButton(
        icon, actionSymbolSize, actionButtonFrame,
        [isDestructive](double hover) {
            return actionLook(hover, isDestructive ? Theme::dangerColor() : Theme::primaryTextColor());
        },
        parent)
{
    setToolTip(tooltip);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

TransformMenuButton::TransformMenuButton(std::function<void(TextTransform)> action, QWidget *parent)
    : SymbolButton(
        "wand.and.stars", actionSymbolSize, actionButtonFrame,
        [](double hover) { return actionLook(hover, Theme::primaryTextColor()); }, parent)
    , m_action(std::move(action))
{
    setToolTip(localized(QStringLiteral("transform.menu")));
    connect(this, &QAbstractButton::clicked, this, &TransformMenuButton::showMenu);
}

void TransformMenuButton::showMenu()
{
    if (m_menu)
        m_menu->deleteLater();
    m_menu = makeThemedMenu(this);
    const QColor symbolColor = Theme::primaryTextColor();
    for (const TextTransform transform : allTextTransforms) {
        QAction *item = m_menu->addAction(symbolIcon(korvalt::icon(transform), symbolColor), korvalt::title(transform));
        connect(item, &QAction::triggered, this, [this, transform] {
            if (m_action)
                m_action(transform);
        });
    }
    m_menu->popup(mapToGlobal(rect().bottomLeft()));
}

} // namespace korvalt
