#include "app/Updater.h"
#include "app/Appcast.h"
#include "app/UpdateCoordinator.h"

#include "support/EventLoop.h"
#include "support/LocalHttpServer.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Releases</title><link>https://example.org/releases</link>"
        + items + "</channel></rss>";
}

QByteArray item(const QByteArray &version, const QByteArray &shortVersion, const QByteArray &link)
{
    QByteArray text = "<item><title>Release</title><sparkle:version>" + version + "</sparkle:version>";
    if (!shortVersion.isEmpty())
        text += "<sparkle:shortVersionString>" + shortVersion + "</sparkle:shortVersionString>";
    if (!link.isEmpty())
        text += "<link>" + link + "</link>";
    return text
        + "<enclosure url=\"https://example.org/pkg.tar\" length=\"1\" type=\"application/octet-stream\"/></item>";
}

class RecordingPresenter : public UpdatePresenter {
public:
    void showUpdateAvailable(const AppcastItem &release) override { available.push_back(release); }
    void showUpToDate() override { ++upToDate; }
    void showCheckFailed() override { ++failed; }

    std::vector<AppcastItem> available;
    int upToDate = 0;
    int failed = 0;
};

} // namespace

struct ConfigurationCase {
    const char *name;
    UpdateConfiguration configuration;
    bool configured;
    friend void PrintTo(const ConfigurationCase &c, std::ostream *os) { *os << c.name; }
};

class UpdateConfigurationRule : public ::testing::TestWithParam<ConfigurationCase> { };

TEST_P(UpdateConfigurationRule, NeedsARealKeyAndAFeedThatParses)
{
    EXPECT_EQ(UpdateCoordinator::isConfigured(GetParam().configuration), GetParam().configured);
}

INSTANTIATE_TEST_SUITE_P(Settings, UpdateConfigurationRule,
    ::testing::Values(ConfigurationCase {"complete", {"pk1234", "https://example.org/appcast.xml"}, true},
        ConfigurationCase {"emptyKey", {"", "https://example.org/appcast.xml"}, false},
        ConfigurationCase {"placeholderKey", {"REPLACE_WITH_KEY", "https://example.org/appcast.xml"}, false},
        ConfigurationCase {"placeholderLaterInKey", {"key-REPLACE", "https://example.org/appcast.xml"}, true},
        ConfigurationCase {"emptyFeed", {"pk1234", ""}, false},
        ConfigurationCase {"feedDoesNotParse", {"pk1234", "https://exa mple.org/%zz"}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UpdateCoordinator, NotConfiguredNeverStartsOrChecks)
{
    auto presenter = std::make_unique<RecordingPresenter>();
    RecordingPresenter &recorded = *presenter;
    UpdateCoordinator coordinator(std::move(presenter), {"REPLACE_ME", "http://127.0.0.1:1/appcast.xml"});
    coordinator.start();
    coordinator.checkForUpdates();
    EXPECT_FALSE(coordinator.standardController().isChecking());
    test::drainMainQueue();
    EXPECT_EQ(recorded.failed + recorded.upToDate + int(recorded.available.size()), 0);
}

TEST(UpdateCoordinator, DefaultBuildIsNotConfigured)
{
    // The build settings default to empty: a build checks for updates only when its maker says so.
    if (!UpdateConfiguration::fromBuild().publicKey.isEmpty())
        GTEST_SKIP() << "this build carries an update configuration";
    EXPECT_FALSE(UpdateCoordinator::isConfigured());
}

struct VersionOrder {
    const char *older;
    const char *newer;
    friend void PrintTo(const VersionOrder &c, std::ostream *os) { *os << c.older << " < " << c.newer; }
};

class VersionComparison : public ::testing::TestWithParam<VersionOrder> { };

TEST_P(VersionComparison, OrdersReleases)
{
    EXPECT_LT(compareVersions(GetParam().older, GetParam().newer), 0);
    EXPECT_GT(compareVersions(GetParam().newer, GetParam().older), 0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, VersionComparison,
    ::testing::Values(VersionOrder {"1", "2"}, VersionOrder {"1.9", "1.10"}, VersionOrder {"1.0", "1.0.1"},
        VersionOrder {"1.0b2", "1.0"}, VersionOrder {"1.0b1", "1.0b2"}, VersionOrder {"1.0b", "1.0.1"},
        VersionOrder {"0.9.9", "1.0"}, VersionOrder {"99", "100"},
        VersionOrder {"18446744073709551615", "18446744073709551616"}));

TEST(VersionComparison, EqualVersions)
{
    EXPECT_EQ(compareVersions("1.0", "1.0.0"), 0);
    EXPECT_EQ(compareVersions("2.3", "2.3"), 0);
    EXPECT_EQ(compareVersions("01.2", "1.2"), 0);
    EXPECT_EQ(compareVersions("1.0B1", "1.0b1"), 0);
}

TEST(Appcast, NewestItemWinsWhateverTheOrder)
{
    const auto newest = newestAppcastItem(feed(item("40", "2.2", "https://example.org/2.2")
        + item("45", "2.3", "https://example.org/2.3") + item("41", "", "")));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, QStringLiteral("45"));
    EXPECT_EQ(newest->displayVersion, QStringLiteral("2.3"));
    EXPECT_EQ(newest->downloadPage, QUrl(QStringLiteral("https://example.org/2.3")));
}

TEST(Appcast, VersionOnTheEnclosureAndChannelPageAsFallback)
{
    const auto newest = newestAppcastItem(feed("<item><enclosure url=\"https://example.org/a\" sparkle:version=\"7\" "
                                               "sparkle:shortVersionString=\"1.7\"/></item>"));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, QStringLiteral("7"));
    EXPECT_EQ(newest->displayVersion, QStringLiteral("1.7"));
    EXPECT_EQ(newest->downloadPage, QUrl(QStringLiteral("https://example.org/releases")));
}

TEST(Appcast, PagesThatAreNotWebAddressesAreNotOffered)
{
    const QByteArray document = "<rss><channel><item><sparkle:version xmlns:sparkle=\"urn:x\">3</sparkle:version>"
                                "<link>file:///usr/bin/xterm</link></item></channel></rss>";
    const auto newest = newestAppcastItem(document);
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->downloadPage.isEmpty());
}

TEST(Appcast, UnreadableFeedsGiveNothing)
{
    for (const QByteArray &document : {QByteArray(), QByteArray("<html><body/></html>"), QByteArray("<rss><channel>"),
             feed(item("", "1.0", "https://example.org")), QByteArray("not xml at all")})
        EXPECT_FALSE(newestAppcastItem(document)) << document.constData();
}

class UpdaterTest : public ::testing::Test {
protected:
    Updater::Outcome checkAgainst(
        const QByteArray &document, const QString &current, bool userInitiated, int status = 200)
    {
        server.setResponse(status, document);
        Updater updater(server.url(QStringLiteral("/appcast.xml")), current, presenter, &session);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        if (userInitiated)
            updater.checkForUpdates();
        else
            updater.start();
        EXPECT_TRUE(test::processEventsUntil([&] { return !finished.isEmpty(); }));
        return finished.isEmpty() ? Updater::Outcome::failed : finished.first().first().value<Updater::Outcome>();
    }

    test::LocalHttpServer server;
    QNetworkAccessManager session;
    RecordingPresenter presenter;
};

TEST_F(UpdaterTest, NewerReleaseIsShownWithItsPage)
{
    const QByteArray document = feed(item("45", "2.3", "https://example.org/2.3"));
    EXPECT_EQ(checkAgainst(document, QStringLiteral("44"), false), Updater::Outcome::updateAvailable);
    ASSERT_EQ(presenter.available.size(), 1u);
    EXPECT_EQ(presenter.available[0].displayVersion, QStringLiteral("2.3"));
    EXPECT_EQ(presenter.available[0].downloadPage, QUrl(QStringLiteral("https://example.org/2.3")));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/appcast.xml");
}

TEST_F(UpdaterTest, SameOrOlderReleaseIsUpToDateAndToldOnlyWhenAsked)
{
    const QByteArray document = feed(item("45", "2.3", "https://example.org/2.3"));
    EXPECT_EQ(checkAgainst(document, QStringLiteral("45"), false), Updater::Outcome::upToDate);
    EXPECT_EQ(presenter.upToDate, 0);
    EXPECT_EQ(checkAgainst(document, QStringLiteral("46"), true), Updater::Outcome::upToDate);
    EXPECT_EQ(presenter.upToDate, 1);
    EXPECT_TRUE(presenter.available.empty());
}

TEST_F(UpdaterTest, FailuresAreToldOnlyWhenAsked)
{
    EXPECT_EQ(checkAgainst("<html/>", QStringLiteral("1"), false), Updater::Outcome::failed);
    EXPECT_EQ(presenter.failed, 0);
    EXPECT_EQ(checkAgainst(feed(item("2", "", "")), QStringLiteral("1"), true, 500), Updater::Outcome::failed);
    EXPECT_EQ(presenter.failed, 1);
    EXPECT_TRUE(presenter.available.empty());
}

TEST_F(UpdaterTest, OversizedFeedIsAbandoned)
{
    const QByteArray padding(Updater::maximumFeedBytes, ' ');
    EXPECT_EQ(checkAgainst(feed(item("2", "", "") + padding), QStringLiteral("1"), true), Updater::Outcome::failed);
    EXPECT_TRUE(presenter.available.empty());
}

TEST_F(UpdaterTest, PlainHttpFeedOutsideLoopbackIsRefused)
{
    EXPECT_TRUE(Updater::isAllowedFeedAddress(QUrl(QStringLiteral("https://example.org/appcast.xml"))));
    EXPECT_TRUE(Updater::isAllowedFeedAddress(QUrl(QStringLiteral("http://127.0.0.1:8080/appcast.xml"))));
    EXPECT_TRUE(Updater::isAllowedFeedAddress(QUrl(QStringLiteral("http://[::1]/appcast.xml"))));
    EXPECT_FALSE(Updater::isAllowedFeedAddress(QUrl(QStringLiteral("http://example.org/appcast.xml"))));
    EXPECT_FALSE(Updater::isAllowedFeedAddress(QUrl(QStringLiteral("file:///tmp/appcast.xml"))));

    Updater updater(QUrl(QStringLiteral("http://example.org/appcast.xml")), QStringLiteral("1"), presenter, &session);
    QSignalSpy finished(&updater, &Updater::checkFinished);
    updater.checkForUpdates();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().value<Updater::Outcome>(), Updater::Outcome::failed);
    EXPECT_EQ(presenter.failed, 1);
}

TEST_F(UpdaterTest, ConfiguredCoordinatorChecksOnRequest)
{
    server.setResponse(200, feed(item("999999", "", "https://example.org/new")));
    auto owned = std::make_unique<RecordingPresenter>();
    RecordingPresenter &recorded = *owned;
    UpdateCoordinator coordinator(std::move(owned), {"pk1234", server.url(QStringLiteral("/appcast.xml")).toString()});
    coordinator.checkForUpdates();
    ASSERT_TRUE(test::processEventsUntil([&] { return !recorded.available.empty(); }));
    EXPECT_EQ(recorded.available[0].version, QStringLiteral("999999"));
}
