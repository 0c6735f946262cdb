#include "theme/LanguageManager.h"

#include "support/IsolatedSettings.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <set>

using namespace korvalt;

namespace {

const QStringList folders {QStringLiteral("en"), QStringLiteral("pt-BR"), QStringLiteral("es")};

QJsonObject table(const QString &folder)
{
    QFile file(QStringLiteral(KORVALT_SOURCE_DIR "/resources/strings/%1.json").arg(folder));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_TRUE(document.isObject()) << qPrintable(folder) << ": " << qPrintable(error.errorString());
    return document.object();
}

// The printf conversions of a text, in order ("d", "1$s", ...), so tables can be compared.
QStringList conversions(const QString &text)
{
    static const QRegularExpression conversion(QStringLiteral("%((?:\\d+\\$)?(?:d|i|u|ld|lu|lld|llu|s|@))"));
    QStringList found;
    for (auto it = conversion.globalMatch(QString(text).remove(QStringLiteral("%%"))); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { LanguageManager::shared().setCurrentLanguage(AppLanguage::system); }

    test::IsolatedSettings settings;
};

} // namespace

TEST_F(LanguageTest, StoredTextNamesTheCaseExactly)
{
    const std::pair<QVariant, AppLanguage> cases[] = {
        {QVariant(), AppLanguage::system},
        {QStringLiteral("en"), AppLanguage::en},
        {QStringLiteral("ptBR"), AppLanguage::ptBR},
        {QStringLiteral("pt-BR"), AppLanguage::system},
        {QStringLiteral("es"), AppLanguage::es},
        {QStringLiteral("ES"), AppLanguage::system},
        {QStringLiteral("system"), AppLanguage::system},
    };
    for (const auto &[stored, expected] : cases) {
        test::storeOrRemove(LanguageManager::settingsKey, stored);
        EXPECT_EQ(LanguageManager().currentLanguage(), expected) << qPrintable(stored.toString());
    }
}

TEST_F(LanguageTest, AssignmentAnnouncesThenStoresEvenTheSameValue)
{
    LanguageManager manager;
    int announced = 0;
    QObject::connect(&manager, &LanguageManager::currentLanguageChanged, [&] { ++announced; });
    manager.setCurrentLanguage(AppLanguage::ptBR);
    EXPECT_EQ(QSettings().value(LanguageManager::settingsKey).toString(), QStringLiteral("ptBR"));
    QSettings().remove(LanguageManager::settingsKey);
    manager.setCurrentLanguage(AppLanguage::ptBR);
    EXPECT_EQ(QSettings().value(LanguageManager::settingsKey).toString(), QStringLiteral("ptBR"));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(LanguageManager().currentLanguage(), AppLanguage::ptBR);
}

TEST_F(LanguageTest, ChosenLanguageSelectsItsFolderWhateverTheSession)
{
    LanguageManager manager([] { return QStringList {QStringLiteral("es-ES")}; });
    const std::pair<AppLanguage, QString> cases[] = {
        {AppLanguage::en, QStringLiteral("en")},
        {AppLanguage::ptBR, QStringLiteral("pt-BR")},
        {AppLanguage::es, QStringLiteral("es")},
    };
    for (const auto &[language, folder] : cases) {
        manager.setCurrentLanguage(language);
        EXPECT_FALSE(manager.bundle().isMain());
        EXPECT_EQ(manager.bundle().folder(), folder);
    }
}

TEST_F(LanguageTest, SystemFollowsTheSessionLanguagesInOrder)
{
    QStringList uiLanguages;
    LanguageManager manager([&] { return uiLanguages; });
    const std::pair<QStringList, QString> cases[] = {
        {{QStringLiteral("es-ES"), QStringLiteral("es")}, QStringLiteral("es")},
        {{QStringLiteral("pt_PT")}, QStringLiteral("pt-BR")},
        {{QStringLiteral("de-DE"), QStringLiteral("pt-BR"), QStringLiteral("en-US")}, QStringLiteral("pt-BR")},
        {{QStringLiteral("en-GB"), QStringLiteral("es")}, QStringLiteral("en")},
        {{QStringLiteral("fr-FR"), QStringLiteral("C")}, QStringLiteral("en")},
        {{}, QStringLiteral("en")},
    };
    for (const auto &[session, folder] : cases) {
        uiLanguages = session;
        // Read afresh: a change of the session's languages shows without a new manager.
        EXPECT_TRUE(manager.bundle().isMain());
        EXPECT_EQ(manager.bundle().folder(), folder) << qPrintable(session.join(QLatin1Char(',')));
    }
}

TEST_F(LanguageTest, LookupFollowsTheSharedChoiceAndAnswersMissingKeysWithThemselves)
{
    LanguageManager &shared = LanguageManager::shared();
    shared.setCurrentLanguage(AppLanguage::es);
    EXPECT_EQ(localized(QStringLiteral("cancel")), QStringLiteral("Cancelar"));
    EXPECT_EQ(localized(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
    shared.setCurrentLanguage(AppLanguage::en);
    EXPECT_EQ(localized(QStringLiteral("settings.title")), QStringLiteral("Settings"));
    shared.setCurrentLanguage(AppLanguage::ptBR);
    EXPECT_EQ(localized(QStringLiteral("settings.title")), QStringLiteral("Configurações"));
}

TEST_F(LanguageTest, RelativeTimesCarryTheirCount)
{
    LanguageManager::shared().setCurrentLanguage(AppLanguage::en);
    EXPECT_EQ(LanguageManager::minutesAgo(5), QStringLiteral("5m ago"));
    EXPECT_EQ(LanguageManager::hoursAgo(23), QStringLiteral("23h ago"));
    LanguageManager::shared().setCurrentLanguage(AppLanguage::es);
    EXPECT_EQ(LanguageManager::daysAgo(1), QStringLiteral("hace 1 d"));
}

struct FormatCase {
    const char *name;
    QString format;
    QVariantList arguments;
    QString expected;
    friend void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }
};

class PrintfFormat : public ::testing::TestWithParam<FormatCase> { };

TEST_P(PrintfFormat, FormatsWithoutLocale)
{
    EXPECT_EQ(formatPrintf(GetParam().format, GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Conversions, PrintfFormat,
    ::testing::Values(FormatCase {"integer", "%d min", {12345}, "12345 min"},
        FormatCase {"negative", "%ld", {-3}, "-3"}, FormatCase {"text", "%s and %@", {"a", "b"}, "a and b"},
        FormatCase {"positional", "%2$s before %1$s", {"one", "two"}, "two before one"},
        FormatCase {"percent", "100%% of %d", {7}, "100% of 7"},
        FormatCase {"missingArgument", "%d and %d", {1}, "1 and %d"},
        FormatCase {"unknownConversion", "%x stays", {1}, "%x stays"},
        FormatCase {"noConversions", "plain", {}, "plain"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StringTables, HoldTheSameKeysAndPlaceholdersInEveryLanguage)
{
    const QJsonObject reference = table(QStringLiteral("en"));
    ASSERT_FALSE(reference.isEmpty());
    for (const QString &folder : folders) {
        const QJsonObject other = table(folder);
        EXPECT_EQ(other.keys(), reference.keys()) << qPrintable(folder);
        for (auto it = other.begin(); it != other.end(); ++it) {
            EXPECT_TRUE(it.value().isString() && !it.value().toString().isEmpty())
                << qPrintable(folder) << ": " << qPrintable(it.key());
            QStringList expected = conversions(reference.value(it.key()).toString());
            QStringList actual = conversions(it.value().toString());
            // Positional conversions may be reordered by a translation.
            expected.sort();
            actual.sort();
            EXPECT_EQ(actual, expected) << qPrintable(folder) << ": " << qPrintable(it.key());
        }
    }
    for (const char *key : {"timestamp.minutesAgo", "timestamp.hoursAgo", "timestamp.daysAgo"})
        EXPECT_EQ(conversions(reference.value(QLatin1String(key)).toString()), QStringList {QStringLiteral("d")})
            << key;
}

TEST(StringTables, CompiledInTablesMatchTheSources)
{
    for (const QString &folder : folders) {
        const QJsonObject source = table(folder);
        const LanguageBundle bundle = LanguageBundle::forFolder(folder, {});
        ASSERT_EQ(bundle.folder(), folder);
        for (auto it = source.begin(); it != source.end(); ++it)
            EXPECT_EQ(bundle.localizedString(it.key()), it.value().toString()) << qPrintable(it.key());
    }
}

TEST(StringTables, EveryKeyLookedUpInTheSourcesIsInTheTables)
{
    const QJsonObject reference = table(QStringLiteral("en"));
    static const QRegularExpression lookup(
        QStringLiteral("\\blocalized(?:Format)?\\(\\s*(?:QStringLiteral\\(|QLatin1String\\()?\"([^\"]+)\""));
    std::set<QString> missing;
    int lookups = 0;
    QDirIterator files(QStringLiteral(KORVALT_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = lookup.globalMatch(text); it.hasNext();) {
            const QString key = it.next().captured(1);
            ++lookups;
            if (!reference.contains(key))
                missing.insert(key + QStringLiteral(" (") + files.fileName() + QLatin1Char(')'));
        }
    }
    EXPECT_GT(lookups, 0) << "the pattern no longer finds the lookups";
    for (const QString &key : missing)
        ADD_FAILURE() << "not in the string tables: " << qPrintable(key);
}
