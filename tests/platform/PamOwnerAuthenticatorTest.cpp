#include "platform/linux/PamOwnerAuthenticator.h"
#include "core/DetachedThreads.h"
#include "platform/fake/FakeOwnerAuthenticator.h"

#include "ContractBackend.h"
#include "support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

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
        if (holdQuestions)
            return;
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
    bool holdQuestions = false; // a question waits for the owner, who never answers
    QString opened;
    QList<std::pair<QString, bool>> questions;
    QList<std::pair<QString, bool>> told;
    QByteArray handed; // the buffer the reply was handed over in
    int ends = 0;

private:
    std::function<void()> m_dismissed;
};

// A service no system has a file for: PAM's fallback for an unknown service answers it.
const QString testService = QStringLiteral("korvalt-unit-test");
const QByteArray letEverythingThrough = "auth required pam_permit.so\n";

// The account scripts/test makes for this test when it runs as root.
struct TestAccount {
    QString user = qEnvironmentVariable("KORVALT_PAM_TEST_USER");
    QByteArray password = qgetenv("KORVALT_PAM_TEST_PASSWORD");

    bool usable() const { return geteuid() == 0 && !user.isEmpty() && !password.isEmpty(); }
};

constexpr char needsTestAccount[] = "PAM checks another account's password only for root: run scripts/test as root, "
                                    "which makes the test account and sets KORVALT_PAM_TEST_USER and "
                                    "KORVALT_PAM_TEST_PASSWORD";

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

class PamOwnerAuthenticatorTest : public ::testing::Test {
protected:
    // A folder under /run, which root alone may change on Debian; only root can make one there.
    static std::unique_ptr<QTemporaryDir> rootOnlyFolder()
    {
        auto made = std::make_unique<QTemporaryDir>(QStringLiteral("/run/korvalt-test-XXXXXX"));
        EXPECT_TRUE(made->isValid()) << "no folder could be made under /run";
        return made;
    }

    // The folder holds a service file of the given content under the test's service name.
    static QString withServiceFile(const QString &in, const QByteArray &content)
    {
        EXPECT_TRUE(writeFile(QDir(in).filePath(testService), content));
        return in;
    }

    static QByteArray installedServiceFile()
    {
        QFile file(QStringLiteral(KORVALT_SOURCE_DIR "/resources/pam/korvalt"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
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

    QTemporaryDir folder; // under /tmp, which everyone may write
    std::shared_ptr<ScriptedConversation> conversation = std::make_shared<ScriptedConversation>();
};

TEST_F(PamOwnerAuthenticatorTest, WithoutDisplayTheOwnerCannotBeChecked)
{
    const std::optional<OwnerAuthenticator::Answer> noDisplay
        = check({.service = testService, .installedFolder = withServiceFile(folder.path(), letEverythingThrough)},
            /*withDisplay=*/false);
    ASSERT_TRUE(noDisplay);
    EXPECT_EQ(noDisplay->outcome, Outcome::impossible);
    EXPECT_FALSE(noDisplay->error.isEmpty());
    EXPECT_TRUE(conversation->opened.isEmpty());
}

TEST_F(PamOwnerAuthenticatorTest, DismissingTheQuestionEndsTheCheckAsDismissed)
{
    conversation->dismissOnQuestion = true;
    const std::optional<OwnerAuthenticator::Answer> answer = check({.service = testService});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, Outcome::dismissed);
    EXPECT_EQ(conversation->opened, QStringLiteral("Copy a locked entry"));
    ASSERT_EQ(conversation->questions.size(), 1);
    EXPECT_TRUE(conversation->questions[0].second); // the password is asked for without echo
    EXPECT_EQ(conversation->ends, 1);
}

TEST_F(PamOwnerAuthenticatorTest, CancellingEndsACheckStillAskingAsDismissed)
{
    conversation->holdQuestions = true;
    PamOwnerAuthenticator authenticator([&] { return conversation; }, {.service = testService});
    std::optional<OwnerAuthenticator::Answer> answer;
    authenticator.authenticate(
        {QStringLiteral("Copy a locked entry"), QStringLiteral("Cancel"), QStringLiteral("Enter Password")},
        [&](const OwnerAuthenticator::Answer &given) { answer = given; });
    ASSERT_TRUE(test::processEventsUntil([&] { return !conversation->questions.isEmpty(); }, 30000));
    // Counted while it asks, so that a quit meanwhile ends the process without destroying what it uses.
    EXPECT_GE(detachedThreadsRunning(), 1);

    authenticator.cancelAll();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, Outcome::dismissed);
    EXPECT_EQ(conversation->ends, 1);
    EXPECT_TRUE(test::processEventsUntil([] { return detachedThreadsRunning() == 0; }, 30000));
    // Nothing is left to cancel: a check answers once.
    answer.reset();
    authenticator.cancelAll();
    EXPECT_FALSE(answer);
    EXPECT_EQ(conversation->ends, 1);
}

TEST_F(PamOwnerAuthenticatorTest, AFileUnderAFolderEveryoneMayWriteIsNeverRootsAlone)
{
    const QString file = QDir(withServiceFile(folder.path(), letEverythingThrough)).filePath(testService);
    EXPECT_FALSE(PamOwnerAuthenticator::onlyRootCanChange(file));
}

struct ChangeCase {
    const char *name;
    // Makes the file to judge inside a folder only root may change; `elsewhere` is one others may.
    std::function<QString(const QDir &rootOnly, const QDir &elsewhere)> make;
    bool onlyRoot;
};

void PrintTo(const ChangeCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

QString fileIn(const QDir &in, mode_t mode = 0644)
{
    QString path = in.filePath(QStringLiteral("service"));
    EXPECT_TRUE(writeFile(path, letEverythingThrough));
    chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

QDir folderIn(const QDir &in, mode_t mode = 0755, uid_t owner = 0)
{
    const QString path = in.filePath(QStringLiteral("folder"));
    EXPECT_TRUE(in.mkdir(QStringLiteral("folder")));
    chmod(QFile::encodeName(path).constData(), mode);
    EXPECT_EQ(chown(QFile::encodeName(path).constData(), owner, 0), 0);
    return QDir(path);
}

QString linkIn(const QDir &in, const QString &target)
{
    QString path = in.filePath(QStringLiteral("link"));
    EXPECT_TRUE(QFile::link(target, path));
    return path;
}

constexpr uid_t nobody = 65534;

class OnlyRootCanChange : public PamOwnerAuthenticatorTest, public ::testing::WithParamInterface<ChangeCase> { };

TEST_P(OnlyRootCanChange, RootMustOwnTheFileAndEveryFolderOnTheWayAndNoOneElseMayWriteThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make files that root alone may change";
    const std::unique_ptr<QTemporaryDir> rootOnly = rootOnlyFolder();
    const QString file = GetParam().make(QDir(rootOnly->path()), QDir(folder.path()));
    EXPECT_EQ(PamOwnerAuthenticator::onlyRootCanChange(file), GetParam().onlyRoot);
}

INSTANTIATE_TEST_SUITE_P(PamOwnerAuthenticator, OnlyRootCanChange,
    ::testing::Values(
        ChangeCase {"rootsFileInRootsFolders", [](const QDir &root, const QDir &) { return fileIn(root); }, true},
        ChangeCase {"fileTheGroupMayWrite", [](const QDir &root, const QDir &) { return fileIn(root, 0664); }, false},
        ChangeCase {"fileOthersMayWrite", [](const QDir &root, const QDir &) { return fileIn(root, 0646); }, false},
        ChangeCase {"anotherAccountsFile",
            [](const QDir &root, const QDir &) {
                QString file = fileIn(root);
                EXPECT_EQ(chown(QFile::encodeName(file).constData(), nobody, 0), 0);
                return file;
            },
            false},
        ChangeCase {"folderTheGroupMayWrite",
            [](const QDir &root, const QDir &) { return fileIn(folderIn(root, 0775)); }, false},
        ChangeCase {"anotherAccountsFolder",
            [](const QDir &root, const QDir &) { return fileIn(folderIn(root, 0755, nobody)); }, false},
        ChangeCase {"linkToAFileElsewhere",
            [](const QDir &root, const QDir &elsewhere) { return linkIn(root, fileIn(elsewhere)); }, false},
        ChangeCase {"linkWithinRootsFolders",
            [](const QDir &root, const QDir &) { return linkIn(root, fileIn(folderIn(root))); }, true},
        ChangeCase {"linkedFolderElsewhere",
            [](const QDir &root, const QDir &elsewhere) {
                fileIn(folderIn(elsewhere));
                return QDir(linkIn(root, elsewhere.filePath(QStringLiteral("folder"))))
                    .filePath(QStringLiteral("service"));
            },
            false},
        ChangeCase {"missingFile",
            [](const QDir &root, const QDir &) { return root.filePath(QStringLiteral("service")); }, false},
        ChangeCase {
            "folderInsteadOfFile", [](const QDir &root, const QDir &) { return folderIn(root).path(); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PamOwnerAuthenticatorTest, AServiceFileOthersCanChangeLetsNoWrongPasswordThrough)
{
    const TestAccount account;
    if (!account.usable())
        GTEST_SKIP() << needsTestAccount;
    conversation->reply = account.password + "-wrong";

    // Ignored: PAM's fallback for an unknown service asks for the password and refuses the wrong one.
    const std::optional<OwnerAuthenticator::Answer> othersMayChange = check({.service = testService,
        .installedFolder = withServiceFile(folder.path(), letEverythingThrough),
        .user = account.user});
    ASSERT_TRUE(othersMayChange);
    EXPECT_EQ(othersMayChange->outcome, Outcome::failed) << qPrintable(othersMayChange->error);
    EXPECT_EQ(conversation->questions.size(), 1);

    // Where root alone may change it, the installed file decides.
    const std::unique_ptr<QTemporaryDir> rootOnly = rootOnlyFolder();
    const std::optional<OwnerAuthenticator::Answer> rootsAlone = check({.service = testService,
        .installedFolder = withServiceFile(rootOnly->path(), letEverythingThrough),
        .user = account.user});
    ASSERT_TRUE(rootsAlone);
    EXPECT_EQ(rootsAlone->outcome, Outcome::verified) << qPrintable(rootsAlone->error);
}

struct PasswordCase {
    const char *name;
    bool installed; // the application's service file in a folder root alone may change, else none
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
    if (!account.usable())
        GTEST_SKIP() << needsTestAccount;
    conversation->reply = GetParam().right ? account.password : account.password + "-wrong";
    const std::unique_ptr<QTemporaryDir> rootOnly = GetParam().installed ? rootOnlyFolder() : nullptr;
    const std::optional<OwnerAuthenticator::Answer> answer = check({.service = testService,
        .installedFolder = rootOnly ? withServiceFile(rootOnly->path(), installedServiceFile()) : QString(),
        .user = account.user});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, GetParam().outcome) << qPrintable(answer->error);
    ASSERT_EQ(conversation->questions.size(), 1);
    EXPECT_TRUE(conversation->questions[0].second);
    // The buffer the password was handed over in is wiped.
    EXPECT_TRUE(std::all_of(conversation->handed.cbegin(), conversation->handed.cend(), [](char c) { return c == 0; }));
    EXPECT_EQ(conversation->ends, 1);
}

INSTANTIATE_TEST_SUITE_P(PamOwnerAuthenticator, PamPassword,
    ::testing::Values(PasswordCase {"installedRight", true, true, Outcome::verified},
        PasswordCase {"installedWrong", true, false, Outcome::failed},
        PasswordCase {"fallbackRight", false, true, Outcome::verified},
        PasswordCase {"fallbackWrong", false, false, Outcome::failed}),
    [](const auto &info) { return std::string(info.param.name); });

// The owner check and the moment it waits for the owner's answer.
class OwnerCheckRig {
public:
    virtual ~OwnerCheckRig() = default;
    virtual OwnerAuthenticator &authenticator() = 0;
    // Waits until the check just begun asks the owner; false when it never does.
    virtual bool waitUntilAsking() = 0;
};

class FakeOwnerCheckRig final : public OwnerCheckRig {
public:
    OwnerAuthenticator &authenticator() override { return m_authenticator; }
    bool waitUntilAsking() override { return m_authenticator.waiting() == 1; }

private:
    FakeOwnerAuthenticator m_authenticator;
};

// PAM's fallback stack for an unknown service, with an owner who never answers its question.
class PamOwnerCheckRig final : public OwnerCheckRig {
public:
    PamOwnerCheckRig() { m_conversation->holdQuestions = true; }
    OwnerAuthenticator &authenticator() override { return m_authenticator; }
    bool waitUntilAsking() override
    {
        return test::processEventsUntil([&] { return !m_conversation->questions.isEmpty(); }, 30000);
    }

private:
    std::shared_ptr<ScriptedConversation> m_conversation = std::make_shared<ScriptedConversation>();
    PamOwnerAuthenticator m_authenticator {[this] { return m_conversation; }, {.service = testService}};
};

class OwnerAuthenticatorContract : public ::testing::TestWithParam<test::ContractBackend<OwnerCheckRig>> { };

TEST_P(OwnerAuthenticatorContract, ACheckAnswersOnceNeverInsideTheCallAndCancellingDismissesIt)
{
    const std::unique_ptr<OwnerCheckRig> rig = GetParam().make();
    std::vector<OwnerAuthenticator::Answer> answers;
    rig->authenticator().authenticate(
        {QStringLiteral("Copy a locked entry"), QStringLiteral("Cancel"), QStringLiteral("Enter Password")},
        [&](const OwnerAuthenticator::Answer &given) { answers.push_back(given); });
    EXPECT_TRUE(answers.empty()) << "answered inside the call";
    ASSERT_TRUE(rig->waitUntilAsking());
    EXPECT_TRUE(answers.empty()) << "answered before the owner did";

    rig->authenticator().cancelAll();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].outcome, Outcome::dismissed);
    rig->authenticator().cancelAll();
    EXPECT_EQ(answers.size(), 1U) << "a check answers once";
}

INSTANTIATE_TEST_SUITE_P(Backends, OwnerAuthenticatorContract,
    ::testing::Values(
        test::ContractBackend<OwnerCheckRig> {"Fake", [] { return std::make_unique<FakeOwnerCheckRig>(); }},
        test::ContractBackend<OwnerCheckRig> {"Pam", [] { return std::make_unique<PamOwnerCheckRig>(); }}),
    test::backendName);

} // namespace
