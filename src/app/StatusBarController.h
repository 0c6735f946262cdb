#pragma once

#include "app/PanelGeometry.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace korvalt {

namespace platform {
class DesktopMonitor;
}

class FloatingPanel;

// The tray icon and the floating panel it opens. The panel is built on its first show and then
// reused; it keeps its size and place relative to the screen across launches, and every hide
// ends with the hidden hook (re-locking entries unlocked for a single use).
class StatusBarController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The panel's content, made when the panel is first shown. None: the panel cannot open.
        std::function<QWidget *()> makeContent;
        std::function<void()> quit;
        // Before every opening of the panel, however it is opened: remembers the paste target.
        std::function<void()> panelWillShow;
        // After every opening, once the panel is asked up: where the keyboard focus starts.
        std::function<void()> panelShown;
        // After every hide of the panel: the lock coordinator's re-lock of single-use unlocks.
        std::function<void()> panelHidden;
    };

    // The desktop monitor, when given, must outlive the controller.
    explicit StatusBarController(Hooks hooks, platform::DesktopMonitor *desktop = nullptr, QObject *parent = nullptr);
    ~StatusBarController() override;

    void toggleFromStatusItem();
    void showPanel();
    // Fades the panel out; the hidden hook runs after the fade, in a later turn of the main loop.
    void hidePanel();
    // Takes the panel away at once and runs the hidden hook before returning.
    void hidePanelImmediately();

    bool isPanelVisible() const;
    FloatingPanel *panel() const { return m_panel.get(); }
    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }

    // How often to look again for a tray when the desktop showed none.
    void setTrayRetryInterval(int milliseconds) { m_trayRetry.setInterval(milliseconds); }

private:
    void setUpTrayIcon();
    void tellSaveFailure();
    void observeScreens();
    void hideOnMainIfVisible();
    void createPanel();
    void positionPanel();
    void savePanelGeometry();
    void retranslate();

    Hooks m_hooks;
    platform::DesktopMonitor *m_desktop;
    PanelGeometry m_geometry;
    std::unique_ptr<FloatingPanel> m_panel;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu m_menu;
    QAction m_quitAction;
    QTimer m_trayRetry;
};

} // namespace korvalt
