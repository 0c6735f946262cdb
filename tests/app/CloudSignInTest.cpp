#include "app/CloudSignIn.h"

#include "core/AppInfo.h"
#include "platform/fake/FakeKeychain.h"

#include "support/EventLoop.h"
#include "support/LocalHttpServer.h"
#include "support/ManualScheduler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <deque>

using namespace korvalt;
using Answer = test::LocalHttpServer::Answer;

namespace {

const QUrl signInPage(QStringLiteral("https://sign-in.invalid/page?session=1"));

Answer signInRequired()
{
    return {421,
        QJsonDocument(QJsonObject {{QStringLiteral("serverErrorCode"), QStringLiteral("AUTHENTICATION_REQUIRED")},
                          {QStringLiteral("redirectURL"), signInPage.toString()}})
            .toJson()};
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

class CloudSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setHandler([this](const test::LocalHttpServer::Request &) {
            if (answers.empty())
                return Answer {500, {}};
            Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
        callback.setPort(freePort());
        platform::CloudKitWebConfiguration configuration;
        configuration.endpoint = server.url(QStringLiteral("/"));
        configuration.containerIdentifier = QStringLiteral("iCloud.test");
        configuration.apiToken = QStringLiteral("api-token");
        signIn = std::make_unique<CloudSignIn>(configuration, keychain, session, callback,
            CloudSignIn::Hooks {
                [this](const QUrl &url) { opened.append(url); }, [this](const QString &line) { told.append(line); }},
            scheduler);
        QObject::connect(signIn.get(), &CloudSignIn::finished, [this](int code) { exitCode = code; });
    }

    void startAndWaitForThePage()
    {
        signIn->start();
        ASSERT_TRUE(test::processEventsUntil([&] { return !opened.isEmpty() || exitCode; }));
    }
    QString storedToken() const
    {
        return QString::fromUtf8(
            keychain.stored(appIdentifier(), platform::WebAuthTokenStore::account).value_or(QByteArray()));
    }
    QString sentWebToken() const
    {
        return QUrlQuery(QUrl(QString::fromLatin1(server.requests().back().path)))
            .queryItemValue(QStringLiteral("ckWebAuthToken"), QUrl::FullyDecoded);
    }
    // The value the sign-in request carried, which the service hands back with its redirect.
    QString sentState() const
    {
        return QUrlQuery(QUrl(QString::fromLatin1(server.requests().front().path)))
            .queryItemValue(CloudSignIn::stateParameter, QUrl::FullyDecoded);
    }
    struct CallbackAnswer {
        int status = 0;
        QByteArray page;
    };
    // What the listener answers a local client that asks for the callback address with this query.
    CallbackAnswer askCallback(const QString &query)
    {
        QUrl address = signIn->callbackAddress();
        address.setQuery(query);
        QNetworkReply *reply = session.get(QNetworkRequest(address));
        EXPECT_TRUE(test::processEventsUntil([&] { return reply->isFinished(); }));
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }
    QString toldText() const { return told.join(QLatin1Char('\n')); }

    test::LocalHttpServer server;
    test::ManualScheduler scheduler;
    std::deque<Answer> answers;
    platform::FakeKeychain keychain;
    QNetworkAccessManager session;
    QUrl callback {QStringLiteral("http://127.0.0.1/cloud-sign-in")};
    std::unique_ptr<CloudSignIn> signIn;
    QList<QUrl> opened;
    QStringList told;
    std::optional<int> exitCode;
};

} // namespace

TEST_F(CloudSignInTest, TheRedirectToTheLoopbackAddressDeliversACheckedToken)
{
    answers = {signInRequired(), {200, "{}"}};
    startAndWaitForThePage();
    EXPECT_EQ(opened, QList<QUrl> {signInPage});
    EXPECT_FALSE(
        QUrl(QString::fromLatin1(server.requests()[0].path)).query().contains(QStringLiteral("ckWebAuthToken")));
    EXPECT_GE(sentState().size(), 22) << "at least 128 random bits";

    ASSERT_TRUE(signIn->callbackAddress().isValid());
    const CallbackAnswer answer
        = askCallback(QStringLiteral("ckWebAuthToken=tok%2B1%2F%3D&state=") + QUrl::toPercentEncoding(sentState()));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.page.startsWith("Signed in")) << answer.page.constData();
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(sentWebToken(), QStringLiteral("tok+1/="));
    EXPECT_EQ(storedToken(), QStringLiteral("tok+1/="));
    EXPECT_FALSE(toldText().contains(QStringLiteral("tok+1"))) << "a token is never shown";
    EXPECT_FALSE(signIn->callbackAddress().isValid()) << "the listener closes with the sign-in";
}

TEST_F(CloudSignInTest, ACallbackWithoutThisSignInsValueIsRefusedAndItsTokenNeverChecked)
{
    answers = {signInRequired(), {200, "{}"}};
    startAndWaitForThePage();
    const QString state = sentState();
    struct Case {
        const char *name;
        QString query;
    };
    const QList<Case> cases {
        {"no value", QStringLiteral("ckWebAuthToken=attacker")},
        {"a guessed value", QStringLiteral("ckWebAuthToken=attacker&state=guess")},
        {"an empty value", QStringLiteral("ckWebAuthToken=attacker&state=")},
        {"the value cut short", QStringLiteral("ckWebAuthToken=attacker&state=") + state.chopped(1)},
        {"the value and no token", QStringLiteral("state=") + state},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(askCallback(c.query).status, 400);
        EXPECT_EQ(server.requests().size(), 1U) << "nothing is checked";
        EXPECT_FALSE(exitCode);
        EXPECT_EQ(storedToken(), QString());
    }
    EXPECT_TRUE(toldText().contains(QStringLiteral("paste it here")));

    EXPECT_EQ(askCallback(QStringLiteral("ckWebAuthToken=mine&state=") + state).status, 200);
    EXPECT_EQ(storedToken(), QStringLiteral("mine"));
}

TEST_F(CloudSignInTest, ACallbackIsAnsweredSignedInOnlyOnceTheServiceAcceptsItsToken)
{
    answers = {signInRequired(),
        {401,
            QJsonDocument(QJsonObject {{QStringLiteral("serverErrorCode"), QStringLiteral("AUTHENTICATION_FAILED")}})
                .toJson()},
        {200, "{}"}};
    startAndWaitForThePage();
    const QString state = QStringLiteral("&state=") + sentState();

    const CallbackAnswer refused = askCallback(QStringLiteral("ckWebAuthToken=refused") + state);
    EXPECT_EQ(refused.status, 403);
    EXPECT_FALSE(refused.page.contains("Signed in"));
    EXPECT_EQ(sentWebToken(), QStringLiteral("refused"));
    EXPECT_FALSE(exitCode);
    EXPECT_EQ(storedToken(), QString());
    EXPECT_TRUE(toldText().contains(QStringLiteral("did not accept")));

    EXPECT_EQ(askCallback(QStringLiteral("ckWebAuthToken=accepted") + state).status, 200);
    EXPECT_EQ(storedToken(), QStringLiteral("accepted"));
}

TEST_F(CloudSignInTest, ATakenCallbackPortStopsTheSignInBeforeItsPageOpens)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, quint16(callback.port())));
    answers = {signInRequired()};
    signIn->start();
    test::drainMainQueue();
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(server.requests().empty()) << "not even the page's address is asked for";
    EXPECT_TRUE(toldText().contains(QStringLiteral("in use by another program")));
}

TEST_F(CloudSignInTest, WithNoAnswerForFiveMinutesTheSignInStops)
{
    answers = {signInRequired(),
        {401,
            QJsonDocument(QJsonObject {{QStringLiteral("serverErrorCode"), QStringLiteral("AUTHENTICATION_FAILED")}})
                .toJson()}};
    startAndWaitForThePage();
    scheduler.advance(CloudSignIn::answerTimeLimit - 60);
    test::drainMainQueue();
    EXPECT_FALSE(exitCode);

    // A refused token is an answer: the user gets the whole time again from there.
    signIn->submitPasted(QStringLiteral("stale-token"));
    ASSERT_TRUE(test::processEventsUntil([&] { return toldText().contains(QStringLiteral("Paste another")); }));
    scheduler.advance(CloudSignIn::answerTimeLimit - 1);
    test::drainMainQueue();
    EXPECT_FALSE(exitCode);

    scheduler.advance(1);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 1);
    EXPECT_TRUE(toldText().contains(QStringLiteral("within 5 minutes")));
    EXPECT_FALSE(signIn->callbackAddress().isValid());
}

TEST_F(CloudSignInTest, AConnectionThatSendsNoRequestIsClosedAfterAFewSeconds)
{
    answers = {signInRequired()};
    startAndWaitForThePage();
    const std::size_t timersBefore = scheduler.pendingTasks();
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, quint16(signIn->callbackAddress().port()));
    ASSERT_TRUE(idle.waitForConnected(10000));
    idle.write("GET /cloud-sign-in?ckWebAuthToken=slow");
    ASSERT_TRUE(test::processEventsUntil([&] { return scheduler.pendingTasks() > timersBefore; }))
        << "the listener took the connection";

    scheduler.advance(CloudSignIn::requestTimeLimit - 0.5);
    test::drainMainQueue();
    EXPECT_EQ(idle.state(), QAbstractSocket::ConnectedState);
    scheduler.advance(1);
    EXPECT_TRUE(test::processEventsUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(exitCode);
}

TEST_F(CloudSignInTest, APastedTokenIsCheckedARefusalKeepsAskingAndARenewedTokenIsTheOneKept)
{
    answers = {signInRequired(),
        {401,
            QJsonDocument(QJsonObject {{QStringLiteral("serverErrorCode"), QStringLiteral("AUTHENTICATION_FAILED")}})
                .toJson()},
        {200, QJsonDocument(QJsonObject {{QStringLiteral("ckWebAuthToken"), QStringLiteral("renewed")}}).toJson()}};
    startAndWaitForThePage();

    signIn->submitPasted(QStringLiteral("stale-token\n"));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return told.join(QLatin1Char('\n')).contains(QStringLiteral("Paste another")); }));
    EXPECT_FALSE(exitCode);
    EXPECT_EQ(storedToken(), QString());

    signIn->submitPasted(QStringLiteral("  https://app.invalid/done?ckWebAuthToken=fresh%2Btoken  "));
    ASSERT_TRUE(test::processEventsUntil([&] { return exitCode.has_value(); }));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(sentWebToken(), QStringLiteral("fresh+token"));
    EXPECT_EQ(storedToken(), QStringLiteral("renewed"));
}

TEST_F(CloudSignInTest, NoSignInPageEndsWithAFailure)
{
    answers = {{503, "{}"}};
    signIn->start();
    ASSERT_TRUE(test::processEventsUntil([&] { return exitCode.has_value(); }));
    EXPECT_EQ(*exitCode, 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST(CloudSignInText, TheTokenOfAPastedLine)
{
    struct Case {
        const char *text;
        const char *token;
    };
    for (const Case &c : {Case {"abc+/=", "abc+/="}, Case {"  abc \n", "abc"},
             Case {"http://127.0.0.1:9/cb?x=1&ckWebAuthToken=a%2Bb", "a+b"},
             Case {"https://host.invalid/?ckSession=s1", "s1"}, Case {"https://host.invalid/?other=1", ""}})
        EXPECT_EQ(CloudSignIn::tokenFromText(QString::fromUtf8(c.text)), QString::fromUtf8(c.token)) << c.text;
}

TEST(CloudSignInText, TheEndpointIsReplacedOnlyByALoopbackAddress)
{
    struct Case {
        const char *variable;
        const char *endpoint;
    };
    for (const Case &c :
        {Case {"", "https://cloud.invalid/base"}, Case {"http://127.0.0.1:8123/x", "http://127.0.0.1:8123/x"},
            Case {"https://elsewhere.invalid/", "https://cloud.invalid/base"},
            Case {"http://localhost:9/", "http://localhost:9/"}}) {
        QProcessEnvironment environment;
        if (*c.variable)
            environment.insert(QStringLiteral("KORVALT_CLOUDKIT_ENDPOINT"), QString::fromUtf8(c.variable));
        const auto configuration = configuredCloud(environment);
        ASSERT_TRUE(configuration) << c.variable;
        EXPECT_EQ(configuration->endpoint, QUrl(QString::fromUtf8(c.endpoint))) << c.variable;
        EXPECT_EQ(configuration->containerIdentifier, QStringLiteral("iCloud." KORVALT_APP_ID));
        EXPECT_EQ(configuration->apiToken, QStringLiteral("unit-test-api-token"));
    }
}
