#include "settings/SettingsContentView.h"

#include "FakeSettingsHost.h"
#include "integration/ExclusionSettings.h"
#include "platform/KeyEventFlags.h"
#include "platform/fake/FakeKeyEventDecoder.h"
#include "settings/FlatCheckbox.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsViewModel.h"
#include "settings/ShortcutRecorderView.h"
#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"
#include "theme/LanguageManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace korvalt;
using Mode = AutoCleanMode;

namespace {

class SettingsContentViewTest : public ::testing::Test {
protected:
    SettingsContentViewTest() { host.decoder = &decoder; }

    SettingsContentView &screen()
    {
        if (!m_screen) {
            m_screen = std::make_unique<SettingsContentView>(model);
            m_screen->show();
            host.calls.clear();
        }
        return *m_screen;
    }

    template<typename T = QAbstractButton> T *find(const char *name)
    {
        return screen().findChild<T *>(QString::fromLatin1(name));
    }

    // Records a shortcut through the panel-shortcut recorder, as the user does.
    void record(const platform::DecodedKey &key)
    {
        auto *recorder = find<ShortcutRecorderView>("shortcutRecorder");
        recorder->beginRecording();
        decoder.answer = key;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::sendEvent(recorder, &press);
    }

    // The screen goes away as the panel leaves it (the header's back button, a theme change).
    void closeScreen() { m_screen.reset(); }

    int passes() const { return int(host.callsOf(QStringLiteral("updateShortcut")).size()); }

    test::IsolatedSettings isolated;
    platform::FakeKeyEventDecoder decoder;
    test::FakeSettingsHost host;
    SettingsViewModel model {host};

private:
    std::unique_ptr<SettingsContentView> m_screen;
};

TEST_F(SettingsContentViewTest, NineSectionsInOrder)
{
    QStringList titles;
    for (const SettingsSection *section : screen().findChildren<SettingsSection *>())
        titles.append(section->title());
    QStringList expected;
    for (const char *key : {"appearance.title", "settings.language", "settings.shortcut.open", "settings.shortcut.cut",
             "permission.title", "privacy.title", "sync.title", "autoClean.title", "about.title"})
        expected.append(localized(QString::fromLatin1(key)));
    EXPECT_EQ(titles, expected);
}

TEST_F(SettingsContentViewTest, ARecordedShortcutIsAppliedWithTheHotKeyReleasedWhileRecording)
{
    record({11, platform::EventFlags::command | platform::EventFlags::shift});
    EXPECT_EQ(host.calls.mid(0, 3),
        (QStringList {"setPanelHotKeySuspended 1", "setPanelHotKeySuspended 0", "updateShortcut Ctrl+Shift+B"}));
    EXPECT_EQ(host.liveShortcut, (Shortcut {11, CarbonModifier::command | CarbonModifier::shift}));
    EXPECT_EQ(find<ShortcutRecorderView>("shortcutRecorder")->displayedText(), QStringLiteral("Ctrl+Shift+B"));
    EXPECT_FALSE(screen().isShowingAlert());
}

TEST_F(SettingsContentViewTest, AScreenLeftWhileRecordingGivesTheHotKeyBack)
{
    find<ShortcutRecorderView>("shortcutRecorder")->beginRecording();
    closeScreen();
    EXPECT_EQ(host.calls, (QStringList {"setPanelHotKeySuspended 1", "setPanelHotKeySuspended 0"}));
}

TEST_F(SettingsContentViewTest, ARefusedShortcutShowsOneAlertAndTheLiveShortcutAgain)
{
    host.refused = {QStringLiteral("Ctrl+Shift+B")};
    record({11, platform::EventFlags::command | platform::EventFlags::shift});

    EXPECT_TRUE(screen().isShowingAlert());
    const QList<QMessageBox *> alerts = screen().findChildren<QMessageBox *>();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->text(), localized(QStringLiteral("alert.shortcutFailed")));
    EXPECT_EQ(find<ShortcutRecorderView>("shortcutRecorder")->displayedText(), QStringLiteral("Ctrl+Alt+V"));
    alerts[0]->buttons().first()->click();
    EXPECT_FALSE(screen().isShowingAlert());
}

TEST_F(SettingsContentViewTest, RestoreDefaultWithTheDefaultStagedChangesNothing)
{
    screen().findChildren<QAbstractButton *>(QStringLiteral("restoreDefault")).first()->click();
    EXPECT_EQ(passes(), 0);
    host.liveShortcut = {40, CarbonModifier::command};
    model.reload();
    host.calls.clear();
    screen().findChildren<QAbstractButton *>(QStringLiteral("restoreDefault")).first()->click();
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(host.liveShortcut, (Shortcut {9, CarbonModifier::command | CarbonModifier::option}));
}

TEST_F(SettingsContentViewTest, TheCutRowComesAndGoesWithTheCutSwitch)
{
    auto *cutRecorder = find<ShortcutRecorderView>("cutShortcutRecorder");
    EXPECT_TRUE(cutRecorder->isVisibleTo(&screen()));
    find<FlatCheckbox>("globalCut")->click();
    EXPECT_FALSE(host.liveGlobalCut);
    EXPECT_FALSE(find<FlatCheckbox>("globalCut")->isOn());
    EXPECT_FALSE(cutRecorder->isVisibleTo(&screen()));
}

TEST_F(SettingsContentViewTest, AScreenIsBuiltWithTheLiveValuesBeforeItIsShown)
{
    host.liveGlobalCut = false;
    SettingsContentView hidden(model);
    EXPECT_FALSE(hidden.findChild<FlatCheckbox *>(QStringLiteral("globalCut"))->isOn());
    EXPECT_TRUE(host.calls.filter(QStringLiteral("update")).isEmpty()) << "nothing is applied before it shows";
}

TEST_F(SettingsContentViewTest, APanelReopenedOnTheScreenStagesTheLiveValuesAgain)
{
    SettingsContentView &shown = screen();
    shown.hide(); // the panel hides while on the settings screen
    host.liveGlobalCut = false; // turned off after a tap failure
    host.liveAutoClean.lastRunAt = host.clock.now(); // a clean ran meanwhile
    shown.show();
    EXPECT_FALSE(model.globalCutEnabled());
    EXPECT_FALSE(find<FlatCheckbox>("globalCut")->isOn());
    EXPECT_EQ(model.autoCleanSettings(), host.liveAutoClean);

    // While hidden nothing is applied; shown again, a change is.
    shown.hide();
    model.setGlobalCutEnabled(true);
    EXPECT_FALSE(host.liveGlobalCut);
    shown.show();
    find<FlatCheckbox>("globalCut")->click();
    EXPECT_TRUE(host.liveGlobalCut);
}

TEST_F(SettingsContentViewTest, ModeSwitchesChangeOnlyTheirOwnMode)
{
    host.liveAutoClean.modes = {Mode::weekly};
    host.liveAutoClean.lastWeeklyRunAt = host.clock.now();
    model.reload();
    auto *daily = find<FlatCheckbox>("daily");
    daily->click();
    EXPECT_EQ(host.liveAutoClean.modes, (std::set<Mode> {Mode::daily, Mode::weekly}));
    EXPECT_TRUE(daily->isOn());
    daily->click();
    EXPECT_EQ(host.liveAutoClean.modes, std::set<Mode> {Mode::weekly});
    find<FlatCheckbox>("confirm")->click();
    EXPECT_TRUE(host.liveAutoClean.confirm);
    EXPECT_EQ(passes(), 3);
}

TEST_F(SettingsContentViewTest, WhereKeysCannotBeHeldBackNeitherTheCutShortcutNorItsPermissionIsOffered)
{
    host.holdsBackKeys = false;
    host.liveGlobalCut = true;
    QStringList titles;
    for (const SettingsSection *section : screen().findChildren<SettingsSection *>())
        titles.append(section->title());
    EXPECT_FALSE(titles.contains(localized(QStringLiteral("settings.shortcut.cut"))));
    EXPECT_EQ(titles.size(), 8);
    EXPECT_EQ(find("globalCut"), nullptr);
    EXPECT_EQ(find<ShortcutRecorderView>("cutShortcutRecorder"), nullptr);
    EXPECT_EQ(find("openKeyboardSettings"), nullptr);
    for (const QLabel *label : screen().findChildren<QLabel *>()) {
        EXPECT_NE(label->text(), localized(QStringLiteral("permission.inputMonitoring.settingsHint")));
        EXPECT_NE(label->text(), localized(QStringLiteral("settings.globalCut.permission")));
    }
    EXPECT_NE(find<QWidget>("accessibilityRow"), nullptr) << "the Accessibility row stays";

    // The cut values stay as they are, also through a pass.
    record({19, platform::EventFlags::command | platform::EventFlags::shift});
    EXPECT_EQ(passes(), 1);
    EXPECT_TRUE(host.liveGlobalCut);
    EXPECT_EQ(host.liveCutShortcut, (Shortcut {7, CarbonModifier::command}));
}

TEST_F(SettingsContentViewTest, TheAccessibilityRowFollowsTheTrustTest)
{
    host.trusted = false;
    EXPECT_FALSE(screen().accessibilityGranted());
    ASSERT_NE(find("grantAccessibility"), nullptr);
    find("grantAccessibility")->click();
    EXPECT_EQ(host.callsOf(QStringLiteral("trust prompt")).size(), 1);

    host.trusted = true;
    screen().refreshAccessibility();
    EXPECT_TRUE(screen().accessibilityGranted());
    EXPECT_EQ(find("grantAccessibility"), nullptr);
}

TEST_F(SettingsContentViewTest, KeyboardSettingsAreOfferedOnlyWhereTheDesktopHasThem)
{
    find("openKeyboardSettings")->click();
    EXPECT_EQ(host.callsOf(QStringLiteral("openKeyboardSettings")).size(), 1);
    host.keyboardSettings = false;
    SettingsContentView bare(model);
    EXPECT_EQ(bare.findChild<QAbstractButton *>(QStringLiteral("openKeyboardSettings")), nullptr);
}

TEST_F(SettingsContentViewTest, AboutChecksForUpdates)
{
    find("checkUpdates")->click();
    EXPECT_EQ(host.callsOf(QStringLiteral("checkForUpdates")).size(), 1);
}

TEST_F(SettingsContentViewTest, TheSyncSwitchDrivesTheCoordinatorAndTheLineShowsItsState)
{
    auto *status = find<QWidget>("syncStatus");
    const auto statusText = [this] { return find<QLabel>("syncStatusText")->text(); };
    EXPECT_FALSE(status->isVisibleTo(&screen())) << "switched off: no status line";

    find<FlatCheckbox>("syncEnabled")->click();
    EXPECT_TRUE(host.sync.syncEnabled());
    EXPECT_TRUE(find<FlatCheckbox>("syncEnabled")->isOn());
    EXPECT_TRUE(status->isVisibleTo(&screen()));
    EXPECT_EQ(statusText(), localized(QStringLiteral("sync.checking")));

    host.clock.advance(0);
    host.cloud.answerPending();
    EXPECT_EQ(host.sync.syncState(), CloudSyncCoordinator::SyncState::idle());
    EXPECT_EQ(statusText(), localized(QStringLiteral("sync.idle")));

    host.cloud.accountError = platform::CloudError {.localizedDescription = QStringLiteral("The network is down")};
    host.sync.setSyncEnabled(true);
    host.clock.advance(0);
    host.cloud.answerPending();
    EXPECT_EQ(statusText(), QStringLiteral("The network is down"));

    find<FlatCheckbox>("syncEnabled")->click();
    EXPECT_FALSE(host.sync.syncEnabled());
    EXPECT_FALSE(status->isVisibleTo(&screen()));
}

// Why a text on view is cut, or nothing when it fits: a label's text needs more room than it has,
// a control is narrower than its text asks for, or a field narrower than its placeholder.
QString cutText(QWidget &widget)
{
    const QString name = QString::fromLatin1(widget.metaObject()->className()) + QLatin1Char(' ');
    if (auto *label = qobject_cast<QLabel *>(&widget); label && !label->text().isEmpty()) {
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
        return needed.width() <= room.width() && needed.height() <= room.height() ? QString() : name + label->text();
    }
    if (auto *field = qobject_cast<QLineEdit *>(&widget)) {
        const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText()) + 8;
        return needed <= field->width() ? QString() : name + field->placeholderText();
    }
    if (auto *recorder = qobject_cast<ShortcutRecorderView *>(&widget)) {
        const int needed = recorder->fontMetrics().horizontalAdvance(recorder->displayedText()) + 2 * 12;
        return needed <= recorder->width() ? QString() : name + recorder->displayedText();
    }
    if (qobject_cast<QAbstractButton *>(&widget)) {
        const bool fits = widget.hasHeightForWidth() ? widget.heightForWidth(widget.width()) <= widget.height()
                                                     : widget.sizeHint().width() <= widget.width();
        return fits ? QString() : name + widget.objectName();
    }
    return {};
}

// What on the screen runs off its side or has its text cut; empty when everything fits.
QStringList overflows(SettingsContentView &screen)
{
    QWidget *content = screen.widget();
    QStringList found;
    if (content->width() > screen.viewport()->width())
        found.append(QStringLiteral("the screen is wider than the panel"));
    for (QWidget *widget : content->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(content))
            continue;
        const QRect onScreen(widget->mapTo(content, QPoint(0, 0)), widget->size());
        if (onScreen.right() > screen.viewport()->width() - 1)
            found.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
                + widget->objectName() + QStringLiteral(" runs off the side"));
        if (const QString cut = cutText(*widget); !cut.isEmpty())
            found.append(cut + QStringLiteral(" is cut"));
    }
    return found;
}

TEST_F(SettingsContentViewTest, EveryTextFitsAtTheNarrowestPanelInEveryLanguage)
{
    host.trusted = false;
    host.liveShortcut = {121, 0x1B00}; // the longest name: Ctrl+Alt+Shift+Super+Page Down
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::ptBR, AppLanguage::es}) {
        LanguageManager::shared().setCurrentLanguage(language);
        SettingsViewModel model(host);
        SettingsContentView screen(model);
        screen.resize(320, 900); // the panel's minimum width
        screen.show();
        // The rows settle over a few layout passes, stacking where they must. Each pass is an
        // event of its own, which a loaded machine can deliver some turns of the loop later: the
        // screen is judged once it fits (or when the wait gives up), not once its width is right.
        test::processEventsUntil([&] { return overflows(screen).isEmpty(); });
        EXPECT_EQ(overflows(screen).join(QStringLiteral("; ")), QString()) << rawValue(language).toStdString();
    }
    LanguageManager::shared().setCurrentLanguage(AppLanguage::system);
}

} // namespace
