#include "panel/ToastPresenter.h"

#include "support/ManualScheduler.h"
#include "theme/LanguageManager.h"

#include <gtest/gtest.h>

namespace korvalt {
namespace {

class ToastPresenterTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    ToastPresenter toasts {scheduler};
};

TEST_F(ToastPresenterTest, ShowsTheLookedUpTextUntilItsTimeIsUp)
{
    toasts.show(Toasts::copied);
    EXPECT_EQ(toasts.toast(), localized(QStringLiteral("message.copied")));
    EXPECT_NE(toasts.toast(), QStringLiteral("message.copied")); // the text, not the key
    scheduler.advance(1.499);
    EXPECT_TRUE(toasts.toast());
    scheduler.advance(0.001);
    EXPECT_FALSE(toasts.toast());
}

TEST_F(ToastPresenterTest, AnEarlierToastsHideTakesALaterToastAwayBeforeItsTime)
{
    toasts.show(Toasts::copied); // hides at 1.5 s
    scheduler.advance(1.0);
    toasts.show(Toasts::itemRemoved); // its own hide at 2.5 s
    EXPECT_EQ(toasts.toast(), localized(QStringLiteral("message.itemRemoved")));
    scheduler.advance(0.5);
    EXPECT_FALSE(toasts.toast());

    // A toast shown after both hides ran stays its full time.
    scheduler.advance(1.0);
    toasts.show(Toasts::authUnavailable);
    scheduler.advance(2.4);
    EXPECT_TRUE(toasts.toast());
}

TEST_F(ToastPresenterTest, TellsObserversOfEveryChangeOnly)
{
    int changes = 0;
    QObject::connect(&toasts, &ToastPresenter::toastChanged, [&changes] { ++changes; });
    toasts.show(Toasts::pasted);
    scheduler.advance(1.2);
    scheduler.advance(5); // nothing left to hide
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace korvalt
