#include "theme/LanguageManager.h"

#include "core/SettingsValues.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>

#include <iterator>
#include <map>
#include <memory>

static void initStringResources()
{
    // The tables live in a static library; referencing the resource keeps the linker from dropping it.
    Q_INIT_RESOURCE(strings);
}

namespace korvalt {

Q_LOGGING_CATEGORY(lcLanguage, KORVALT_APP_ID ".Language")

namespace {

const QString developmentFolder = QStringLiteral("en");

} // namespace

class StringTable {
public:
    explicit StringTable(QHash<QString, QString> texts)
        : m_texts(std::move(texts))
    {
    }
    QString text(const QString &key) const { return m_texts.value(key, key); }

    // The table of a folder, read once from the compiled-in resources; null when it is missing or unreadable.
    static const StringTable *forFolder(const QString &folder);

private:
    QHash<QString, QString> m_texts;
};

const StringTable *StringTable::forFolder(const QString &folder)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<StringTable>> tables;
    QMutexLocker lock(&mutex);
    if (auto found = tables.find(folder); found != tables.end())
        return found->second.get();

    initStringResources();
    std::unique_ptr<StringTable> table;
    QFile file(QStringLiteral(":/strings/%1.json").arg(folder));
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (document.isObject()) {
            QHash<QString, QString> texts;
            const QJsonObject object = document.object();
            for (auto it = object.begin(); it != object.end(); ++it)
                texts.insert(it.key(), it.value().toString(it.key()));
            table = std::make_unique<StringTable>(std::move(texts));
        } else {
            qCCritical(
                lcLanguage, "String table %s is unreadable: %s", qPrintable(folder), qPrintable(error.errorString()));
        }
    }
    return tables.emplace(folder, std::move(table)).first->second.get();
}

namespace {

struct LanguageNames {
    const char *rawValue;
    const char *folder;
};

// Indexed by AppLanguage, in the order of its cases.
constexpr LanguageNames languageNames[] = {
    {"system", ""},
    {"en", "en"},
    {"ptBR", "pt-BR"},
    {"es", "es"},
};
static_assert(std::size(languageNames) == allAppLanguages.size());

} // namespace

QString rawValue(AppLanguage language)
{
    return QString::fromLatin1(languageNames[size_t(language)].rawValue);
}

QString languageFolder(AppLanguage language)
{
    return QString::fromLatin1(languageNames[size_t(language)].folder);
}

// The folder for one preferred UI language ("pt_BR", "es-MX", "en"), or empty when none fits.
static QString folderForUiLanguage(QString uiLanguage)
{
    uiLanguage.replace(QLatin1Char('_'), QLatin1Char('-'));
    QString language = uiLanguage.section(QLatin1Char('-'), 0, 0).toLower();
    // Each language has one folder, so any region of it is served by that folder.
    if (language == QLatin1String("pt"))
        return QStringLiteral("pt-BR");
    if (language == QLatin1String("es") || language == QLatin1String("en"))
        return language;
    return {};
}

LanguageBundle::LanguageBundle(bool isMain, QString folder, const StringTable *table)
    : m_isMain(isMain)
    , m_folder(table ? std::move(folder) : QString())
    , m_table(table)
{
}

LanguageBundle LanguageBundle::main(const QStringList &uiLanguages)
{
    for (const QString &uiLanguage : uiLanguages) {
        const QString folder = folderForUiLanguage(uiLanguage);
        if (folder.isEmpty())
            continue;
        if (const StringTable *table = StringTable::forFolder(folder))
            return LanguageBundle(true, folder, table);
    }
    return LanguageBundle(true, developmentFolder, StringTable::forFolder(developmentFolder));
}

LanguageBundle LanguageBundle::forFolder(const QString &folder, const QStringList &uiLanguages)
{
    if (const StringTable *table = StringTable::forFolder(folder))
        return LanguageBundle(false, folder, table);
    return main(uiLanguages);
}

QString LanguageBundle::localizedString(const QString &key) const
{
    return m_table ? m_table->text(key) : key;
}

static AppLanguage storedLanguage()
{
    QStringList choices;
    for (const AppLanguage language : allAppLanguages)
        choices.append(rawValue(language));
    const QString stored
        = readChoice(QSettings(), LanguageManager::settingsKey, choices, rawValue(AppLanguage::system));
    for (const AppLanguage language : allAppLanguages) {
        if (rawValue(language) == stored)
            return language;
    }
    return AppLanguage::system;
}

LanguageManager::LanguageManager(UiLanguages uiLanguages, QObject *parent)
    : QObject(parent)
    , m_uiLanguages(std::move(uiLanguages))
    , m_currentLanguage(storedLanguage())
{
}

LanguageManager &LanguageManager::shared()
{
    // Kept for the whole process, past the application object.
    static LanguageManager *const instance = new LanguageManager;
    return *instance;
}

QStringList LanguageManager::systemUiLanguages()
{
    return QLocale::system().uiLanguages();
}

void LanguageManager::setCurrentLanguage(AppLanguage language)
{
    m_currentLanguage = language;
    emit currentLanguageChanged(language);
    QSettings().setValue(settingsKey, rawValue(language));
}

LanguageBundle LanguageManager::bundle() const
{
    const QStringList uiLanguages = m_uiLanguages();
    if (m_currentLanguage == AppLanguage::system)
        return LanguageBundle::main(uiLanguages);
    return LanguageBundle::forFolder(languageFolder(m_currentLanguage), uiLanguages);
}

QString LanguageManager::minutesAgo(int count)
{
    return localizedFormat(QStringLiteral("timestamp.minutesAgo"), {count});
}

QString LanguageManager::hoursAgo(int count)
{
    return localizedFormat(QStringLiteral("timestamp.hoursAgo"), {count});
}

QString LanguageManager::daysAgo(int count)
{
    return localizedFormat(QStringLiteral("timestamp.daysAgo"), {count});
}

QString localized(const QString &key)
{
    return LanguageManager::shared().bundle().localizedString(key);
}

QString localizedFormat(const QString &key, const QVariantList &arguments)
{
    return formatPrintf(localized(key), arguments);
}

QString formatPrintf(const QString &format, const QVariantList &arguments)
{
    static const QRegularExpression conversion(QStringLiteral("%(?:(\\d+)\\$)?(d|i|u|ld|lu|lld|llu|s|@|%)"));
    QString result;
    qsizetype copiedUpTo = 0;
    qsizetype nextArgument = 0;
    for (auto it = conversion.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(format).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        copiedUpTo = match.capturedEnd();
        const QString type = match.captured(2);
        if (type == QLatin1String("%")) {
            result += QLatin1Char('%');
            continue;
        }
        const qsizetype index = match.hasCaptured(1) ? match.captured(1).toLongLong() - 1 : nextArgument++;
        if (index < 0 || index >= arguments.size()) {
            result += match.captured(0);
            continue;
        }
        const QVariant &argument = arguments.at(index);
        if (type == QLatin1String("s") || type == QLatin1String("@"))
            result += argument.toString();
        else if (type.endsWith(QLatin1Char('u')))
            result += QString::number(argument.toULongLong());
        else
            result += QString::number(argument.toLongLong());
    }
    result += QStringView(format).mid(copiedUpTo);
    return result;
}

} // namespace korvalt
