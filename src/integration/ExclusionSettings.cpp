#include "integration/ExclusionSettings.h"

#include "core/SettingsValues.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace korvalt {

namespace {

// The stored list; anything that is no list of texts counts as no list.
QSet<QString> storedIdentifiers()
{
    const QStringList list
        = storedStringList(QSettings().value(ExclusionSettings::settingsKey)).value_or(QStringList());
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

ExclusionSettings &ExclusionSettings::shared()
{
    static ExclusionSettings instance;
    return instance;
}

ExclusionSettings::ExclusionSettings()
    : m_excludedBundleIds(storedIdentifiers())
{
}

void ExclusionSettings::setExcludedBundleIds(const QSet<QString> &identifiers)
{
    m_excludedBundleIds = identifiers;
    emit excludedBundleIdsChanged();
}

void ExclusionSettings::add(const QString &identifier)
{
    const QString trimmed = identifier.trimmed();
    if (trimmed.isEmpty())
        return;
    QSet<QString> identifiers = m_excludedBundleIds;
    identifiers.insert(trimmed);
    setExcludedBundleIds(identifiers);
    save();
}

void ExclusionSettings::save() const
{
    QStringList sorted(m_excludedBundleIds.cbegin(), m_excludedBundleIds.cend());
    std::sort(sorted.begin(), sorted.end());
    QSettings().setValue(settingsKey, sorted);
}

} // namespace korvalt
