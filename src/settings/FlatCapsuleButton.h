#pragma once

#include "settings/HoverButton.h"
#include "theme/Symbols.h"

#include <optional>

namespace korvalt {

// A small capsule with a title and an optional symbol before it; a click runs the owner's action
// (`clicked`). There is one look.
class FlatCapsuleButton : public HoverButton {
    Q_OBJECT
public:
    FlatCapsuleButton(const QString &title, std::optional<Symbol> icon = std::nullopt, QWidget *parent = nullptr);

    const std::optional<Symbol> &icon() const { return m_icon; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Symbol> m_icon;
};

} // namespace korvalt
