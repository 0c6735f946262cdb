#include "integration/ExclusionSettings.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace korvalt {

namespace {

// The stored list, when the value is a list of strings; anything else counts as no list.
QSet<QString> storedIdentifiers()
{
    const QVariant value = QSettings().value(ExclusionSettings::settingsKey);
    if (value.typeId() == QMetaType::QStringList) {
        const QStringList list = value.toStringList();
        return QSet<QString>(list.cbegin(), list.cend());
    }
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QSet<QString> identifiers;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return {};
        identifiers.insert(element.toString());
    }
    return identifiers;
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
