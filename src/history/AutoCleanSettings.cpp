#include "history/AutoCleanSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvalt {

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

std::optional<std::set<AutoCleanMode>> schema::storedAutoCleanModes(const QVariant &stored)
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

QVariant schema::autoCleanModesStoredForm(const std::set<AutoCleanMode> &modes)
{
    QJsonArray array;
    for (const AutoCleanMode mode : modes)
        array.append(rawValue(mode));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

AutoCleanSettings AutoCleanSettings::load()
{
    AutoCleanSettings loaded;
    loaded.confirm = readSetting(schema::autoCleanConfirm);
    loaded.lastRunAt = readStoredSetting(schema::autoCleanLastRunAt);

    if (const std::optional<std::set<AutoCleanMode>> modes = readStoredSetting(schema::autoCleanModes)) {
        loaded.modes = *modes;
        loaded.lastDailyRunAt = readStoredSetting(schema::autoCleanLastDailyRunAt);
        loaded.lastWeeklyRunAt = readStoredSetting(schema::autoCleanLastWeeklyRunAt);
        return loaded;
    }
    const std::optional<AutoCleanMode> legacyMode
        = autoCleanModeFromRawValue(readStoredSetting(schema::autoCleanLegacyMode).value_or(QString()));
    if (!legacyMode || *legacyMode == AutoCleanMode::none)
        return loaded;
    loaded.modes = {*legacyMode};
    loaded.lastDailyRunAt = loaded.lastRunAt;
    loaded.lastWeeklyRunAt = loaded.lastRunAt;
    save(loaded);
    removeSetting(schema::autoCleanLegacyMode);
    return loaded;
}

void AutoCleanSettings::save(const AutoCleanSettings &toSave, const std::optional<AutoCleanSettings> &inForce)
{
    const auto changed = [&inForce, &toSave](auto member) { return !inForce || (*inForce).*member != toSave.*member; };
    if (changed(&AutoCleanSettings::modes))
        storeSetting(schema::autoCleanModes, toSave.modes);
    if (changed(&AutoCleanSettings::confirm))
        storeSetting(schema::autoCleanConfirm, toSave.confirm);
    if (changed(&AutoCleanSettings::lastRunAt))
        storeSetting(schema::autoCleanLastRunAt, toSave.lastRunAt);
    if (changed(&AutoCleanSettings::lastDailyRunAt))
        storeSetting(schema::autoCleanLastDailyRunAt, toSave.lastDailyRunAt);
    if (changed(&AutoCleanSettings::lastWeeklyRunAt))
        storeSetting(schema::autoCleanLastWeeklyRunAt, toSave.lastWeeklyRunAt);
}

} // namespace korvalt
