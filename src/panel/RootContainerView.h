#pragma once

#include "panel/ClipboardListView.h"
#include "panel/ViewState.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace korvalt {

class HeaderView;

// What the panel's content needs from the application shell above it, which the panel library
// may not include: the delegate's paste, its lock coordinator's unlock request and lasting
// unlock, and the settings screen.
struct PanelHost {
    // The application delegate's paste: hides the panel at once, then pastes.
    std::function<void(const ClipboardItem &item)> paste;
    // The lock coordinator's unlock request; `done` runs later on the main thread.
    ListCallbacks::RequestUnlock requestUnlock;
    // Takes the entry off the lock coordinator's temporarily unlocked ones.
    std::function<void(const ClipboardItem &item)> keepUnlocked;
    // The settings screen; none gives an empty screen under the header's title.
    std::function<QWidget *()> makeSettingsScreen;
};

// The whole content of the floating panel: the header, a rule and one of the two screens, the
// history list or the settings screen. A change of theme or interface language builds everything
// below anew with fresh view state; the screen on view survives it.
class RootContainerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int transitionMs = 200;

    RootContainerView(ListEnvironment environment, PanelHost host, QWidget *parent = nullptr);

    ViewState currentView() const { return m_currentView; }
    // The theme's and the language's case names, "dark-ptBR"; a change rebuilds the content.
    QString identity() const { return m_identity; }
    void navigate(ViewState target);
    // Puts the keyboard focus where the screen on view starts when the panel opens.
    void focusForOpening();

    HeaderView *header() const { return m_header; }
    // The history list while it is on view, else none.
    ClipboardListView *list() const { return m_list; }
    QWidget *screen() const { return m_screen; }
    // The four callbacks the history list is built with.
    ListCallbacks listCallbacks() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QString currentIdentity();
    void rebuildIfIdentityChanged();
    void build();
    QWidget *makeScreen();
    void animateScreenChange(const QPixmap &outgoing);

    ListEnvironment m_env;
    PanelHost m_host;
    ViewState m_currentView = ViewState::clipboard;
    QString m_identity;
    QVBoxLayout *m_column;
    HeaderView *m_header = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_screen = nullptr;
    QPointer<ClipboardListView> m_list;
    QWidget *m_transitionLayer = nullptr;
    QVariantAnimation m_transition;
};

} // namespace korvalt
