// The real program, built with an API token, against a loopback server that speaks the cloud web
// service: records of the zone reach the sealed history file, and a deletion in the zone removes
// its entry at the next tick.

#include "core/AppInfo.h"
#include "platform/linux/CloudKitWebService.h"
#include "platform/linux/SecretServiceKeychain.h"

#include "support/EventLoop.h"
#include "support/LocalHttpServer.h"
#include "support/SealedHistory.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>

using namespace korvalt;
using Answer = test::LocalHttpServer::Answer;

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject textRecord(const QString &name, const QString &text)
{
    const auto field = [](const char *type, const QJsonValue &value) {
        return QJsonObject {{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("value"), value}};
    };
    return {{QStringLiteral("recordName"), name}, {QStringLiteral("recordType"), QStringLiteral("ClipboardItem")},
        {QStringLiteral("fields"),
            QJsonObject {{QStringLiteral("kind"), field("STRING", QStringLiteral("text"))},
                {QStringLiteral("createdAt"), field("TIMESTAMP", 1772600767890.0)},
                {QStringLiteral("text"), field("STRING", text)}}}};
}

QByteArray changes(const QJsonArray &records, const char *token)
{
    return json({{QStringLiteral("records"), records}, {QStringLiteral("syncToken"), QString::fromLatin1(token)},
        {QStringLiteral("moreComing"), false}});
}

class CloudSyncEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("DISPLAY"));
        ASSERT_TRUE(home.isValid());
        ASSERT_EQ(platform::WebAuthTokenStore(keychain).replace(QStringLiteral("e2e-web-token")).outcome,
            platform::KeychainOutcome::Done);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("KORVALT_CLOUDKIT_ENDPOINT"), server.url(QStringLiteral("/")).toString());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        app.setProcessEnvironment(environment);
        QSettings config(home.filePath(QStringLiteral("config/Korvalt/Korvalt.conf")), QSettings::IniFormat);
        config.setValue(QStringLiteral("onboarding.completed"), true);
        config.setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
        keychain.deleteItem(appIdentifier(), platform::WebAuthTokenStore::account);
    }

    QStringList textsInHistory()
    {
        return test::textsInSealedHistory(home.filePath(QStringLiteral("data/Korvalt/history.json")));
    }

    // Reads the file now and then while waiting, not at every turn of the loop.
    bool historyBecomes(const QStringList &expected)
    {
        QElapsedTimer sinceRead;
        sinceRead.start();
        return test::processEventsUntil(
            [&] {
                if (sinceRead.elapsed() < 100)
                    return false;
                sinceRead.restart();
                return textsInHistory() == expected;
            },
            30000);
    }

    test::LocalHttpServer server;
    platform::SecretServiceKeychain keychain;
    QTemporaryDir home;
    QProcess app;
};

TEST_F(CloudSyncEndToEndTest, ZoneRecordsReachTheHistoryAndADeletionInTheZoneRemovesItsEntry)
{
    const QString first = QStringLiteral("5E0C1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2B");
    const QString second = QStringLiteral("5E0C1A2B-3C4D-4E5F-8A6B-7C8D9E0F1A2C");
    int changeRequests = 0;
    server.setHandler([&](const test::LocalHttpServer::Request &request) -> Answer {
        const QString path = QUrl(QString::fromLatin1(request.path)).path();
        if (path.endsWith(QLatin1String("/users/caller")))
            return {200, "{}"};
        if (path.endsWith(QLatin1String("/zones/modify")))
            return {200, R"({"zones":[{"zoneID":{"zoneName":"ClipboardHistory"}}]})"};
        if (path.endsWith(QLatin1String("/subscriptions/modify")))
            return {200, R"({"subscriptions":[{"subscriptionID":"clipboard-changes"}]})"};
        if (!path.endsWith(QLatin1String("/records/changes")))
            return {404, {}};
        switch (changeRequests++) {
        case 0:
            return {200,
                changes({textRecord(first, QStringLiteral("from the zone one")),
                            textRecord(second, QStringLiteral("from the zone two"))},
                    "token-1")};
        case 1:
            return {200,
                changes({QJsonObject {{QStringLiteral("recordName"), first}, {QStringLiteral("deleted"), true}}},
                    "token-2")};
        default:
            return {200, changes({}, "token-2")};
        }
    });

    app.start(QStringLiteral(KORVALT_CLOUD_TEST_BINARY), {});
    ASSERT_TRUE(app.waitForStarted());
    EXPECT_TRUE(historyBecomes({QStringLiteral("from the zone two"), QStringLiteral("from the zone one")}))
        << textsInHistory().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(historyBecomes({QStringLiteral("from the zone two")}))
        << textsInHistory().join(QLatin1Char('|')).toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(textsInHistory(), QStringList {QStringLiteral("from the zone two")});
    QSettings config(home.filePath(QStringLiteral("config/Korvalt/Korvalt.conf")), QSettings::IniFormat);
    EXPECT_EQ(config.value(QStringLiteral("cloudSyncChangeToken")).toString(), QStringLiteral("token-2"));
}

} // namespace
