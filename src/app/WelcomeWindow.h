#pragma once

#include <QWidget>

#include <functional>

namespace korvalt {

// A small first-launch window: a welcome and a Get Started button. Ending it by the button or the
// window's close button marks onboarding as completed and runs the dismissal callback once.
class WelcomeWindow : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeWindow(std::function<void()> onDismiss, QWidget *parent = nullptr);

    void finish();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<void()> m_onDismiss;
};

} // namespace korvalt
