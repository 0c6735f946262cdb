#include "history/AutoCleanSettings.h"

#include "core/SettingsValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

Q_LOGGING_CATEGORY(korvalt::lcAutoClean, KORVALT_APP_ID ".AutoClean")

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

bool readConfirm(const QSettings &settings)
{
    const QVariant stored = settings.value(AutoCleanSettings::confirmKey);
    const std::optional<bool> confirm = storedBoolean(stored);
    if (stored.isValid() && !confirm)
        qCWarning(lcAutoClean, "Ignoring a confirmation setting that is not a Boolean");
    return confirm.value_or(false);
}

std::optional<QDateTime> readDate(const QSettings &settings, const QString &key)
{
    const QVariant stored = settings.value(key);
    if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid())
        return stored.toDateTime();
    if (stored.isValid())
        qCWarning(lcAutoClean, "Ignoring %s: not a date", qUtf8Printable(key));
    return std::nullopt;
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
    loaded.confirm = readConfirm(settings);
    loaded.lastRunAt = readDate(settings, lastRunAtKey);

    const QVariant storedModes = settings.value(modesKey);
    if (const std::optional<std::set<AutoCleanMode>> modes = decodeModes(storedModes)) {
        loaded.modes = *modes;
        loaded.lastDailyRunAt = readDate(settings, lastDailyRunAtKey);
        loaded.lastWeeklyRunAt = readDate(settings, lastWeeklyRunAtKey);
        return loaded;
    }
    if (storedModes.isValid())
        qCWarning(lcAutoClean, "Ignoring unreadable %s", qUtf8Printable(modesKey));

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

void AutoCleanSettings::save(const AutoCleanSettings &toSave)
{
    QSettings settings;
    settings.setValue(modesKey, encodeModes(toSave.modes));
    settings.setValue(confirmKey, toSave.confirm);
    storeDate(settings, lastRunAtKey, toSave.lastRunAt);
    storeDate(settings, lastDailyRunAtKey, toSave.lastDailyRunAt);
    storeDate(settings, lastWeeklyRunAtKey, toSave.lastWeeklyRunAt);
}

} // namespace korvalt
