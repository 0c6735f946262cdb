#include "core/SettingsValues.h"

#include "core/SettingsFile.h"

#include <cmath>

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

std::optional<double> storedNumber(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString: {
        bool ok = false;
        const double number = stored.toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> storedFraction(const QVariant &stored)
{
    const std::optional<double> number = storedNumber(stored);
    return number && *number >= 0.0 && *number <= 1.0 ? number : std::nullopt;
}

std::optional<QString> storedText(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return std::nullopt;
}

std::optional<QDateTime> storedDate(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid())
        return stored.toDateTime();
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

void logUnreadableSetting(const QString &key, const QString &typeName, const QString &standIn)
{
    qCWarning(lcDefaults, "Ignoring the stored %s, which is not %s; using %s until it is changed", qUtf8Printable(key),
        qUtf8Printable(typeName), qUtf8Printable(standIn));
}

bool readBoolean(const QSettings &settings, const QString &key, bool fallback)
{
    const QString standIn = fallback ? QStringLiteral("the default true") : QStringLiteral("the default false");
    return readSetting(settings, key, storedBoolean, QStringLiteral("a Boolean"), standIn).value_or(fallback);
}

std::optional<double> readFraction(const QSettings &settings, const QString &key, const QString &standIn)
{
    return readSetting(settings, key, storedFraction, QStringLiteral("a number from 0 to 1"), standIn);
}

QString readChoice(const QSettings &settings, const QString &key, const QStringList &choices, const QString &fallback)
{
    const auto choice = [&choices](const QVariant &stored) -> std::optional<QString> {
        if (stored.typeId() == QMetaType::QString && choices.contains(stored.toString()))
            return stored.toString();
        return std::nullopt;
    };
    const QString typeName = QStringLiteral("one of ") + choices.join(QStringLiteral(", "));
    return readSetting(settings, key, choice, typeName, QStringLiteral("the default ") + fallback).value_or(fallback);
}

} // namespace korvalt
