#include "history/AutoCleanSettings.h"

#include "core/SettingsValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

namespace korvalt {
namespace {

std::optional<std::set<AutoCleanMode>> decodeModes(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QByteArray && stored.typeId() != QMetaType::QString)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    std::set<AutoCleanMode> modes;
    for (const QJsonValue element : document.array()) {
        const std::optional<AutoCleanMode> mode = autoCleanModeFromRawValue(element.toString());
        if (!element.isString() || !mode)
            return std::nullopt;
        modes.insert(*mode);
    }
    return modes;
}

QByteArray encodeModes(const std::set<AutoCleanMode> &modes)
{
    QJsonArray array;
    for (const AutoCleanMode mode : modes)
        array.append(rawValue(mode));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void storeDate(QSettings &settings, const QString &key, const std::optional<QDateTime> &date)
{
    if (date)
        settings.setValue(key, *date);
    else
        settings.remove(key);
}

} // namespace

QString rawValue(AutoCleanMode mode)
{
    switch (mode) {
    case AutoCleanMode::none:
        return QStringLiteral("none");
    case AutoCleanMode::onLaunch:
        return QStringLiteral("onLaunch");
    case AutoCleanMode::daily:
        return QStringLiteral("daily");
    case AutoCleanMode::weekly:
        return QStringLiteral("weekly");
    }
    return {};
}

std::optional<AutoCleanMode> autoCleanModeFromRawValue(const QString &text)
{
    for (const AutoCleanMode mode : allAutoCleanModes) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

AutoCleanSettings AutoCleanSettings::load()
{
    QSettings settings;
    AutoCleanSettings loaded;
    loaded.confirm = readBoolean(settings, confirmKey, false);
    loaded.lastRunAt = readDate(settings, lastRunAtKey);

    const std::optional<std::set<AutoCleanMode>> modes
        = readSetting(settings, modesKey, decodeModes, QStringLiteral("a list of clean-up modes"),
            QStringLiteral("the older ") + legacyModeKey + QStringLiteral(" or no modes"));
    if (modes) {
        loaded.modes = *modes;
        loaded.lastDailyRunAt = readDate(settings, lastDailyRunAtKey);
        loaded.lastWeeklyRunAt = readDate(settings, lastWeeklyRunAtKey);
        return loaded;
    }
    const QString legacy = settings.value(legacyModeKey).toString();
    const std::optional<AutoCleanMode> legacyMode = autoCleanModeFromRawValue(legacy);
    if (!legacyMode || *legacyMode == AutoCleanMode::none)
        return loaded;
    loaded.modes = {*legacyMode};
    loaded.lastDailyRunAt = loaded.lastRunAt;
    loaded.lastWeeklyRunAt = loaded.lastRunAt;
    save(loaded);
    settings.remove(legacyModeKey);
    return loaded;
}

void AutoCleanSettings::save(const AutoCleanSettings &toSave, const std::optional<AutoCleanSettings> &inForce)
{
    QSettings settings;
    const auto changed = [&inForce, &toSave](auto member) { return !inForce || (*inForce).*member != toSave.*member; };
    if (changed(&AutoCleanSettings::modes))
        settings.setValue(modesKey, encodeModes(toSave.modes));
    if (changed(&AutoCleanSettings::confirm))
        settings.setValue(confirmKey, toSave.confirm);
    if (changed(&AutoCleanSettings::lastRunAt))
        storeDate(settings, lastRunAtKey, toSave.lastRunAt);
    if (changed(&AutoCleanSettings::lastDailyRunAt))
        storeDate(settings, lastDailyRunAtKey, toSave.lastDailyRunAt);
    if (changed(&AutoCleanSettings::lastWeeklyRunAt))
        storeDate(settings, lastWeeklyRunAtKey, toSave.lastWeeklyRunAt);
}

} // namespace korvalt
