#include "settings/OnboardingWindowController.h"

#include "core/MainQueue.h"
#include "core/SettingsSchema.h"
#include "settings/OnboardingView.h"
#include "theme/LanguageManager.h"

#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace korvalt {

std::unique_ptr<OnboardingWindowController> OnboardingWindowController::make(
    SettingsHost &host, std::function<void()> onDismiss)
{
    std::unique_ptr<OnboardingWindowController> controller(new OnboardingWindowController(std::move(onDismiss)));
    controller->setWindowTitle(localized(QStringLiteral("onboarding.welcome.title")));
    QPointer<OnboardingWindowController> weak(controller.get());
    controller->m_view = new OnboardingView(host, [weak] {
        if (weak)
            weak->completeOnboarding();
    });
    auto *layout = new QVBoxLayout(controller.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->m_view);
    controller->setFixedSize(controller->m_view->size());
    return controller;
}

OnboardingWindowController::OnboardingWindowController(std::function<void()> onDismiss)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_onDismiss(std::move(onDismiss))
{
}

void OnboardingWindowController::completeOnboarding()
{
    storeSetting(schema::onboardingCompleted, true);
    close();
}

void OnboardingWindowController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (const QScreen *current = screen())
        move(current->availableGeometry().center() - rect().center());
}

void OnboardingWindowController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // After the window manager has finished minimising, or it would minimise the restored window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            showNormal();
            raise();
            activateWindow();
        },
        Qt::QueuedConnection);
}

void OnboardingWindowController::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Whoever owns the window may drop it from this callback, so it runs after the close returns.
    runOnMain([dismiss = std::exchange(m_onDismiss, {})] {
        storeSetting(schema::onboardingCompleted, true);
        if (dismiss)
            dismiss();
    });
}

} // namespace korvalt
