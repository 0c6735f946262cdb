#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace korvalt {

// The applications whose copies are never captured, by application identifier. Kept in the
// user's settings as a sorted list.
class ExclusionSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSet<QString> excludedBundleIds READ excludedBundleIds WRITE setExcludedBundleIds NOTIFY
            excludedBundleIdsChanged)
public:
    // Application identifiers are short names (desktop file names, WM classes, D-Bus names).
    static constexpr qsizetype maximumIdentifierLength = 255;

    // Created on first use from the stored list.
    static ExclusionSettings &shared();

    ExclusionSettings();

    const QSet<QString> &excludedBundleIds() const { return m_excludedBundleIds; }
    // Changes the set without storing it; the editor calls save() afterwards.
    void setExcludedBundleIds(const QSet<QString> &identifiers);

    // Why a text cannot name an application.
    enum class Refusal { tooLong, controlCharacters };

    // Adds the identifier without surrounding blanks and stores the set; a blank one, or one that
    // cannot name an application, changes nothing.
    void add(const QString &identifier);
    // More than `maximumIdentifierLength` characters, or control or format characters; none for a
    // text that can name an application (the empty text included).
    static std::optional<Refusal> refusalOf(const QString &identifier);
    // Not empty, and not refused.
    static bool isUsableIdentifier(const QString &identifier);
    void save() const;

signals:
    void excludedBundleIdsChanged();

private:
    QSet<QString> m_excludedBundleIds;
};

} // namespace korvalt
