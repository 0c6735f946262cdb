// The web-service cloud container against a local server that answers in the service's shapes.

#include "platform/linux/CloudKitWebContainer.h"

#include "core/AppInfo.h"
#include "platform/fake/FakeKeychain.h"
#include "sync/CloudSyncCoordinator.h"

#include "history/HistoryTestSupport.h"
#include "history/Store.h"
#include "support/EventLoop.h"
#include "support/Images.h"
#include "support/IsolatedSettings.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/ManualScheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <deque>
#include <map>

using namespace korvalt;
using namespace korvalt::platform;
using Answer = test::LocalHttpServer::Answer;

namespace {

const QString apiToken = QStringLiteral("api+token/=");
const QString webToken = QStringLiteral("web+token/1=");
const QString container = QStringLiteral("iCloud.org.korvalt.Korvalt");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject field(const char *type, const QJsonValue &value)
{
    return {{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("value"), value}};
}

QJsonObject textRecordObject(const QString &name, const QString &text)
{
    return {{QStringLiteral("recordName"), name}, {QStringLiteral("recordType"), QStringLiteral("ClipboardItem")},
        {QStringLiteral("fields"),
            QJsonObject {{QStringLiteral("kind"), field("STRING", QStringLiteral("text"))},
                {QStringLiteral("createdAt"), field("TIMESTAMP", 1772600767890.0)},
                {QStringLiteral("text"), field("STRING", text)}}}};
}

// A record of an image whose file is at the address.
QJsonObject imageRecordObject(const QString &name, const QString &address)
{
    QJsonObject record = textRecordObject(name, QStringLiteral("img"));
    QJsonObject fields = record.value(QStringLiteral("fields")).toObject();
    fields.insert(QStringLiteral("kind"), field("STRING", QStringLiteral("image")));
    fields.insert(QStringLiteral("imageData"),
        field("ASSETID", QJsonObject {{QStringLiteral("downloadURL"), address}, {QStringLiteral("size"), 100}}));
    record.insert(QStringLiteral("fields"), fields);
    return record;
}

QJsonObject deletedRecordObject(const QString &name)
{
    return {{QStringLiteral("recordName"), name}, {QStringLiteral("deleted"), true}};
}

QJsonObject changesPage(const QJsonArray &records, const QString &syncToken, bool moreComing = false)
{
    return {{QStringLiteral("records"), records}, {QStringLiteral("syncToken"), syncToken},
        {QStringLiteral("moreComing"), moreComing}};
}

Answer serverError(int status, const char *code)
{
    return {status,
        json({{QStringLiteral("uuid"), QStringLiteral("0f6c")},
            {QStringLiteral("serverErrorCode"), QString::fromLatin1(code)},
            {QStringLiteral("reason"), QStringLiteral("because")}})};
}

// The part of a request path after the database, e.g. "records/changes".
QString operationOf(const test::LocalHttpServer::Request &request)
{
    QString path = QUrl(QString::fromLatin1(request.path)).path();
    for (const QString &database : {QStringLiteral("/private/"), QStringLiteral("/public/")}) {
        const qsizetype at = path.indexOf(database);
        if (at >= 0)
            return path.mid(at + database.size());
    }
    return path;
}

QString queryValue(const test::LocalHttpServer::Request &request, const QString &name)
{
    return QUrlQuery(QUrl(QString::fromLatin1(request.path))).queryItemValue(name, QUrl::FullyDecoded);
}

// What a test may change in the container's configuration.
struct Limits {
    int timeoutMs = 10'000;
    qint64 maxResponseBytes = 1024LL * 1024;
    qint64 maxAssetBytes = 1024LL * 1024;
    QString endpointScheme = QStringLiteral("http");
    quint16 endpointPort = 0; // 0: the server's own
};

class CloudKitWebContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        keychain.add(appIdentifier(), WebAuthTokenStore::account, webToken.toUtf8());
        server.setHandler([this](const test::LocalHttpServer::Request &request) {
            std::deque<Answer> &queue = answers[operationOf(request)];
            if (queue.empty())
                return Answer {404, {}};
            Answer answer = queue.front();
            queue.pop_front();
            silentAnswers += answer.silent ? 1 : 0;
            return answer;
        });
    }

    // Runs the event loop until the condition holds; each request the server leaves unanswered
    // reaches its deadline on the scheduler's clock once it has arrived.
    bool waitFor(const std::function<bool()> &condition)
    {
        return test::processEventsUntil(
            [&] {
                if (silentAnswers > m_silentAnswersTimedOut) {
                    ++m_silentAnswersTimedOut;
                    scheduler.advance(limits.timeoutMs / 1000.0);
                }
                return condition();
            },
            20000);
    }

    CloudKitWebConfiguration configuration() const
    {
        CloudKitWebConfiguration result;
        result.endpoint = server.url(QStringLiteral("/service/"));
        result.endpoint.setScheme(limits.endpointScheme);
        if (limits.endpointPort != 0)
            result.endpoint.setPort(limits.endpointPort);
        result.containerIdentifier = container;
        result.apiToken = apiToken;
        result.requestTimeoutMs = limits.timeoutMs;
        result.maxResponseBytes = limits.maxResponseBytes;
        result.maxAssetBytes = limits.maxAssetBytes;
        return result;
    }
    CloudKitWebContainer &web()
    {
        if (!m_container)
            m_container = std::make_unique<CloudKitWebContainer>(configuration(), keychain, session, scheduler);
        return *m_container;
    }

    struct Fetched {
        bool done = false;
        std::optional<CloudSyncCoordinator::FetchResult> result;
        std::optional<CloudError> error;
    };
    Fetched fetch(const std::optional<ServerChangeToken> &from = std::nullopt)
    {
        Fetched fetched;
        CloudSyncCoordinator::fetchZoneChanges(from, {QStringLiteral("ClipboardHistory")}, web(),
            [&](const CloudSyncCoordinator::FetchResult *result, const CloudError *error) {
                fetched.done = true;
                if (result)
                    fetched.result = *result;
                if (error)
                    fetched.error = *error;
            });
        EXPECT_TRUE(waitFor([&] { return fetched.done; }));
        return fetched;
    }
    std::optional<CloudError> save(bool zone)
    {
        bool done = false;
        std::optional<CloudError> outcome;
        const auto completion = [&](const std::optional<CloudError> &error) {
            done = true;
            outcome = error;
        };
        if (zone)
            web().saveZone({{QStringLiteral("ClipboardHistory")}}, completion);
        else
            web().saveSubscription(
                {QStringLiteral("clipboard-changes"), {QStringLiteral("ClipboardHistory")}, true}, completion);
        EXPECT_TRUE(test::processEventsUntil([&] { return done; }, 20000));
        return outcome;
    }
    std::pair<AccountStatus, std::optional<CloudError>> account()
    {
        bool done = false;
        std::pair<AccountStatus, std::optional<CloudError>> outcome {AccountStatus::couldNotDetermine, {}};
        web().accountStatus([&](AccountStatus status, const std::optional<CloudError> &error) {
            done = true;
            outcome = {status, error};
        });
        EXPECT_TRUE(test::processEventsUntil([&] { return done; }, 20000));
        return outcome;
    }
    QString storedToken() const
    {
        return QString::fromUtf8(keychain.stored(appIdentifier(), WebAuthTokenStore::account).value_or(QByteArray()));
    }
    // The next request goes out with the configuration as it is now.
    void resetContainer() { m_container.reset(); }

    test::LocalHttpServer server;
    std::map<QString, std::deque<Answer>> answers;
    FakeKeychain keychain;
    QNetworkAccessManager session;
    test::ManualScheduler scheduler;
    Limits limits;
    int silentAnswers = 0;

private:
    std::unique_ptr<CloudKitWebContainer> m_container;
    int m_silentAnswersTimedOut = 0;
};

} // namespace

TEST_F(CloudKitWebContainerTest, RequestsGoToTheContainersAddressWithBothTokens)
{
    answers[QStringLiteral("users/caller")] = {{200, json({{QStringLiteral("userRecordName"), QStringLiteral("_u")}})}};
    EXPECT_EQ(account().first, AccountStatus::available);
    ASSERT_EQ(server.requests().size(), 1U);
    const auto &request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(QUrl(QString::fromLatin1(request.path)).path(),
        QStringLiteral("/service/database/1/iCloud.org.korvalt.Korvalt/production/public/users/caller"));
    EXPECT_EQ(queryValue(request, QStringLiteral("ckAPIToken")), apiToken);
    EXPECT_EQ(queryValue(request, QStringLiteral("ckWebAuthToken")), webToken);
}

TEST_F(CloudKitWebContainerTest, AccountStatusFollowsTheStoredTokenAndTheServicesAnswer)
{
    struct Case {
        const char *name;
        std::optional<KeychainOutcome> keychainFailure; // the token cannot be read
        bool tokenStored;
        std::optional<Answer> answer;
        AccountStatus expected;
        bool error;
    };
    const QList<Case> cases {
        {"no token stored: no account, nothing asked", {}, false, {}, AccountStatus::noAccount, false},
        {"the service answers the user", {}, true, Answer {200, "{}"}, AccountStatus::available, false},
        {"sign-in required", {}, true, serverError(421, "AUTHENTICATION_REQUIRED"), AccountStatus::noAccount, false},
        {"the token is refused", {}, true, serverError(401, "AUTHENTICATION_FAILED"), AccountStatus::noAccount, false},
        {"the service fails", {}, true, serverError(503, "TRY_AGAIN_LATER"), AccountStatus::couldNotDetermine, true},
        {"the keyring is locked", KeychainOutcome::Locked, true, {}, AccountStatus::couldNotDetermine, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        keychain = {};
        if (c.tokenStored)
            keychain.add(appIdentifier(), WebAuthTokenStore::account, webToken.toUtf8());
        if (c.keychainFailure)
            keychain.copyOutcome = c.keychainFailure;
        const std::size_t before = server.requests().size();
        answers[QStringLiteral("users/caller")] = {};
        if (c.answer)
            answers[QStringLiteral("users/caller")].push_back(*c.answer);
        const auto [status, error] = account();
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(error.has_value(), c.error);
        EXPECT_EQ(server.requests().size() - before, c.answer ? 1U : 0U);
    }
}

TEST_F(CloudKitWebContainerTest, ARenewedTokenFromAnAnswerReplacesTheStoredOne)
{
    answers[QStringLiteral("users/caller")]
        = {{200, json({{QStringLiteral("ckWebAuthToken"), QStringLiteral("next+1")}})}, {200, "{}"},
            serverError(401, "AUTHENTICATION_FAILED")};
    account();
    EXPECT_EQ(storedToken(), QStringLiteral("next+1"));
    account();
    EXPECT_EQ(queryValue(server.requests().back(), QStringLiteral("ckWebAuthToken")), QStringLiteral("next+1"));
    EXPECT_EQ(storedToken(), QStringLiteral("next+1")) << "an answer without a token keeps the stored one";
    EXPECT_EQ(account().first, AccountStatus::noAccount);
    EXPECT_EQ(storedToken(), QStringLiteral("next+1")) << "a refusal keeps it too";
}

TEST_F(CloudKitWebContainerTest, ZoneAndSubscriptionSavesAndWhatCountsAsAlreadyThere)
{
    answers[QStringLiteral("zones/modify")] = {{200,
        json({{QStringLiteral("zones"),
            QJsonArray {QJsonObject {
                {QStringLiteral("zoneID"), QJsonObject {{QStringLiteral("zoneName"), "ClipboardHistory"}}}}}}})}};
    answers[QStringLiteral("subscriptions/modify")] = {{200,
        json({{QStringLiteral("subscriptions"),
            QJsonArray {QJsonObject {{QStringLiteral("subscriptionID"), QStringLiteral("clipboard-changes")}}}}})}};
    EXPECT_EQ(save(true), std::nullopt);
    EXPECT_EQ(save(false), std::nullopt);
    ASSERT_EQ(server.requests().size(), 2U);
    const QJsonObject zoneBody = QJsonDocument::fromJson(server.requests()[0].body).object();
    EXPECT_EQ(zoneBody,
        QJsonDocument::fromJson(R"({"operations":[{"operationType":"create",
        "zone":{"zoneID":{"zoneName":"ClipboardHistory"}}}]})")
            .object());
    const QJsonObject subscriptionBody = QJsonDocument::fromJson(server.requests()[1].body).object();
    EXPECT_EQ(subscriptionBody,
        QJsonDocument::fromJson(R"({"operations":[{"operationType":"create",
        "subscription":{"subscriptionID":"clipboard-changes","subscriptionType":"zone",
        "zoneID":{"zoneName":"ClipboardHistory"},"notificationInfo":{"shouldSendContentAvailable":true}}}]})")
            .object());
    EXPECT_EQ(server.requests()[0].method, "POST");

    struct Case {
        const char *name;
        Answer answer;
        int code;
    };
    const QList<Case> cases {
        {"EXISTS as the request's error", serverError(409, "EXISTS"), CloudErrorCode::serverRejectedRequest},
        {"EXISTS as the zone's own error",
            {200,
                json({{QStringLiteral("zones"),
                    QJsonArray {QJsonObject {{QStringLiteral("zoneName"), QStringLiteral("ClipboardHistory")},
                        {QStringLiteral("serverErrorCode"), QStringLiteral("EXISTS")}}}}})},
            CloudErrorCode::serverRejectedRequest},
        {"a conflict is not already there", serverError(409, "CONFLICT"), CloudErrorCode::serverRecordChanged},
        {"a bare 409 is not already there", {409, "<html>"}, CloudErrorCode::serverRecordChanged},
        {"access denied", serverError(403, "ACCESS_DENIED"), CloudErrorCode::permissionFailure},
        {"an unknown code is judged by its status", serverError(429, "SOMETHING_NEW"),
            CloudErrorCode::requestRateLimited},
        {"no result for the zone", {200, json({{QStringLiteral("zones"), QJsonObject {}}})},
            CloudErrorCode::internalError},
    };
    for (const Case &c : cases) {
        answers[QStringLiteral("zones/modify")] = {c.answer};
        const std::optional<CloudError> error = save(true);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.code) << c.name;
    }
}

TEST_F(CloudKitWebContainerTest, OneFetchFollowsMoreComingPagesUntilTheZoneIsDone)
{
    answers[QStringLiteral("records/changes")] = {
        {200,
            json(changesPage({textRecordObject(QStringLiteral("A"), QStringLiteral("one")),
                                 deletedRecordObject(QStringLiteral("B"))},
                QStringLiteral("token-1"), true))},
        {200,
            json(changesPage({QJsonObject {{QStringLiteral("recordName"), QStringLiteral("C")},
                                  {QStringLiteral("serverErrorCode"), QStringLiteral("NOT_FOUND")}},
                                 textRecordObject(QStringLiteral("D"), QStringLiteral("two"))},
                QStringLiteral("token-2"), true))},
        {200, json(changesPage({}, QStringLiteral("token-3")))},
    };
    const Fetched fetched = fetch(ServerChangeToken {QStringLiteral("token-0")});
    ASSERT_TRUE(fetched.result) << qPrintable(fetched.error.value_or(CloudError {}).localizedDescription);
    ASSERT_EQ(fetched.result->changedRecords.size(), 2);
    EXPECT_EQ(fetched.result->changedRecords[0].recordName, QStringLiteral("A"));
    EXPECT_EQ(fetched.result->changedRecords[1].recordName, QStringLiteral("D"));
    EXPECT_EQ(std::get<QString>(fetched.result->changedRecords[1].fields.value(QStringLiteral("text"))),
        QStringLiteral("two"));
    EXPECT_EQ(std::get<QDateTime>(fetched.result->changedRecords[0].fields.value(QStringLiteral("createdAt"))),
        QDateTime::fromMSecsSinceEpoch(1772600767890, Qt::UTC));
    EXPECT_EQ(fetched.result->deletedRecordNames, QStringList {QStringLiteral("B")});
    EXPECT_EQ(fetched.result->token, ServerChangeToken {QStringLiteral("token-3")});

    ASSERT_EQ(server.requests().size(), 3U);
    QStringList sentTokens;
    for (const auto &request : server.requests()) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(body.value(QStringLiteral("zoneID")).toObject().value(QStringLiteral("zoneName")).toString(),
            QStringLiteral("ClipboardHistory"));
        sentTokens.append(body.value(QStringLiteral("syncToken")).toString());
    }
    EXPECT_EQ(sentTokens, (QStringList {"token-0", "token-1", "token-2"}));
}

TEST_F(CloudKitWebContainerTest, AFirstFetchSendsNoTokenAndAssetsArriveAsTheirBytes)
{
    const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\nimage-bytes");
    QJsonObject record = textRecordObject(QStringLiteral("A"), QStringLiteral("img"));
    QJsonObject fields = record.value(QStringLiteral("fields")).toObject();
    fields.insert(QStringLiteral("imageData"),
        field("ASSETID",
            QJsonObject {
                {QStringLiteral("downloadURL"), server.url(QStringLiteral("/assets/abc/")).toString() + "${f}"},
                {QStringLiteral("size"), png.size()}}));
    fields.insert(QStringLiteral("pinned"), field("INT64", 2));
    record.insert(QStringLiteral("fields"), fields);
    answers[QStringLiteral("records/changes")] = {{200, json(changesPage({record}, QStringLiteral("t")))}};
    answers[QStringLiteral("/assets/abc/imageData")] = {{200, png}};

    const Fetched fetched = fetch();
    ASSERT_TRUE(fetched.result) << qPrintable(fetched.error.value_or(CloudError {}).localizedDescription);
    EXPECT_FALSE(QJsonDocument::fromJson(server.requests()[0].body).object().contains(QStringLiteral("syncToken")));
    const CloudRecord &got = fetched.result->changedRecords.at(0);
    EXPECT_EQ(std::get<CloudAsset>(got.fields.value(QStringLiteral("imageData"))).bytes, png);
    EXPECT_EQ(std::get<std::int64_t>(got.fields.value(QStringLiteral("pinned"))), 2);
    const auto &download = server.requests().back();
    EXPECT_FALSE(download.path.contains("ckWebAuthToken")) << "a download carries no token";
}

TEST_F(CloudKitWebContainerTest, BadAnswersFailTheWholeFetchWithoutATokenOrRecordsAndQuoteNoToken)
{
    const QJsonObject good = textRecordObject(QStringLiteral("A"), QStringLiteral("one"));
    const QByteArray firstPage = json(changesPage({good}, QStringLiteral("token-1"), true));

    QTcpServer closedPort;
    closedPort.listen(QHostAddress::LocalHost);
    const quint16 refusingPort = closedPort.serverPort();
    closedPort.close();

    // Answers a TLS handshake with plain text.
    QTcpServer plainResponder;
    plainResponder.listen(QHostAddress::LocalHost);
    QObject::connect(&plainResponder, &QTcpServer::newConnection, &plainResponder, [&plainResponder] {
        while (QTcpSocket *socket = plainResponder.nextPendingConnection()) {
            socket->write("HTTP/1.1 400 Not TLS\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        }
    });
    const quint16 plainPort = plainResponder.serverPort();

    struct Case {
        const char *name;
        std::deque<Answer> changes;
        std::function<void(Limits &)> setUp = {};
    };
    const QList<Case> cases {
        {"not JSON", {{200, "{\"records\": [ "}}},
        {"not an object", {{200, "[]"}}},
        {"records not a list", {{200, json({{QStringLiteral("records"), QStringLiteral("x")}})}}},
        {"a record that is not an object", {{200, json(changesPage({42}, QStringLiteral("t")))}}},
        {"a sync token that is a number",
            {{200, json({{QStringLiteral("records"), QJsonArray {}}, {QStringLiteral("syncToken"), 5}})}}},
        {"more coming without a new token", {{200, firstPage}, {200, firstPage}}},
        {"a later page fails: nothing of the first applies", {{200, firstPage}, serverError(500, "INTERNAL_ERROR")}},
        {"an expired sync token", {serverError(400, "BAD_REQUEST")}},
        {"the zone is gone", {serverError(404, "ZONE_NOT_FOUND")}},
        {"an oversized answer", {{200, json(changesPage({good}, QString(4096, QLatin1Char('t'))))}},
            [](Limits &t) { t.maxResponseBytes = 2048; }},
        {"an answer cut short", {{200, json(changesPage({good}, QStringLiteral("t"))), false, {}, true}}},
        {"a server that never answers", {{200, {}, true}}},
        {"TLS to a server that speaks none", {},
            [plainPort](Limits &t) {
                t.endpointScheme = QStringLiteral("https");
                t.endpointPort = plainPort;
            }},
        {"nobody listening", {}, [refusingPort](Limits &t) { t.endpointPort = refusingPort; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        answers[QStringLiteral("records/changes")] = c.changes;
        limits = {};
        if (c.setUp)
            c.setUp(limits);
        resetContainer();
        const Fetched fetched = fetch(ServerChangeToken {QStringLiteral("token-0")});
        EXPECT_FALSE(fetched.result);
        ASSERT_TRUE(fetched.error);
        const QString text = fetched.error->localizedDescription;
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QStringLiteral("token/")) || text.contains(QStringLiteral("ckAPIToken"))
            || text.contains(QStringLiteral("127.0.0.1")))
            << qPrintable(text);
    }
}

TEST_F(CloudKitWebContainerTest, SyncOverTheWebServiceFillsTheHistoryAndFollowsDeletions)
{
    test::IsolatedSettings settings;
    test::KeychainScope keyring;
    QTemporaryDir dir;
    Store store(dir.filePath(QStringLiteral("history.json")));
    const QString first = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
    const QString second = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002");
    answers[QStringLiteral("users/caller")]
        = {{200, json({{QStringLiteral("ckWebAuthToken"), QStringLiteral("renewed")}})}};
    answers[QStringLiteral("zones/modify")] = {serverError(409, "EXISTS")};
    answers[QStringLiteral("subscriptions/modify")] = {serverError(409, "EXISTS")};
    answers[QStringLiteral("records/changes")] = {
        {200,
            json(changesPage(
                {textRecordObject(first, QStringLiteral("first")), textRecordObject(second, QStringLiteral("second"))},
                QStringLiteral("token-1")))},
        serverError(503, "TRY_AGAIN_LATER"),
        {200, json(changesPage({deletedRecordObject(first)}, QStringLiteral("token-2")))},
    };
    QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
    CloudSyncCoordinator coordinator(
        store, {.container = &web(), .environmentNames = {}, .scheduler = scheduler, .localize = {}});
    const auto settled = [&] {
        return coordinator.syncState().kind() == CloudSyncCoordinator::SyncState::Case::idle
            || coordinator.syncState().kind() == CloudSyncCoordinator::SyncState::Case::error;
    };
    scheduler.advance(0);
    ASSERT_TRUE(test::processEventsUntil(settled, 20000));
    EXPECT_EQ(coordinator.syncState(), CloudSyncCoordinator::SyncState::idle());
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.items()[0].text(), QStringLiteral("second"));
    EXPECT_EQ(CloudSyncCoordinator::loadChangeToken(), ServerChangeToken {QStringLiteral("token-1")});
    EXPECT_EQ(queryValue(server.requests().back(), QStringLiteral("ckWebAuthToken")), QStringLiteral("renewed"));

    scheduler.advance(60);
    ASSERT_TRUE(test::processEventsUntil(settled, 20000));
    EXPECT_EQ(coordinator.syncState().kind(), CloudSyncCoordinator::SyncState::Case::error);
    EXPECT_EQ(CloudSyncCoordinator::loadChangeToken(), ServerChangeToken {QStringLiteral("token-1")});
    EXPECT_EQ(store.items().size(), 2);

    scheduler.advance(60);
    ASSERT_TRUE(test::processEventsUntil(settled, 20000));
    EXPECT_EQ(coordinator.syncState(), CloudSyncCoordinator::SyncState::idle());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items()[0].text(), QStringLiteral("second"));
    EXPECT_EQ(CloudSyncCoordinator::loadChangeToken(), ServerChangeToken {QStringLiteral("token-2")});
}

TEST_F(CloudKitWebContainerTest, AContainerThatGoesWhileARequestIsUnderWayHearsNothingMore)
{
    answers[QStringLiteral("records/changes")] = {{200, {}, true}};
    bool answered = false;
    CloudSyncCoordinator::fetchZoneChanges(std::nullopt, {QStringLiteral("ClipboardHistory")}, web(),
        [&](const CloudSyncCoordinator::FetchResult *, const CloudError *) { answered = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return !server.requests().empty(); }));
    resetContainer();
    test::drainMainQueue();
    EXPECT_FALSE(answered);
}

TEST_F(CloudKitWebContainerTest, ARecordWithAFieldNotOfItsTypeIsLeftOutAndTheRestArrives)
{
    QJsonObject wrongType = textRecordObject(QStringLiteral("B"), QStringLiteral("two"));
    QJsonObject fields = wrongType.value(QStringLiteral("fields")).toObject();
    fields.insert(QStringLiteral("text"), field("STRING", 42));
    // Its file is never asked for.
    fields.insert(QStringLiteral("imageData"),
        field("ASSETID",
            QJsonObject {{QStringLiteral("downloadURL"), server.url(QStringLiteral("/assets/b")).toString()}}));
    wrongType.insert(QStringLiteral("fields"), fields);
    QJsonObject untyped = textRecordObject(QStringLiteral("C"), QStringLiteral("three"));
    untyped.insert(QStringLiteral("fields"), QJsonObject {{QStringLiteral("kind"), QStringLiteral("text")}});
    answers[QStringLiteral("records/changes")] = {{200,
        json(changesPage({textRecordObject(QStringLiteral("A"), QStringLiteral("one")), wrongType, untyped,
                             textRecordObject(QStringLiteral("D"), QStringLiteral("four"))},
            QStringLiteral("token-1")))}};

    test::LogCapture log(KORVALT_APP_ID ".CloudSync");
    const Fetched fetched = fetch(ServerChangeToken {QStringLiteral("token-0")});
    ASSERT_TRUE(fetched.result) << qPrintable(fetched.error.value_or(CloudError {}).localizedDescription);
    QStringList names;
    for (const CloudRecord &record : fetched.result->changedRecords)
        names.append(record.recordName);
    EXPECT_EQ(names, (QStringList {"A", "D"}));
    EXPECT_EQ(fetched.result->token, ServerChangeToken {QStringLiteral("token-1")});
    EXPECT_EQ(server.requests().size(), 1U);
    const QList<test::LogCapture::Line> lines = log.lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(
        lines[0].message.contains(QStringLiteral("Record B")) && lines[0].message.contains(QStringLiteral("STRING")))
        << qPrintable(lines[0].message);
    EXPECT_TRUE(lines[1].message.contains(QStringLiteral("Record C"))) << qPrintable(lines[1].message);
}

TEST_F(CloudKitWebContainerTest, AFileThatCannotBeHadForGoodLeavesItsRecordWithoutItAndTheRestArrives)
{
    const QByteArray png = test::encodedImage(QSize(4, 4));
    struct Case {
        const char *name;
        QString address; // of the image record's file
        std::deque<Answer> downloads;
        std::optional<QByteArray> bytes; // none: the record arrives without them, with a log line
        std::function<void(Limits &)> setUp = {};
    };
    const QString loopLocation = server.url(QStringLiteral("/assets/loop")).toString();
    const QList<Case> cases {
        {"not found", server.url(QStringLiteral("/assets/a")).toString(), {{404, {}}}, std::nullopt},
        {"refused", server.url(QStringLiteral("/assets/a")).toString(), {{403, "denied"}}, std::nullopt},
        {"over the size limit", server.url(QStringLiteral("/assets/a")).toString(), {{200, QByteArray(4096, 'x')}},
            std::nullopt, [](Limits &t) { t.maxAssetBytes = 1024; }},
        {"an address that is not HTTPS", QStringLiteral("http://example.invalid/a"), {}, std::nullopt},
        {"a redirect to plain HTTP", server.url(QStringLiteral("/assets/a")).toString(),
            {{302, {}, false, "http://example.invalid/a"}}, std::nullopt},
        {"redirects without end", loopLocation,
            std::deque<Answer>(CloudKitWebService::redirectLimit + 1, Answer {302, {}, false, loopLocation.toLatin1()}),
            std::nullopt},
        {"a redirect to a loopback address is followed", server.url(QStringLiteral("/assets/a")).toString(),
            {{301, {}, false, "/assets/moved"}}, png},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        answers[QStringLiteral("records/changes")] = {{200,
            json(changesPage({imageRecordObject(QStringLiteral("A"), c.address),
                                 textRecordObject(QStringLiteral("B"), QStringLiteral("two"))},
                QStringLiteral("token-1")))}};
        const bool loops = c.address == loopLocation;
        answers[loops ? QStringLiteral("/assets/loop") : QStringLiteral("/assets/a")] = c.downloads;
        answers[QStringLiteral("/assets/moved")] = {{200, png}};
        limits = {};
        if (c.setUp)
            c.setUp(limits);
        resetContainer();
        const std::size_t requestsBefore = server.requests().size();

        test::LogCapture log(KORVALT_APP_ID ".CloudSync");
        const Fetched fetched = fetch(ServerChangeToken {QStringLiteral("token-0")});
        ASSERT_TRUE(fetched.result) << qPrintable(fetched.error.value_or(CloudError {}).localizedDescription);
        ASSERT_EQ(fetched.result->changedRecords.size(), 2);
        const CloudRecord &image = fetched.result->changedRecords[0];
        EXPECT_EQ(image.recordName, QStringLiteral("A"));
        EXPECT_EQ(std::get<CloudAsset>(image.fields.value(QStringLiteral("imageData"))).bytes, c.bytes);
        EXPECT_EQ(fetched.result->changedRecords[1].recordName, QStringLiteral("B"));
        EXPECT_EQ(fetched.result->token, ServerChangeToken {QStringLiteral("token-1")});
        EXPECT_EQ(log.lines().size(), c.bytes ? 0 : 1);
        if (!log.lines().isEmpty()) {
            EXPECT_TRUE(log.lines()[0].message.contains(QStringLiteral("Record A is added without its file")))
                << qPrintable(log.lines()[0].message);
        }
        if (loops) {
            EXPECT_EQ(server.requests().size() - requestsBefore, std::size_t(CloudKitWebService::redirectLimit + 2))
                << "the changes, the file and its redirects";
        }
    }
}

// The history and the saved token after the start of sync and each timed fetch: each fetch
// answers the image record (or the one given) and a text record, and the image record's file is
// answered by the given downloads in turn.
class CloudKitWebSyncTest : public CloudKitWebContainerTest {
protected:
    void startSync(std::deque<Answer> downloads, int fetches, const std::optional<QJsonObject> &imageRecord = {})
    {
        answers.clear();
        answers[QStringLiteral("users/caller")] = {{200, "{}"}};
        answers[QStringLiteral("zones/modify")] = {serverError(409, "EXISTS")};
        answers[QStringLiteral("subscriptions/modify")] = {serverError(409, "EXISTS")};
        const QByteArray page = json(changesPage(
            {imageRecord.value_or(imageRecordObject(image, server.url(QStringLiteral("/assets/a")).toString())),
                textRecordObject(text, QStringLiteral("two"))},
            QStringLiteral("token-1")));
        answers[QStringLiteral("records/changes")] = std::deque<Answer>(std::size_t(fetches), Answer {200, page});
        answers[QStringLiteral("/assets/a")] = std::move(downloads);
        CloudSyncCoordinator::saveChangeToken({QStringLiteral("token-0")});
        QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
        coordinator.reset();
        store = std::make_unique<Store>(dir.filePath(QStringLiteral("history-%1.json").arg(++m_starts)));
        coordinator = std::make_unique<CloudSyncCoordinator>(*store,
            CloudSyncCoordinator::Environment {
                .container = &web(), .environmentNames = {}, .scheduler = scheduler, .localize = {}});
        scheduler.advance(0);
        settle();
    }
    // Waits for the fetch under way to end, then answers whether it failed.
    bool settle()
    {
        const auto ended = [&] {
            const auto kind = coordinator->syncState().kind();
            return coordinator->isTimerRunning()
                && (kind == CloudSyncCoordinator::SyncState::Case::idle
                    || kind == CloudSyncCoordinator::SyncState::Case::error);
        };
        EXPECT_TRUE(waitFor(ended));
        return coordinator->syncState().kind() == CloudSyncCoordinator::SyncState::Case::error;
    }
    bool nextFetchFails()
    {
        scheduler.advance(CloudSyncCoordinator::defaultSyncInterval);
        return settle();
    }
    QString savedToken() const
    {
        return CloudSyncCoordinator::loadChangeToken().value_or(ServerChangeToken {}).syncToken;
    }
    QStringList historyTexts()
    {
        QStringList texts;
        for (const ClipboardItem &item : store->items())
            texts.append(item.text().value_or(QString()));
        return texts;
    }

    test::IsolatedSettings settings;
    test::KeychainScope keyring;
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<CloudSyncCoordinator> coordinator;
    const QString image = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001");
    const QString text = QStringLiteral("0A1B2C3D-0000-4000-8000-000000000002");
    const QByteArray png = test::encodedImage(QSize(4, 4));

private:
    int m_starts = 0;
};

TEST_F(CloudKitWebSyncTest, ARecordThatCannotArriveWhollyStillLetsTheFetchMergeAndSaveItsToken)
{
    QJsonObject mistyped = imageRecordObject(image, server.url(QStringLiteral("/assets/a")).toString());
    QJsonObject fields = mistyped.value(QStringLiteral("fields")).toObject();
    fields.insert(QStringLiteral("createdAt"), field("TIMESTAMP", QStringLiteral("yesterday")));
    mistyped.insert(QStringLiteral("fields"), fields);
    struct Case {
        const char *name;
        std::deque<Answer> downloads;
        QStringList history;
        std::optional<QJsonObject> imageRecord = {};
        std::function<void(Limits &)> setUp = {};
    };
    const QList<Case> cases {
        {"a file not found", {{404, {}}}, {"two", "img"}},
        {"a file over the size limit", {{200, QByteArray(4096, 'x')}}, {"two", "img"}, {},
            [](Limits &t) { t.maxAssetBytes = 1024; }},
        {"a file redirected to plain HTTP", {{302, {}, false, "http://example.invalid/a"}}, {"two", "img"}},
        {"a file that is no image", {{200, "just text"}}, {"two", "img"}},
        {"a field not of its type", {}, {"two"}, mistyped},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        limits = {};
        if (c.setUp)
            c.setUp(limits);
        resetContainer();
        startSync(c.downloads, 1, c.imageRecord);
        EXPECT_EQ(coordinator->syncState(), CloudSyncCoordinator::SyncState::idle());
        EXPECT_EQ(savedToken(), QStringLiteral("token-1"));
        EXPECT_EQ(historyTexts(), c.history);
        if (const std::optional<ClipboardItem> item = store->itemWithID(QUuid::fromString(image))) {
            EXPECT_FALSE(item->_imageData);
        }
    }
}

TEST_F(CloudKitWebSyncTest, AFileThatTimesOutKeepsTheTokenAndArrivesWithTheNextFetch)
{
    limits.timeoutMs = 1000;
    startSync({{200, {}, true}, {200, png}}, 2);
    EXPECT_EQ(savedToken(), QStringLiteral("token-0"));
    EXPECT_TRUE(store->items().isEmpty()) << "nothing of the failed fetch is merged";

    EXPECT_FALSE(nextFetchFails());
    EXPECT_EQ(savedToken(), QStringLiteral("token-1"));
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->itemWithID(QUuid::fromString(image))->_imageData, png);
}

TEST_F(CloudKitWebSyncTest, AFileThatKeepsFailingForAPassingReasonIsGivenUpAfterThreeFetchesInARow)
{
    const Answer dropped {200, png, false, {}, true};
    startSync({{503, {}}, dropped, {500, {}}, {502, {}}}, 4);
    EXPECT_EQ(savedToken(), QStringLiteral("token-0"));
    EXPECT_TRUE(nextFetchFails());
    EXPECT_TRUE(nextFetchFails());
    EXPECT_EQ(savedToken(), QStringLiteral("token-0"));
    EXPECT_TRUE(store->items().isEmpty());

    test::LogCapture log(KORVALT_APP_ID ".CloudSync");
    EXPECT_FALSE(nextFetchFails());
    EXPECT_EQ(savedToken(), QStringLiteral("token-1"));
    EXPECT_EQ(historyTexts(), (QStringList {"two", "img"}));
    EXPECT_FALSE(store->itemWithID(QUuid::fromString(image))->_imageData);
    EXPECT_EQ(log.lines().size(), 1);
}
