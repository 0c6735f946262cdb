#include "app/CloudSignIn.h"

#include "core/AppInfo.h"
#include "platform/fake/FakeKeychain.h"

#include "support/EventLoop.h"
#include "support/LocalHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
                [this](const QUrl &url) { opened.append(url); }, [this](const QString &line) { told.append(line); }});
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

    test::LocalHttpServer server;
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

    QUrl redirect = signIn->callbackAddress();
    ASSERT_TRUE(redirect.isValid());
    redirect.setQuery(QStringLiteral("ckWebAuthToken=tok%2B1%2F%3D"));
    QNetworkReply *reply = session.get(QNetworkRequest(redirect));
    ASSERT_TRUE(test::processEventsUntil([&] { return exitCode.has_value() && reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(sentWebToken(), QStringLiteral("tok+1/="));
    EXPECT_EQ(storedToken(), QStringLiteral("tok+1/="));
    EXPECT_FALSE(told.join(QLatin1Char('\n')).contains(QStringLiteral("tok+1"))) << "a token is never shown";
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
