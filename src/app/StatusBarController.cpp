#include "app/StatusBarController.h"

#include "app/FloatingPanel.h"
#include "core/MainQueue.h"
#include "core/NotificationCenter.h"
#include "platform/DesktopMonitor.h"
#include "theme/LanguageManager.h"
#include "theme/Symbols.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>

Q_LOGGING_CATEGORY(lcStatusBar, KORVALT_APP_ID ".StatusBar")

namespace korvalt {
namespace {

constexpr int trayRetryMs = 10000;

// The screen the user works on: the one under the pointer, else the primary one.
QScreen *activeScreen()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

StatusBarController::StatusBarController(Hooks hooks, platform::DesktopMonitor *desktop, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
    , m_desktop(desktop)
{
    QSettings settings;
    m_geometry.restore(settings);

    m_quitAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction.setIcon(symbolIcon("power", m_menu.palette().color(QPalette::WindowText)));
    connect(&m_quitAction, &QAction::triggered, this, [this] {
        if (m_hooks.quit)
            m_hooks.quit();
    });
    m_menu.addAction(&m_quitAction);
    retranslate();
    connect(
        &LanguageManager::shared(), &LanguageManager::currentLanguageChanged, this, &StatusBarController::retranslate);

    m_trayRetry.setInterval(trayRetryMs);
    connect(&m_trayRetry, &QTimer::timeout, this, &StatusBarController::setUpTrayIcon);
    setUpTrayIcon();

    if (m_desktop)
        m_desktop->setOnActiveSpaceChange([this] { hideOnMainIfVisible(); });
    observeScreens();
    NotificationCenter::defaultCenter().addObserver(
        Notifications::historySaveFailed, [this](const QVariantMap &) { tellSaveFailure(); },
        NotificationCenter::Delivery::mainQueue, this);
}

StatusBarController::~StatusBarController()
{
    if (m_desktop)
        m_desktop->setOnActiveSpaceChange({});
}

void StatusBarController::setUpTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!m_trayRetry.isActive()) {
            qCWarning(lcStatusBar, "No system tray on this desktop; the panel opens with the hot key only");
            m_trayRetry.start();
        }
        return;
    }
    m_trayRetry.stop();
    const QColor tint = QGuiApplication::palette().color(QPalette::WindowText);
    m_trayIcon = new QSystemTrayIcon(symbolIcon("scissors", tint), this);
    m_trayIcon->setToolTip(localized(QStringLiteral("app.name")));
    m_trayIcon->setContextMenu(&m_menu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggleFromStatusItem();
    });
    m_trayIcon->show();
}

// The open panel's list shows the failure itself; with the panel hidden, the tray tells it.
void StatusBarController::tellSaveFailure()
{
    if (m_trayIcon && !isPanelVisible())
        m_trayIcon->showMessage(localized(QStringLiteral("app.name")), localized(QStringLiteral("error.save.failed")),
            QSystemTrayIcon::Warning);
}

void StatusBarController::observeScreens()
{
    const auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &StatusBarController::hideOnMainIfVisible);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        hideOnMainIfVisible();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &StatusBarController::hideOnMainIfVisible);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &StatusBarController::hideOnMainIfVisible);
}

void StatusBarController::hideOnMainIfVisible()
{
    runOnMain([guard = QPointer(this)] {
        if (guard && guard->isPanelVisible())
            guard->hidePanel();
    });
}

void StatusBarController::toggleFromStatusItem()
{
    if (isPanelVisible())
        hidePanel();
    else
        showPanel();
}

bool StatusBarController::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void StatusBarController::showPanel()
{
    if (!isPanelVisible() && m_hooks.panelWillShow)
        m_hooks.panelWillShow();
    if (!m_panel)
        createPanel();
    if (!m_panel)
        return;
    positionPanel();
    m_panel->present();
    m_panel->installClickMonitor();
    if (m_hooks.panelShown)
        m_hooks.panelShown();
}

void StatusBarController::hidePanel()
{
    if (!isPanelVisible())
        return;
    m_panel->removeClickMonitor();
    m_panel->fadeOut([guard = QPointer(this)] {
        runOnMain([guard] {
            if (guard && guard->m_hooks.panelHidden)
                guard->m_hooks.panelHidden();
        });
    });
}

void StatusBarController::hidePanelImmediately()
{
    if (!isPanelVisible())
        return;
    m_panel->removeClickMonitor();
    m_panel->hideNow();
    if (m_hooks.panelHidden)
        m_hooks.panelHidden();
}

void StatusBarController::createPanel()
{
    QWidget *content = m_hooks.makeContent ? m_hooks.makeContent() : nullptr;
    if (!content)
        return;
    // Wayland compositors and unknown desktops blend; a bare X11 window manager may not.
    const bool translucent = !m_desktop || m_desktop->isCompositing();
    m_panel = std::make_unique<FloatingPanel>(content, translucent);
    m_panel->setWindowTitle(localized(QStringLiteral("app.name")));
    m_panel->addAction(&m_quitAction);
    connect(m_panel.get(), &FloatingPanel::clickedOutside, this, &StatusBarController::hidePanel);
    connect(m_panel.get(), &FloatingPanel::dismissRequested, this, &StatusBarController::hidePanel);
    connect(m_panel.get(), &FloatingPanel::panelResized, this, [this](const QRect &frame) {
        runOnMain([guard = QPointer(this), frame] {
            if (!guard)
                return;
            guard->m_geometry.resized(frame.size(), frame.topLeft());
            guard->savePanelGeometry();
        });
    });
    connect(m_panel.get(), &FloatingPanel::panelMoved, this, [this](const QRect &frame) {
        runOnMain([guard = QPointer(this), frame] {
            if (!guard)
                return;
            guard->m_geometry.moved(frame.topLeft());
            guard->savePanelGeometry();
        });
    });
    connect(m_panel.get(), &FloatingPanel::closedByWindowManager, this, [this] {
        runOnMain([guard = QPointer(this)] {
            if (!guard || !guard->m_panel)
                return;
            guard->m_panel->removeClickMonitor();
            if (guard->m_hooks.panelHidden)
                guard->m_hooks.panelHidden();
        });
    });
}

void StatusBarController::positionPanel()
{
    const QScreen *screen = activeScreen();
    if (!screen)
        return;
    const QPointF origin = m_geometry.placeIn(screen->availableGeometry());
    m_panel->setPanelGeometry(QRect(origin.toPoint(), m_geometry.currentSize().toSize()));
}

void StatusBarController::savePanelGeometry()
{
    const QScreen *screen = m_panel && m_panel->screen() ? m_panel->screen() : activeScreen();
    std::optional<QRectF> visibleFrame;
    if (screen)
        visibleFrame = QRectF(screen->availableGeometry());
    QSettings settings;
    m_geometry.save(settings, visibleFrame);
}

void StatusBarController::retranslate()
{
    m_quitAction.setText(localized(QStringLiteral("quit")));
    if (m_panel)
        m_panel->setWindowTitle(localized(QStringLiteral("app.name")));
    if (m_trayIcon)
        m_trayIcon->setToolTip(localized(QStringLiteral("app.name")));
}

} // namespace korvalt
