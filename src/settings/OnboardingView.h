#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace korvalt {

class SettingsHost;

// The onboarding's content: three pages (welcome, permissions, the panel shortcut) over a footer
// of page dots and the buttons of the page; Return presses the page's default button. Skip and
// Get Started run `onComplete`.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int totalSteps = 3;

    OnboardingView(SettingsHost &host, std::function<void()> onComplete, QWidget *parent = nullptr);

    int step() const { return m_step; }
    void setStep(int step);
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    // Runs the trust test again (each time the application becomes active).
    void refreshAccessibility();

    QPushButton *backButton() const { return m_back; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *getStartedButton() const { return m_getStarted; }
    // The button Return presses on the current page.
    QPushButton *defaultButton() const;

private:
    class PageDots;

    QWidget *makeWelcomePage() const;
    QWidget *makePermissionsPage() const;
    QWidget *makeShortcutPage() const;
    void showPage();

    SettingsHost &m_host;
    std::function<void()> m_onComplete;
    int m_step = 0;
    bool m_accessibilityGranted;
    QVBoxLayout *m_pageArea;
    QWidget *m_page = nullptr;
    PageDots *m_dots;
    QPushButton *m_back;
    QPushButton *m_skip;
    QPushButton *m_next;
    QPushButton *m_getStarted;
};

} // namespace korvalt
