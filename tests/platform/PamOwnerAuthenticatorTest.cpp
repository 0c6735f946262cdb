#include "platform/linux/PamOwnerAuthenticator.h"

#include "support/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

using namespace korvalt;
using namespace korvalt::platform;
using Outcome = OwnerAuthenticator::Outcome;

namespace {

// Stands in for the dialog: answers every question with `reply`, or dismisses the exchange.
class ScriptedConversation final : public OwnerConversation {
public:
    void begin(const OwnerAuthenticator::Prompt &prompt, std::function<void()> dismissed) override
    {
        opened = prompt.reason;
        m_dismissed = std::move(dismissed);
    }
    void ask(const QString &question, bool secret, std::function<void(QByteArray &reply)> answered) override
    {
        questions.append({question, secret});
        if (dismissOnQuestion) {
            m_dismissed();
            return;
        }
        handed = reply;
        handed.detach();
        answered(handed);
    }
    void tell(const QString &message, bool error) override { told.append({message, error}); }
    void end() override { ++ends; }

    QByteArray reply;
    bool dismissOnQuestion = false;
    QString opened;
    QList<std::pair<QString, bool>> questions;
    QList<std::pair<QString, bool>> told;
    QByteArray handed; // the buffer the reply was handed over in
    int ends = 0;

private:
    std::function<void()> m_dismissed;
};

class PamOwnerAuthenticatorTest : public ::testing::Test {
protected:
    // A configuration folder holding the service file the application installs.
    QString installServiceFile()
    {
        const QString target = folder.filePath(QStringLiteral("korvalt"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(KORVALT_SOURCE_DIR "/resources/pam/korvalt"), target));
        return folder.path();
    }

    std::optional<OwnerAuthenticator::Answer> check(PamOwnerAuthenticator::Settings settings, bool withDisplay = true)
    {
        PamOwnerAuthenticator authenticator(
            [&]() -> std::shared_ptr<OwnerConversation> { return withDisplay ? conversation : nullptr; },
            std::move(settings));
        std::optional<OwnerAuthenticator::Answer> answer;
        authenticator.authenticate(
            {QStringLiteral("Copy a locked entry"), QStringLiteral("Cancel"), QStringLiteral("Enter Password")},
            [&](const OwnerAuthenticator::Answer &given) { answer = given; });
        EXPECT_FALSE(answer); // never inside the call
        // PAM waits about two seconds after a wrong password before it answers.
        test::processEventsUntil([&] { return answer.has_value(); }, 30000);
        return answer;
    }

    QTemporaryDir folder;
    std::shared_ptr<ScriptedConversation> conversation = std::make_shared<ScriptedConversation>();
};

TEST_F(PamOwnerAuthenticatorTest, WithoutServiceFileOrDisplayTheOwnerCannotBeChecked)
{
    const std::optional<OwnerAuthenticator::Answer> noService
        = check({.configFolders = {folder.path()}, .user = PamOwnerAuthenticator::currentUser()});
    ASSERT_TRUE(noService);
    EXPECT_EQ(noService->outcome, Outcome::impossible);
    EXPECT_FALSE(noService->error.isEmpty());

    const std::optional<OwnerAuthenticator::Answer> noDisplay
        = check({.configFolders = {installServiceFile()}}, /*withDisplay=*/false);
    ASSERT_TRUE(noDisplay);
    EXPECT_EQ(noDisplay->outcome, Outcome::impossible);
    EXPECT_TRUE(conversation->opened.isEmpty());
}

TEST_F(PamOwnerAuthenticatorTest, DismissingTheQuestionEndsTheCheckAsDismissed)
{
    conversation->dismissOnQuestion = true;
    const std::optional<OwnerAuthenticator::Answer> answer = check({.configFolders = {installServiceFile()}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, Outcome::dismissed);
    EXPECT_EQ(conversation->opened, QStringLiteral("Copy a locked entry"));
    ASSERT_EQ(conversation->questions.size(), 1);
    EXPECT_TRUE(conversation->questions[0].second); // the password is asked for without echo
    EXPECT_EQ(conversation->ends, 1);
}

// The account scripts/test makes for this test when it runs as root.
struct TestAccount {
    QString user = qEnvironmentVariable("KORVALT_PAM_TEST_USER");
    QByteArray password = qgetenv("KORVALT_PAM_TEST_PASSWORD");
};

struct PasswordCase {
    const char *name;
    bool right;
    Outcome outcome;
};

void PrintTo(const PasswordCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class PamPassword : public PamOwnerAuthenticatorTest, public ::testing::WithParamInterface<PasswordCase> { };

TEST_P(PamPassword, TheRealStackVerifiesTheAccountsPassword)
{
    const TestAccount account;
    if (geteuid() != 0 || account.user.isEmpty() || account.password.isEmpty()) {
        GTEST_SKIP() << "PAM checks another account's password only for root: run scripts/test as root, which "
                        "makes the test account and sets KORVALT_PAM_TEST_USER and KORVALT_PAM_TEST_PASSWORD";
    }
    conversation->reply = GetParam().right ? account.password : account.password + "-wrong";
    const std::optional<OwnerAuthenticator::Answer> answer
        = check({.configFolders = {installServiceFile()}, .user = account.user});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, GetParam().outcome) << qPrintable(answer->error);
    ASSERT_EQ(conversation->questions.size(), 1);
    EXPECT_TRUE(conversation->questions[0].second);
    // The buffer the password was handed over in is wiped.
    EXPECT_TRUE(std::all_of(conversation->handed.cbegin(), conversation->handed.cend(), [](char c) { return c == 0; }));
    EXPECT_EQ(conversation->ends, 1);
}

INSTANTIATE_TEST_SUITE_P(PamOwnerAuthenticator, PamPassword,
    ::testing::Values(PasswordCase {"right", true, Outcome::verified}, PasswordCase {"wrong", false, Outcome::failed}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
