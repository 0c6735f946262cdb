#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>

namespace korvalt {

enum class AppLanguage { system, en, ptBR, es };

inline constexpr std::array allAppLanguages {AppLanguage::system, AppLanguage::en, AppLanguage::ptBR, AppLanguage::es};

// The stored text ("system", "en", "ptBR", "es").
QString rawValue(AppLanguage language);
// The string-table folder ("en", "pt-BR", "es"); empty for system.
QString languageFolder(AppLanguage language);

class StringTable;

// Where lookups take their texts from: one language folder, or the main bundle, which picks the
// folder that best matches the session's preferred UI languages (English when none matches).
class LanguageBundle {
public:
    static LanguageBundle main(const QStringList &uiLanguages);
    // The named folder's bundle; the main bundle when the folder has no table.
    static LanguageBundle forFolder(const QString &folder, const QStringList &uiLanguages);

    bool isMain() const { return m_isMain; }
    // The folder whose table answers lookups; empty when no table could be read at all.
    QString folder() const { return m_folder; }
    // The text of the key, or the key itself when the table lacks it.
    QString localizedString(const QString &key) const;

private:
    LanguageBundle(bool isMain, QString folder, const StringTable *table);

    bool m_isMain;
    QString m_folder;
    const StringTable *m_table;
};

// The interface language, chosen in the settings screen independently of the session's language.
class LanguageManager : public QObject {
    Q_OBJECT

public:
    using UiLanguages = std::function<QStringList()>;
    inline static const QString settingsKey = QStringLiteral("settings.language");

    // Reads the stored choice; a text that names no case is the system's language.
    explicit LanguageManager(UiLanguages uiLanguages = systemUiLanguages, QObject *parent = nullptr);

    static LanguageManager &shared();
    static QStringList systemUiLanguages();

    AppLanguage currentLanguage() const { return m_currentLanguage; }
    // Every assignment, also of the language in force, tells observers and stores the choice.
    void setCurrentLanguage(AppLanguage language);

    // Worked out afresh at every read, so a change of choice or session language shows at once.
    LanguageBundle bundle() const;

    static QString minutesAgo(int count);
    static QString hoursAgo(int count);
    static QString daysAgo(int count);

signals:
    void currentLanguageChanged(korvalt::AppLanguage language);

private:
    UiLanguages m_uiLanguages;
    AppLanguage m_currentLanguage;
};

// The one lookup every visible text goes through: the key's text in the shared manager's bundle.
QString localized(const QString &key);
// The looked-up text used as a printf-style format (no locale) with the given arguments.
QString localizedFormat(const QString &key, const QVariantList &arguments);

// printf-style formatting of %d, %i, %u, %ld, %lu, %lld, %llu, %s, %@ and %%, each optionally
// positional (%2$s). Conversions without a matching argument are left as they stand.
QString formatPrintf(const QString &format, const QVariantList &arguments);

} // namespace korvalt
