#include "integration/ExclusionSettings.h"

#include "core/SettingsSchema.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>

Q_LOGGING_CATEGORY(lcExclusions, KORVALT_APP_ID ".Exclusions")

namespace korvalt {

namespace {

// The stored list; anything that is no list of texts counts as no list. Entries that cannot name
// an application are left out, so the next save writes the list without them.
QSet<QString> storedIdentifiers()
{
    const QStringList list = readSetting(schema::excludedApplications);
    QSet<QString> identifiers;
    for (const QString &identifier : list) {
        if (ExclusionSettings::isUsableIdentifier(identifier))
            identifiers.insert(identifier);
    }
    if (identifiers.size() < QSet<QString>(list.cbegin(), list.cend()).size())
        qCWarning(lcExclusions, "Ignoring stored excluded applications that cannot name an application");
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
    if (!isUsableIdentifier(trimmed)) {
        qCWarning(lcExclusions, "Not excluding an identifier of %lld characters that cannot name an application",
            static_cast<long long>(trimmed.size()));
        return;
    }
    QSet<QString> identifiers = m_excludedBundleIds;
    identifiers.insert(trimmed);
    setExcludedBundleIds(identifiers);
    save();
}

std::optional<ExclusionSettings::Refusal> ExclusionSettings::refusalOf(const QString &identifier)
{
    if (identifier.size() > maximumIdentifierLength)
        return Refusal::tooLong;
    if (std::any_of(identifier.cbegin(), identifier.cend(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        }))
        return Refusal::controlCharacters;
    return std::nullopt;
}

bool ExclusionSettings::isUsableIdentifier(const QString &identifier)
{
    return !identifier.isEmpty() && !refusalOf(identifier);
}

void ExclusionSettings::save() const
{
    QStringList sorted(m_excludedBundleIds.cbegin(), m_excludedBundleIds.cend());
    std::sort(sorted.begin(), sorted.end());
    storeSetting(schema::excludedApplications, sorted);
}

} // namespace korvalt
