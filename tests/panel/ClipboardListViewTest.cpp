#include "panel/ClipboardListView.h"

#include "PanelTestSupport.h"
#include "core/NotificationCenter.h"
#include "panel/ClipboardCard.h"
#include "panel/ClipboardListState.h"
#include "panel/ClipboardToolbar.h"
#include "panel/FilterChip.h"
#include "panel/HistoryRowsView.h"
#include "panel/ToastPresenter.h"
#include "panel/ToastView.h"
#include "platform/fake/FakePasteboard.h"
#include "support/ManualAnimationClock.h"
#include "support/ManualScheduler.h"
#include "theme/LanguageManager.h"
#include "theme/Theme.h"
#include "theme/ThemeManager.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace korvalt {
namespace {

using Status = AuthenticationManager::Result::Status;

class ClipboardListViewTest : public ::testing::Test {
protected:
    std::unique_ptr<ClipboardListView> makeView()
    {
        ListCallbacks callbacks;
        callbacks.onPasteAndClose = [this](const ClipboardItem &item) { pasted.append(item); };
        callbacks.onLock = [](const ClipboardItem &) {};
        callbacks.onUnlock = [](const ClipboardItem &) {};
        // Entries that are not locked pass at once, as the lock coordinator lets them.
        callbacks.onRequestUnlock
            = [](const ClipboardItem &, const QString &, const AuthenticationManager::Completion &done) {
                  done({Status::success, std::nullopt});
              };
        auto view = std::make_unique<ClipboardListView>(
            ListEnvironment {*fixture.store, pasteboard, scheduler}, std::move(callbacks));
        view->resize(420, 560);
        view->show();
        return view;
    }

    void press(Qt::Key key) { QTest::keyClick(view->rows(), key); }

    test::StoreFixture fixture;
    test::ManualScheduler scheduler;
    platform::FakePasteboard pasteboard;
    QList<ClipboardItem> pasted;
    std::unique_ptr<ClipboardListView> view = makeView();
};

TEST_F(ClipboardListViewTest, TheEmptyStatesFollowTheSearchTextAndGiveWayToRows)
{
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_EQ(view->emptyTitle(), localized(QStringLiteral("empty.noItems")));
    const auto inkOfSymbol = [this] {
        int ink = 0;
        for (const QLabel *label : view->emptyState()->findChildren<QLabel *>()) {
            const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        return ink;
    };
    EXPECT_GT(inkOfSymbol(), 100) << "the empty history shows no symbol";

    fixture.store->add(ClipboardItem::makeText(QStringLiteral("first copy")));
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->rows()->isVisible());
    EXPECT_EQ(view->rows()->rowCount(), 1);

    QTest::keyClicks(view->toolbar()->searchField(), QStringLiteral("zzz"));
    EXPECT_EQ(view->state().query(), "zzz");
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_EQ(view->emptyTitle(), localized(QStringLiteral("empty.noResults")));
    EXPECT_GT(inkOfSymbol(), 100) << "the empty search shows no symbol";
}

TEST_F(ClipboardListViewTest, KeysMoveTheSelectionAndReturnPastesTheSelectedEntry)
{
    fixture.setHistory(test::texts({"one", "two", "three"}));
    view->rows()->setFocus();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down); // no wrapping past the last row
    EXPECT_EQ(view->state().selectedIndex(), 2);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0].text(), "two");
    EXPECT_EQ(view->toasts().toast(), localized(QStringLiteral("message.pasted")));

    press(Qt::Key_Space);
    EXPECT_EQ(pasteboard.content().string, "two");
}

// Keys go where the toolkit sends them: to the widget with the focus.
void typeIntoFocus(const QString &keys)
{
    for (const QChar key : keys)
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
}

TEST_F(ClipboardListViewTest, TheListHasTheKeysAtOpeningAndTypingThereSearches)
{
    fixture.setHistory(test::texts({"alpha one", "beta two", "beta three"}));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->focusForOpening();
    EXPECT_TRUE(view->rows()->hasFocus());

    // A key that is a shortcut, not text, stays with the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(view->rows()->hasFocus());
    EXPECT_TRUE(view->state().query().isEmpty());

    typeIntoFocus(QStringLiteral("beta"));
    EXPECT_TRUE(view->toolbar()->searchField()->hasFocus());
    EXPECT_EQ(view->toolbar()->searchText(), "beta");
    EXPECT_EQ(view->rows()->rowCount(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0].text(), "beta two");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(view->rows()->hasFocus()) << "the down arrow in the search field goes back to the list";
    EXPECT_EQ(view->state().selectedIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_EQ(pasted[1].text(), "beta three");
}

TEST_F(ClipboardListViewTest, WithNoRowsOnViewTheSearchFieldHasTheKeysAtOpening)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->focusForOpening();
    EXPECT_TRUE(view->toolbar()->searchField()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pasted.isEmpty());
    EXPECT_TRUE(view->toolbar()->searchField()->hasFocus()) << "no list to go back to";
}

TEST_F(ClipboardListViewTest, TheSearchNarrowsTheRowsAndTheKindChipsFilterThem)
{
    QList<ClipboardItem> items = test::texts({"alpha", "beta", "gamma"});
    items.append(ClipboardItem::makeText(QStringLiteral("https://alpha.example"), ClipboardItem::Kind::link));
    fixture.setHistory(items);
    QTest::keyClicks(view->toolbar()->searchField(), QStringLiteral("ALPHA"));
    EXPECT_EQ(view->rows()->rowCount(), 2);
    QTest::mouseClick(view->toolbar()->chip(ClipboardItem::Kind::link), Qt::LeftButton);
    EXPECT_EQ(view->state().category(), ClipboardItem::Kind::link);
    EXPECT_EQ(view->rows()->rowCount(), 1);
}

TEST_F(ClipboardListViewTest, TheDeleteKeyAsksFirstAndTheAlertsDeleteButtonRemoves)
{
    fixture.setHistory(test::texts({"keep", "drop"}));
    view->rows()->setFocus();
    press(Qt::Key_Down);
    press(Qt::Key_Backspace);
    EXPECT_EQ(fixture.store->items().size(), 2);
    auto *alert = view->findChild<QMessageBox *>(QStringLiteral("deletionAlert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), localized(QStringLiteral("alert.deleteItem.title")));
    QAbstractButton *destructive = nullptr;
    for (QAbstractButton *button : alert->buttons()) {
        if (alert->buttonRole(button) == QMessageBox::DestructiveRole)
            destructive = button;
    }
    ASSERT_TRUE(destructive);
    EXPECT_EQ(destructive->text(), localized(QStringLiteral("delete")));
    destructive->click();
    ASSERT_EQ(fixture.store->items().size(), 1);
    EXPECT_EQ(fixture.store->items()[0].text(), "keep");
    EXPECT_EQ(view->toasts().toast(), localized(QStringLiteral("message.itemRemoved")));
}

TEST_F(ClipboardListViewTest, NotificationsBecomeToastsOnlyWhileTheListExists)
{
    NotificationCenter::defaultCenter().post(Notifications::encryptionFailed, {{"operation", "decrypt"}});
    EXPECT_EQ(view->toasts().toast(), localized(QStringLiteral("error.encryption.failed")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return view->toastView()->isVisible(); }));
    EXPECT_EQ(view->toastView()->text(), localized(QStringLiteral("error.encryption.failed")));
    scheduler.advance(2.5);
    EXPECT_FALSE(view->toasts().toast());

    NotificationCenter::defaultCenter().post(Notifications::autoPasteFailed);
    EXPECT_EQ(view->toasts().toast(), localized(QStringLiteral("permission.accessibility.title")));
    NotificationCenter::defaultCenter().post(Notifications::historySaveFailed, {{"reason", "No space left on device"}});
    EXPECT_EQ(view->toasts().toast(), localized(QStringLiteral("error.save.failed")));

    view.reset();
    NotificationCenter::defaultCenter().post(Notifications::historyCleaned); // no list, no one to tell
}

TEST_F(ClipboardListViewTest, OnlyRowsOnScreenOrAboutToBeAreBuiltAndACaptureBuildsOne)
{
    QList<ClipboardItem> items;
    for (int entry = 0; entry < 200; ++entry)
        items.append(ClipboardItem::makeText(QStringLiteral("entry %1").arg(entry)));
    fixture.setHistory(items);
    HistoryRowsView *rows = view->rows();
    EXPECT_EQ(rows->rowCount(), 200);
    const int built = rows->builtRowCount();
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 60);
    QWidget *second = rows->rowWidget(1);
    ASSERT_TRUE(second);

    fixture.store->add(ClipboardItem::makeText(QStringLiteral("new")));
    EXPECT_EQ(rows->rowCount(), Store::limit);
    // The old rows keep their widgets and move down one place.
    EXPECT_EQ(rows->rowWidget(2), second);

    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    EXPECT_TRUE(rows->rowWidget(rows->rowCount() - 1));
    EXPECT_FALSE(rows->rowWidget(0)); // dropped once far out of view
}

TEST_F(ClipboardListViewTest, MovingTheSelectionScrollsItsRowToTheMiddle)
{
    QList<ClipboardItem> items;
    for (int entry = 0; entry < 40; ++entry)
        items.append(ClipboardItem::makeText(QStringLiteral("entry %1").arg(entry)));
    fixture.setHistory(items);
    view->rows()->setFocus();
    for (int step = 0; step < 20; ++step)
        press(Qt::Key_Down);
    const QRect row = view->rows()->rowRect(20);
    const int middle = row.center().y() - view->rows()->viewport()->height() / 2;
    EXPECT_NEAR(view->rows()->scrollTarget(), middle, 1);
}

TEST_F(ClipboardListViewTest, AnExpandingRowGrowsStepByStepAndPushesTheRowsBelowItDown)
{
    test::ManualAnimationClock clock;
    fixture.setHistory(test::texts({"one\ntwo\nthree\nfour\nfive\nsix", "below"}));
    HistoryRowsView *rows = view->rows();
    auto *card = static_cast<ClipboardCard *>(rows->rowWidget(0));
    ASSERT_TRUE(card);
    const QRect collapsed = rows->rowRect(0);
    const int gap = rows->rowRect(1).top() - collapsed.bottom();
    const auto click
        = [card] { QTest::mouseClick(card, Qt::LeftButton, {}, card->contentText()->geometry().center()); };

    click();
    ASSERT_TRUE(card->isExpanded());
    clock.advanceBy(ClipboardCard::expandMs / 2);
    const int halfway = rows->rowRect(0).height();
    EXPECT_GT(halfway, collapsed.height());
    clock.advanceBy(ClipboardCard::expandMs);
    const QRect expanded = rows->rowRect(0);
    EXPECT_GT(expanded.height(), halfway);
    EXPECT_EQ(expanded.height(), card->heightForWidth(expanded.width()));
    EXPECT_EQ(card->height(), expanded.height());
    EXPECT_EQ(rows->rowRect(1).top() - expanded.bottom(), gap);

    click();
    clock.advanceBy(2 * ClipboardCard::expandMs);
    EXPECT_FALSE(card->isExpanded());
    EXPECT_EQ(rows->rowRect(0), collapsed);
    EXPECT_EQ(rows->rowRect(1).top() - collapsed.bottom(), gap);
}

TEST_F(ClipboardListViewTest, TheCopyToastMovesInToRestSixtyPointsBelowTheTopAndLeavesAfterItsTime)
{
    test::ManualAnimationClock clock;
    fixture.setHistory(test::texts({"one"}));
    view->rows()->setFocus();
    press(Qt::Key_Space);
    ToastView *toast = view->toastView();
    ASSERT_EQ(toast->text(), localized(QStringLiteral("message.copied")));

    clock.advanceBy(ToastPresenter::animationMs / 2);
    EXPECT_GT(toast->presence(), 0);
    EXPECT_LT(toast->presence(), 1);
    const int movingTop = toast->y();
    clock.advanceBy(ToastPresenter::animationMs);
    EXPECT_EQ(toast->presence(), 1);
    EXPECT_GT(toast->y(), movingTop);
    // At rest its outline is the first line in the border colour down the toast's middle.
    const QImage picture = view->grab().toImage();
    const int middle = toast->geometry().center().x();
    int outline = 0;
    while (outline < picture.height() && picture.pixelColor(middle, outline).rgb() != Theme::borderColor().rgb())
        ++outline;
    EXPECT_EQ(outline, ToastView::topInset);

    scheduler.advance(1.5);
    EXPECT_FALSE(view->toasts().toast());
    clock.advanceBy(ToastPresenter::animationMs);
    EXPECT_FALSE(toast->isVisible());
}

TEST_F(ClipboardListViewTest, RowAgesFollowTheClockAtEveryOpeningAndEachMinuteOnView)
{
    ClipboardItem older = ClipboardItem::makeText(QStringLiteral("older"));
    older.date = scheduler.now().addSecs(-30);
    ClipboardItem newer = ClipboardItem::makeText(QStringLiteral("newer"));
    newer.date = scheduler.now();
    fixture.setHistory({newer, older});
    const auto ages = [this] {
        QStringList texts;
        for (int row = 0; row < view->rows()->rowCount(); ++row)
            texts.append(static_cast<ClipboardCard *>(view->rows()->rowWidget(row))->ageText());
        return texts;
    };
    const QString justNow = localized(QStringLiteral("timestamp.justNow"));
    const auto minutesAgo = [](int minutes) { return LanguageManager::minutesAgo(minutes); };
    ASSERT_EQ(ages(), QStringList({justNow, justNow}));

    scheduler.advance(ClipboardListView::ageRefreshSeconds);
    EXPECT_EQ(ages(), QStringList({minutesAgo(1), minutesAgo(1)}));
    scheduler.advance(ClipboardListView::ageRefreshSeconds);
    EXPECT_EQ(ages(), QStringList({minutesAgo(2), minutesAgo(2)}));

    // Hidden, the list does no work; opened again, it shows the ages of the moment at once.
    view->hide();
    scheduler.advance(5 * 60 + 20);
    EXPECT_EQ(ages(), QStringList({minutesAgo(2), minutesAgo(2)}));
    view->show();
    EXPECT_EQ(ages(), QStringList({minutesAgo(7), minutesAgo(7)}));
}

TEST_F(ClipboardListViewTest, EveryToastShowsItsWholeTextAtRestInEveryLanguageDownToTheNarrowestPanel)
{
    test::ManualAnimationClock clock;
    const ToastSpec toasts[]
        = {Toasts::copied, Toasts::pasted, Toasts::itemRemoved, Toasts::itemLocked, Toasts::itemUnlocked,
            Toasts::transformApplied, Toasts::transformFailed, Toasts::authCancelled, Toasts::authUnavailable,
            Toasts::authFailed, Toasts::historyCleared, Toasts::autoPasteFailed, Toasts::encryptionFailed};
    const QFontMetricsF metrics(Theme::captionFont());
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::ptBR, AppLanguage::es}) {
        LanguageManager::shared().setCurrentLanguage(language);
        for (const int width : {420, 320}) {
            view->resize(width, 560);
            for (const ToastSpec &spec : toasts) {
                SCOPED_TRACE(
                    QStringLiteral("%1 at %2: %3").arg(rawValue(language)).arg(width).arg(spec.key).toStdString());
                view->toasts().show(spec);
                clock.advanceBy(ToastPresenter::animationMs);
                const ToastView *toast = view->toastView();
                ASSERT_EQ(toast->presence(), 1);
                const QRect room = toast->textRect();
                const QRectF needed = metrics.boundingRect(QRectF(room), ToastView::textFlags, toast->text());
                EXPECT_TRUE(QRectF(room).contains(needed)) << "the text needs more room than it is drawn in";
                EXPECT_GE(toast->x(), 0);
                EXPECT_LE(toast->geometry().right(), view->width() - 1);
            }
        }
    }
    LanguageManager::shared().setCurrentLanguage(AppLanguage::system);
}

TEST_F(ClipboardListViewTest, TheScrollBarIsAThumbInTheThemesGreyOverThePanelBackground)
{
    QList<ClipboardItem> items;
    for (int entry = 0; entry < 40; ++entry)
        items.append(ClipboardItem::makeText(QStringLiteral("entry %1").arg(entry)));
    fixture.setHistory(items);
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeManager::shared().setCurrentTheme(mode);
        view = makeView(); // built in the theme, as the root view rebuilds it
        const QScrollBar *bar = view->rows()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QImage picture = view->grab().toImage();
        const QRect area(bar->mapTo(view.get(), QPoint(0, 0)), bar->size());
        // Scrolled to the top: the thumb at the top, nothing but the background below it.
        EXPECT_EQ(picture.pixelColor(area.center().x(), area.top() + 12).rgb(), Theme::tertiaryTextColor().rgb())
            << int(mode);
        for (const int x : {area.left(), area.center().x(), area.right()})
            EXPECT_EQ(picture.pixelColor(x, area.bottom() - 2).rgb(), Theme::panelBackgroundColor().rgb()) << int(mode);
    }
}

} // namespace
} // namespace korvalt
