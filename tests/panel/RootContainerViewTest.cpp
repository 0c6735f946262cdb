#include "panel/RootContainerView.h"

#include "PanelTestSupport.h"
#include "panel/ClipboardListState.h"
#include "panel/HeaderView.h"
#include "panel/SymbolButton.h"
#include "platform/fake/FakePasteboard.h"
#include "support/IsolatedSettings.h"
#include "support/ManualScheduler.h"
#include "theme/LanguageManager.h"
#include "theme/ThemeManager.h"

#include <QTest>

#include <gtest/gtest.h>

namespace korvalt {
namespace {

using Status = AuthenticationManager::Result::Status;

class RootContainerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeManager::shared().setCurrentTheme(ThemeMode::light);
        LanguageManager::shared().setCurrentLanguage(AppLanguage::en);
    }
    void TearDown() override
    {
        ThemeManager::shared().setCurrentTheme(ThemeMode::light);
        LanguageManager::shared().setCurrentLanguage(AppLanguage::system);
    }

    PanelHost host()
    {
        PanelHost host;
        host.paste = [this](const ClipboardItem &item) { pasted.append(item); };
        host.requestUnlock
            = [this](const ClipboardItem &item, const QString &reason, const AuthenticationManager::Completion &done) {
                  reasons.append(reason);
                  done({item.locked ? Status::cancelled : Status::success, std::nullopt});
              };
        host.keepUnlocked = [this](const ClipboardItem &item) { keptUnlocked.append(item.id); };
        return host;
    }

    test::IsolatedSettings settings;
    test::StoreFixture fixture;
    test::ManualScheduler scheduler;
    platform::FakePasteboard pasteboard;
    QList<ClipboardItem> pasted;
    QStringList reasons;
    QList<QUuid> keptUnlocked;
    RootContainerView root {{*fixture.store, pasteboard, scheduler}, host()};
};

TEST_F(RootContainerViewTest, TheHeaderSwitchesBetweenTheListAndTheSettingsScreen)
{
    root.resize(420, 620);
    root.show();
    EXPECT_EQ(root.currentView(), ViewState::clipboard);
    EXPECT_EQ(root.header()->title(), localized(QStringLiteral("header.clipboard")));
    EXPECT_STREQ(root.header()->button()->symbol().name(), "gearshape");
    EXPECT_EQ(root.header()->button()->toolTip(), localized(QStringLiteral("accessibility.settings")));
    ASSERT_TRUE(root.list());

    QTest::mouseClick(root.header()->button(), Qt::LeftButton);
    EXPECT_EQ(root.currentView(), ViewState::settings);
    EXPECT_EQ(root.header()->title(), localized(QStringLiteral("settings.title")));
    EXPECT_STREQ(root.header()->button()->symbol().name(), "xmark");
    EXPECT_EQ(root.header()->button()->toolTip(), localized(QStringLiteral("action.close")));
    EXPECT_FALSE(root.list()); // no list, so no toasts while the settings are on view

    QTest::mouseClick(root.header()->button(), Qt::LeftButton);
    EXPECT_EQ(root.currentView(), ViewState::clipboard);
    EXPECT_TRUE(root.list());
}

TEST_F(RootContainerViewTest, AThemeOrLanguageChangeRebuildsTheContentButKeepsTheScreen)
{
    EXPECT_EQ(root.identity(), "light-en");
    root.list()->state().setQuery(QStringLiteral("typed"));
    ThemeManager::shared().setCurrentTheme(ThemeMode::light); // the same theme again: nothing to rebuild
    EXPECT_EQ(root.list()->state().query(), "typed");

    LanguageManager::shared().setCurrentLanguage(AppLanguage::es);
    EXPECT_EQ(root.identity(), "light-es");
    EXPECT_EQ(root.list()->state().query(), ""); // a fresh list
    EXPECT_EQ(root.header()->title(), localized(QStringLiteral("header.clipboard")));

    root.navigate(ViewState::settings);
    ThemeManager::shared().setCurrentTheme(ThemeMode::dark);
    EXPECT_EQ(root.identity(), "dark-es");
    EXPECT_EQ(root.currentView(), ViewState::settings);
    EXPECT_STREQ(root.header()->button()->symbol().name(), "xmark");
}

TEST_F(RootContainerViewTest, TheListsCallbacksReachTheStoreAndTheHost)
{
    const QList<ClipboardItem> items = test::texts({"one", "two"});
    fixture.setHistory(items);
    const ListCallbacks callbacks = root.listCallbacks();

    callbacks.onLock(items[1]);
    EXPECT_TRUE(fixture.store->items()[1].locked);

    callbacks.onPasteAndClose(items[0]);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0], items[0]);

    callbacks.onUnlock(items[1]);
    EXPECT_EQ(keptUnlocked, QList<QUuid>({items[1].id}));

    std::optional<Status> answer;
    callbacks.onRequestUnlock(items[0], QStringLiteral("why"), [&answer](auto result) { answer = result.status; });
    EXPECT_EQ(answer, Status::success);
    EXPECT_EQ(reasons, QStringList({"why"}));
}

} // namespace
} // namespace korvalt
