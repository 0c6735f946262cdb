#include "app/OwnerAuthenticationDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace korvalt;

namespace {

class OwnerAuthenticationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.begin({QStringLiteral("Authenticate to copy a locked item"), QStringLiteral("Cancel"),
                         QStringLiteral("Enter Password")},
            [this] { ++dismissals; });
    }

    void askForPassword()
    {
        dialog.ask(
            QStringLiteral("Password:"), true, [this](QByteArray &reply) { replies.append(QString::fromUtf8(reply)); });
    }

    OwnerAuthenticationDialog dialog;
    int dismissals = 0;
    QStringList replies;
};

TEST_F(OwnerAuthenticationDialogTest, ShowsTheReasonAndTheTwoTitledButtons)
{
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.passwordButton()->text(), QStringLiteral("Enter Password"));
    EXPECT_TRUE(dialog.findChildren<QLabel *>().constFirst()->text().contains(QStringLiteral("locked item")));
    // Nothing to answer until the check asks: a fingerprint reader may come first.
    EXPECT_FALSE(dialog.field()->isEnabled());
    EXPECT_FALSE(dialog.passwordButton()->isEnabled());
    // Return typed ahead reaches the cancel button, which does not take it.
    QTest::keyClick(dialog.cancelButton(), Qt::Key_Return);
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(OwnerAuthenticationDialogTest, HandsOverTheSecretOnceAndKeepsNothing)
{
    askForPassword();
    EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(dialog.field(), QStringLiteral("hunter2"));
    QTest::mouseClick(dialog.passwordButton(), Qt::LeftButton);
    QTest::keyClick(dialog.field(), Qt::Key_Return); // a second submit has nothing to answer
    EXPECT_EQ(replies, QStringList {QStringLiteral("hunter2")});
    EXPECT_TRUE(dialog.field()->text().isEmpty());
    EXPECT_FALSE(dialog.field()->isEnabled());
    EXPECT_EQ(dismissals, 0);

    dialog.ask(
        QStringLiteral("Login:"), false, [this](QByteArray &reply) { replies.append(QString::fromUtf8(reply)); });
    EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Normal);
    QTest::keyClicks(dialog.field(), QStringLiteral("owner"));
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_EQ(replies.last(), QStringLiteral("owner"));
}

// In the active window the typed password goes out with Return, and nothing else: the keystroke
// must not go on to the cancel button, which takes the focus once the field is disabled.
TEST_F(OwnerAuthenticationDialogTest, ReturnInTheFieldAnswersWithoutDismissingTheCheck)
{
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    askForPassword();
    ASSERT_TRUE(dialog.field()->hasFocus());
    QTest::keyClicks(dialog.field(), QStringLiteral("hunter2"));
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_EQ(replies, QStringList {QStringLiteral("hunter2")});
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(OwnerAuthenticationDialogTest, ShowsInformationAndErrorLinesAsPlainText)
{
    dialog.tell(QStringLiteral("Place your finger on the reader"), false);
    EXPECT_TRUE(dialog.messages()->isVisibleTo(&dialog));
    dialog.tell(QStringLiteral("<b>Too many attempts</b>"), true);
    EXPECT_EQ(dialog.messages()->text(), QStringLiteral("<b>Too many attempts</b>"));
    EXPECT_EQ(dialog.messages()->textFormat(), Qt::PlainText);
}

struct DismissalCase {
    const char *name;
    std::function<void(OwnerAuthenticationDialog &)> dismiss;
};

void PrintTo(const DismissalCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class OwnerAuthenticationDismissal : public OwnerAuthenticationDialogTest,
                                     public ::testing::WithParamInterface<DismissalCase> { };

TEST_P(OwnerAuthenticationDismissal, DismissesTheCheckOnceAndAnswersNothing)
{
    askForPassword();
    QTest::keyClicks(dialog.field(), QStringLiteral("half typed"));
    GetParam().dismiss(dialog);
    GetParam().dismiss(dialog);
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(replies.isEmpty());
    EXPECT_FALSE(dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(OwnerAuthenticationDialog, OwnerAuthenticationDismissal,
    ::testing::Values(DismissalCase {"cancelButton",
                          [](OwnerAuthenticationDialog &d) { QTest::mouseClick(d.cancelButton(), Qt::LeftButton); }},
        DismissalCase {"escape", [](OwnerAuthenticationDialog &d) { QTest::keyClick(d.field(), Qt::Key_Escape); }},
        DismissalCase {"windowClosed", [](OwnerAuthenticationDialog &d) { d.QWidget::close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OwnerAuthenticationDialogTest, EndingTheCheckHidesTheWindowWithoutDismissingIt)
{
    askForPassword();
    QTest::keyClicks(dialog.field(), QStringLiteral("typed"));
    dialog.end();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.field()->text().isEmpty());
    EXPECT_EQ(dismissals, 0);
}

struct PlacementCase {
    const char *name;
    QRect frame;
    QRect available;
    QPoint expected;
};

void PrintTo(const PlacementCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class DialogPlacement : public ::testing::TestWithParam<PlacementCase> { };

// A dialog of 380 x 200.
TEST_P(DialogPlacement, OpensBesideTheWindowWhereThereIsRoom)
{
    EXPECT_EQ(besideFrame(GetParam().frame, QSize(380, 200), GetParam().available), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(OwnerAuthenticationDialog, DialogPlacement,
    ::testing::Values(PlacementCase {"rightOfACentredPanel", {750, 230, 420, 620}, {0, 30, 1920, 1050}, {1178, 230}},
        PlacementCase {"leftOfAPanelAtTheRightEdge", {1500, 230, 420, 620}, {0, 30, 1920, 1050}, {1112, 230}},
        PlacementCase {"topKeptOnTheScreen", {750, 990, 420, 620}, {0, 30, 1920, 1050}, {1178, 880}},
        PlacementCase {
            "overTheLowerPartOfAWidePanelOnASmallScreen", {112, 40, 800, 700}, {0, 30, 1024, 738}, {321, 540}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
