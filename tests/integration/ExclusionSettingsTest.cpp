#include "integration/ExclusionSettings.h"

#include "support/IsolatedSettings.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using korvalt::ExclusionSettings;

namespace {

class ExclusionSettingsTest : public ::testing::Test {
protected:
    static QVariant stored() { return QSettings().value(QStringLiteral("settings.excludedBundleIds")); }

    korvalt::test::IsolatedSettings isolated;
};

TEST_F(ExclusionSettingsTest, AddTrimsStoresSortedAndAnnounces)
{
    ExclusionSettings settings;
    QSignalSpy changed(&settings, &ExclusionSettings::excludedBundleIdsChanged);
    settings.add(QStringLiteral("  org.keepassxc.KeePassXC\n"));
    settings.add(QStringLiteral("com.bitwarden.desktop"));
    settings.add(QStringLiteral("Org.KeepassXC.KeePassXC")); // no case folding
    EXPECT_EQ(settings.excludedBundleIds(),
        (QSet<QString> {"org.keepassxc.KeePassXC", "com.bitwarden.desktop", "Org.KeepassXC.KeePassXC"}));
    EXPECT_EQ(stored().toStringList(),
        (QStringList {"Org.KeepassXC.KeePassXC", "com.bitwarden.desktop", "org.keepassxc.KeePassXC"}));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(ExclusionSettingsTest, BlankIdentifierChangesNothing)
{
    ExclusionSettings settings;
    QSignalSpy changed(&settings, &ExclusionSettings::excludedBundleIdsChanged);
    for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")})
        settings.add(blank);
    EXPECT_TRUE(settings.excludedBundleIds().isEmpty());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("settings.excludedBundleIds")));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ExclusionSettingsTest, ExcludedIdentifiersSurviveTheNextLaunch)
{
    const struct {
        const char *name = nullptr;
        QStringList saved;
    } cases[] = {
        {"none", {}},
        {"one", {"org.keepassxc.KeePassXC"}},
        {"many", {"org.keepassxc.KeePassXC", "com.bitwarden.desktop", "a, b.app"}},
    };
    for (const auto &c : cases) {
        {
            ExclusionSettings writer;
            writer.setExcludedBundleIds(QSet<QString>(c.saved.cbegin(), c.saved.cend()));
            writer.save();
        }
        isolated.reopenAsNextLaunch();
        EXPECT_EQ(ExclusionSettings().excludedBundleIds(), QSet<QString>(c.saved.cbegin(), c.saved.cend())) << c.name;
    }
}

TEST_F(ExclusionSettingsTest, StoredValueThatIsNoListReadsAsEmpty)
{
    for (const QVariant &broken : {QVariant(42), QVariant(QVariantList {QVariant("a.app"), QVariant(7)})}) {
        QSettings().setValue(QStringLiteral("settings.excludedBundleIds"), broken);
        EXPECT_TRUE(ExclusionSettings().excludedBundleIds().isEmpty()) << qPrintable(broken.toString());
    }
}

const QString tooLong = QString(ExclusionSettings::maximumIdentifierLength + 1, QLatin1Char('a'));
const QStringList unusable {QString(10'000, QLatin1Char('x')), tooLong, QStringLiteral("org.\x01evil"),
    QStringLiteral("a\u200Eb.app"), QStringLiteral("com.example\u2028App")};

TEST_F(ExclusionSettingsTest, IdentifiersThatCannotNameAnApplicationAreNeitherAddedNorLoaded)
{
    ExclusionSettings settings;
    for (const QString &identifier : unusable)
        settings.add(identifier);
    settings.add(QString(ExclusionSettings::maximumIdentifierLength, QLatin1Char('a')));
    EXPECT_EQ(settings.excludedBundleIds().size(), 1);

    QSettings().setValue(
        QStringLiteral("settings.excludedBundleIds"), QStringList(unusable) << QStringLiteral("org.good.App"));
    isolated.reopenAsNextLaunch();
    ExclusionSettings loaded;
    EXPECT_EQ(loaded.excludedBundleIds(), QSet<QString> {QStringLiteral("org.good.App")});
    loaded.save();
    isolated.reopenAsNextLaunch();
    EXPECT_EQ(
        QSettings().value(QStringLiteral("settings.excludedBundleIds")).toString(), QStringLiteral("org.good.App"))
        << "written back without the broken entries";
}

TEST_F(ExclusionSettingsTest, SetterDoesNotStore)
{
    ExclusionSettings settings;
    settings.setExcludedBundleIds({QStringLiteral("x.app")});
    EXPECT_FALSE(QSettings().contains(QStringLiteral("settings.excludedBundleIds")));
}

} // namespace
