#include "core/StoredValue.h"

namespace korvalt {

std::optional<bool> storedBoolean(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return text == QLatin1String("true");
    }
    return std::nullopt;
}

} // namespace korvalt
