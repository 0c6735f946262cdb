#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace korvalt {

class OnboardingView;
class SettingsHost;

// The first-launch window around OnboardingView: fixed 560 x 460, titled and closable only. A
// window manager that offers to minimise it anyway (openbox ignores the hint) gets it straight
// back, as nothing else would bring it back before the next launch.
// However onboarding ends (Skip, Get Started or the close button), "onboarding.completed" is
// stored and `onDismiss` runs once, in a later turn of the main loop.
class OnboardingWindowController : public QWidget {
    Q_OBJECT
public:
    // A window ready to show.
    static std::unique_ptr<OnboardingWindowController> make(SettingsHost &host, std::function<void()> onDismiss);

    OnboardingView *view() const { return m_view; }
    // Skip and Get Started: stores the completion and closes the window.
    void completeOnboarding();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    explicit OnboardingWindowController(std::function<void()> onDismiss);

    std::function<void()> m_onDismiss;
    OnboardingView *m_view = nullptr;
};

} // namespace korvalt
