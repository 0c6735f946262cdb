#include "settings/SettingsContentView.h"
#include "settings/Labels.h"

#include "core/AppInfo.h"
#include "integration/ExclusionSettings.h"
#include "integration/ShortcutSettings.h"
#include "settings/ExclusionRulesEditor.h"
#include "settings/FittingRow.h"
#include "settings/FlatCapsuleButton.h"
#include "settings/FlatCheckbox.h"
#include "settings/FlatDivider.h"
#include "settings/LanguagePicker.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsViewModel.h"
#include "settings/ShortcutRecorderView.h"
#include "settings/ThemePicker.h"
#include "sync/CloudSyncCoordinator.h"
#include "theme/LanguageManager.h"
#include "theme/Symbols.h"
#include "theme/Theme.h"
#include "theme/ThemeManager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvalt {
namespace {

SettingsSection *section(const char *titleKey, QWidget *content)
{
    auto *card = new SettingsSection(localized(QString::fromLatin1(titleKey)));
    card->content()->addWidget(content);
    return card;
}

QWidget *column(std::initializer_list<QWidget *> children, int spacing)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return widget;
}

// What sync is doing, shown while it is switched on: an icon or a busy bar and a text of at most
// two lines; nothing for the disabled state.
class SyncStatusLine : public QWidget {
public:
    SyncStatusLine()
        : m_icon(new QLabel)
        , m_busy(new QProgressBar)
        , m_text(themedText(QString(), Theme::smallFont(), Theme::secondaryTextColor()))
    {
        setObjectName(QStringLiteral("syncStatus"));
        m_busy->setRange(0, 0);
        m_busy->setTextVisible(false);
        m_busy->setFixedSize(28, 6);
        m_text->setObjectName(QStringLiteral("syncStatusText"));
        m_text->setMaximumHeight(2 * QFontMetrics(Theme::smallFont()).lineSpacing());
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(m_icon);
        layout->addWidget(m_busy);
        layout->addWidget(m_text, 1);
    }

    void display(const CloudSyncCoordinator::SyncState &state)
    {
        using Case = CloudSyncCoordinator::SyncState::Case;
        const bool error = state.kind() == Case::error;
        const bool busy = state.kind() == Case::checking || state.kind() == Case::syncing;
        m_busy->setVisible(busy);
        m_icon->setVisible(error || state.kind() == Case::idle);
        if (m_icon->isVisibleTo(this)) {
            m_icon->setPixmap(
                symbolPixmap(error ? Symbol("exclamationmark.triangle.fill") : Symbol("checkmark.circle.fill"),
                    error ? Theme::dangerColor() : Theme::mutedAccentColor(), 10, devicePixelRatioF()));
        }
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, error ? Theme::dangerColor() : Theme::secondaryTextColor());
        m_text->setPalette(palette);
        switch (state.kind()) {
        case Case::idle:
            m_text->setText(localized(QStringLiteral("sync.idle")));
            break;
        case Case::checking:
            m_text->setText(localized(QStringLiteral("sync.checking")));
            break;
        case Case::syncing:
            m_text->setText(localized(QStringLiteral("sync.syncing")));
            break;
        case Case::error:
            m_text->setText(state.message());
            break;
        case Case::disabled:
            m_text->clear();
            break;
        }
    }

private:
    QLabel *m_icon;
    QProgressBar *m_busy;
    QLabel *m_text;
};

} // namespace

SettingsContentView::SettingsContentView(SettingsViewModel &viewModel, QWidget *parent)
    : QScrollArea(parent)
    , m_viewModel(viewModel)
    , m_host(viewModel.host())
    , m_accessibilityGranted(m_host.isAccessibilityTrusted(false))
{
    // Built with the application's values, also for the picture of the switch to this screen,
    // which is taken before the screen is first shown.
    m_viewModel.reload();
    setObjectName(QStringLiteral("settingsScreen"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(Theme::verticalScrollBarStyleSheet());

    auto *stack = new QWidget;
    QPalette palette = stack->palette();
    palette.setColor(QPalette::Window, Theme::panelBackgroundColor());
    stack->setPalette(palette);
    stack->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    // Where the desktop cannot hold keys back the cut shortcut never acts: it is not offered (its
    // stored values stay as they are).
    const bool cutCanAct = m_host.canHoldBackKeys();
    for (QWidget *card : {themeSection(), languageSection(), shortcutSection(), cutCanAct ? cutSection() : nullptr,
             permissionsSection(cutCanAct), privacySection(), syncSection(), autoCleanSection(), aboutSection()}) {
        if (card)
            layout->addWidget(card);
    }
    layout->addStretch();
    setWidget(stack);

    connect(&m_viewModel, &SettingsViewModel::shortcutRejected, this, &SettingsContentView::showShortcutAlert);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshAccessibility();
    });
}

SettingsContentView::~SettingsContentView()
{
    m_viewModel.screenDisappeared();
}

void SettingsContentView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Each showing, also of a panel reopened on this screen, stages the application's values anew.
    m_viewModel.screenAppeared();
}

void SettingsContentView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    m_viewModel.screenDisappeared();
}

QWidget *SettingsContentView::themeSection()
{
    ThemeManager &themes = ThemeManager::shared();
    auto *picker = new ThemePicker(themes.currentTheme());
    connect(picker, &ThemePicker::themeSelected, &themes, &ThemeManager::setCurrentTheme);
    connect(&themes, &ThemeManager::currentThemeChanged, picker, &ThemePicker::setSelectedTheme);
    return section("appearance.title", picker);
}

QWidget *SettingsContentView::languageSection()
{
    LanguageManager &languages = LanguageManager::shared();
    auto *picker = new LanguagePicker(languages.currentLanguage());
    connect(picker, &LanguagePicker::languageSelected, &languages, &LanguageManager::setCurrentLanguage);
    connect(&languages, &LanguageManager::currentLanguageChanged, picker, &LanguagePicker::setSelectedLanguage);
    return section("settings.language", picker);
}

QWidget *SettingsContentView::shortcutRow(bool panelShortcut)
{
    SettingsViewModel &model = m_viewModel;
    const Shortcut current = panelShortcut ? model.shortcut() : model.cutShortcut();
    auto *recorder = new ShortcutRecorderView(m_host.keyEventDecoder(), current);
    recorder->setObjectName(panelShortcut ? QStringLiteral("shortcutRecorder") : QStringLiteral("cutShortcutRecorder"));
    auto *restore
        = new FlatCapsuleButton(localized(QStringLiteral("action.restoreDefault")), Symbol("arrow.uturn.backward"));
    restore->setObjectName(QStringLiteral("restoreDefault"));

    const auto write = [&model, panelShortcut](const Shortcut &shortcut) {
        if (panelShortcut)
            model.setShortcut(shortcut);
        else
            model.setCutShortcut(shortcut);
    };
    connect(recorder, &ShortcutRecorderView::shortcutRecorded, this, write);
    connect(restore, &QAbstractButton::clicked, this,
        [write, panelShortcut] { write((panelShortcut ? schema::globalShortcut : schema::cutShortcut).fallback); });
    // The recorder may end its recording as it is deleted with this screen: the hook holds only the host.
    connect(recorder, &ShortcutRecorderView::recordingChanged, recorder,
        [&host = m_host](bool recording) { host.setPanelHotKeySuspended(recording); });
    connect(&model, panelShortcut ? &SettingsViewModel::shortcutChanged : &SettingsViewModel::cutShortcutChanged,
        recorder, [recorder, &model, panelShortcut] {
            recorder->setShortcut(panelShortcut ? model.shortcut() : model.cutShortcut());
        });

    auto *row = new FittingRow(12);
    row->addWidget(recorder, 1);
    row->addWidget(restore);
    return row;
}

QWidget *SettingsContentView::shortcutSection()
{
    return section("settings.shortcut.open", shortcutRow(true));
}

QWidget *SettingsContentView::cutSection()
{
    SettingsViewModel &model = m_viewModel;
    auto *enable = new FlatCheckbox(localized(QStringLiteral("settings.globalCut.enable")), model.globalCutEnabled());
    enable->setObjectName(QStringLiteral("globalCut"));
    QWidget *row = shortcutRow(false);
    row->setVisible(model.globalCutEnabled());
    connect(enable, &FlatCheckbox::toggled, &model, &SettingsViewModel::setGlobalCutEnabled);
    connect(&model, &SettingsViewModel::globalCutEnabledChanged, this, [enable, row, &model] {
        enable->setOn(model.globalCutEnabled());
        row->setVisible(model.globalCutEnabled());
    });
    QLabel *permission = themedText(
        localized(QStringLiteral("settings.globalCut.permission")), Theme::smallFont(), Theme::tertiaryTextColor());
    return section("settings.shortcut.cut", column({enable, row, permission}, 12));
}

QWidget *SettingsContentView::accessibilityRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("accessibilityRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const bool granted = m_accessibilityGranted;
    layout->addWidget(symbolLabel(granted ? Symbol("checkmark.circle.fill") : Symbol("xmark.circle.fill"),
        granted ? Theme::mutedAccentColor() : Theme::dangerColor(), 14));
    layout->addWidget(themedText(localized(granted ? QStringLiteral("permission.accessibility.granted")
                                                   : QStringLiteral("permission.accessibility.notGranted")),
                          Theme::captionFont(), Theme::secondaryTextColor()),
        1);
    if (!granted) {
        auto *grant
            = new FlatCapsuleButton(localized(QStringLiteral("permission.grantAccessibility")), Symbol("hand.raised"));
        grant->setObjectName(QStringLiteral("grantAccessibility"));
        connect(grant, &QAbstractButton::clicked, this, [this] { m_host.isAccessibilityTrusted(true); });
        layout->addWidget(grant);
    }
    return row;
}

void SettingsContentView::refreshAccessibility()
{
    const bool granted = m_host.isAccessibilityTrusted(false);
    if (granted == m_accessibilityGranted)
        return;
    m_accessibilityGranted = granted;
    QWidget *replacement = accessibilityRow();
    // The layout hands back the old row's item, which is ours to delete. The row's own button never
    // refreshes it, so the old row can go at once.
    delete m_accessibilityRow->parentWidget()->layout()->replaceWidget(m_accessibilityRow, replacement);
    delete m_accessibilityRow;
    m_accessibilityRow = replacement;
}

QWidget *SettingsContentView::permissionsSection(bool withInputMonitoring)
{
    m_accessibilityRow = accessibilityRow();
    if (!withInputMonitoring)
        return section("permission.title", column({m_accessibilityRow}, 8));
    QLabel *hint = themedText(localized(QStringLiteral("permission.inputMonitoring.settingsHint")),
        Theme::captionFont(), Theme::secondaryTextColor());
    QWidget *inputMonitoring = column({hint}, 4);
    // The desktop's keyboard settings stand in for the permission screen, where it has them.
    if (m_host.hasKeyboardSettings()) {
        auto *open = new FlatCapsuleButton(localized(QStringLiteral("permission.openSettings")), Symbol("gear"));
        open->setObjectName(QStringLiteral("openKeyboardSettings"));
        connect(open, &QAbstractButton::clicked, this, [this] { m_host.openKeyboardSettings(); });
        inputMonitoring->layout()->addWidget(open);
        inputMonitoring->layout()->setAlignment(open, Qt::AlignLeft);
    }
    return section("permission.title", column({m_accessibilityRow, new FlatDivider, inputMonitoring}, 8));
}

QWidget *SettingsContentView::privacySection()
{
    return section("privacy.title", new ExclusionRulesEditor(ExclusionSettings::shared()));
}

QWidget *SettingsContentView::syncSection()
{
    CloudSyncCoordinator &sync = m_host.cloudSync();
    auto *enable = new FlatCheckbox(localized(QStringLiteral("sync.enable")), sync.syncEnabled());
    enable->setObjectName(QStringLiteral("syncEnabled"));
    QLabel *hint = themedText(localized(QStringLiteral("sync.hint")), Theme::smallFont(), Theme::tertiaryTextColor());
    auto *status = new SyncStatusLine;
    const auto refresh = [enable, status, &sync] {
        enable->setOn(sync.syncEnabled());
        status->setVisible(sync.syncEnabled());
        status->display(sync.syncState());
    };
    refresh();
    connect(enable, &FlatCheckbox::toggled, &sync, &CloudSyncCoordinator::setSyncEnabled);
    connect(&sync, &CloudSyncCoordinator::syncEnabledChanged, status, refresh);
    connect(&sync, &CloudSyncCoordinator::syncStateChanged, status, refresh);
    return section("sync.title", column({enable, hint, status}, 8));
}

QWidget *SettingsContentView::autoCleanSection()
{
    SettingsViewModel &model = m_viewModel;
    const struct {
        AutoCleanMode mode;
        const char *label;
    } modes[] = {{AutoCleanMode::onLaunch, "autoClean.onLaunch"}, {AutoCleanMode::daily, "autoClean.daily"},
        {AutoCleanMode::weekly, "autoClean.weekly"}};
    auto *content = column({}, 8);
    for (const auto &entry : modes) {
        const AutoCleanMode mode = entry.mode;
        auto *box
            = new FlatCheckbox(localized(QString::fromLatin1(entry.label)), model.autoCleanSettings().contains(mode));
        box->setObjectName(rawValue(mode));
        connect(box, &FlatCheckbox::toggled, &model, [&model, mode](bool on) { model.setAutoCleanMode(mode, on); });
        connect(&model, &SettingsViewModel::autoCleanSettingsChanged, box,
            [box, &model, mode] { box->setOn(model.autoCleanSettings().contains(mode)); });
        content->layout()->addWidget(box);
    }
    content->layout()->addWidget(new FlatDivider);
    auto *confirm = new FlatCheckbox(localized(QStringLiteral("autoClean.confirm")), model.autoCleanSettings().confirm);
    confirm->setObjectName(QStringLiteral("confirm"));
    connect(confirm, &FlatCheckbox::toggled, &model, [&model](bool on) {
        AutoCleanSettings settings = model.autoCleanSettings();
        settings.confirm = on;
        model.setAutoCleanSettings(settings);
    });
    connect(&model, &SettingsViewModel::autoCleanSettingsChanged, confirm,
        [confirm, &model] { confirm->setOn(model.autoCleanSettings().confirm); });
    content->layout()->addWidget(confirm);
    return section("autoClean.title", content);
}

QWidget *SettingsContentView::aboutSection()
{
    auto *row = new FittingRow(8);
    QLabel *version = themedText(localized(QStringLiteral("app.name")) + QLatin1Char(' ') + appVersionString(),
        Theme::captionFont(), Theme::secondaryTextColor());
    version->setObjectName(QStringLiteral("version"));
    row->addWidget(version, 1);
    auto *check
        = new FlatCapsuleButton(localized(QStringLiteral("about.checkUpdates")), Symbol("arrow.triangle.2.circlepath"));
    check->setObjectName(QStringLiteral("checkUpdates"));
    connect(check, &QAbstractButton::clicked, this, [this] { m_host.checkForUpdates(); });
    row->addWidget(check);
    return section("about.title", row);
}

void SettingsContentView::showShortcutAlert()
{
    if (m_showAlert)
        return;
    m_showAlert = true;
    auto *alert = new QMessageBox(QMessageBox::Warning, localized(QStringLiteral("alert.shortcutFailed")),
        localized(QStringLiteral("alert.shortcutFailed")), QMessageBox::NoButton, this);
    alert->setPalette(Theme::palette());
    alert->setObjectName(QStringLiteral("shortcutFailedAlert"));
    alert->addButton(localized(QStringLiteral("ok")), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this] { m_showAlert = false; });
    alert->open();
}

} // namespace korvalt
