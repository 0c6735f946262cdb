#include "core/SettingsValues.h"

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

std::optional<QStringList> storedStringList(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::QStringList:
        return stored.toStringList();
    case QMetaType::QString: {
        const QString text = stored.toString();
        return text.isEmpty() ? QStringList() : QStringList {text};
    }
    case QMetaType::QVariantList: {
        QStringList texts;
        for (const QVariant &element : stored.toList()) {
            if (element.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(element.toString());
        }
        return texts;
    }
    default:
        return std::nullopt;
    }
}

} // namespace korvalt
