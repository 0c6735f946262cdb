#include "integration/ShortcutSettings.h"

namespace korvalt {

std::optional<Shortcut> schema::storedShortcut(const QVariant &stored)
{
    std::optional<Shortcut> shortcut;
    if (stored.typeId() == QMetaType::QByteArray)
        shortcut = Shortcut::fromJsonData(stored.toByteArray());
    return shortcut && shortcut->hasCombiningModifier() ? shortcut : std::nullopt;
}

QVariant schema::shortcutStoredForm(const Shortcut &shortcut)
{
    return shortcut.toJsonData();
}

} // namespace korvalt
