#include "app/WelcomeWindow.h"

#include "app/AppDelegate.h"
#include "app/LanguageManager.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <utility>

namespace korvalt {

WelcomeWindow::WelcomeWindow(std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_onDismiss(std::move(onDismiss))
{
    setWindowTitle(localized(QStringLiteral("app.name")));
    auto *title = new QLabel(localized(QStringLiteral("onboarding.welcome.title")));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *tagline = new QLabel(localized(QStringLiteral("onboarding.welcome.tagline")));
    tagline->setWordWrap(true);
    auto *getStarted = new QPushButton(localized(QStringLiteral("onboarding.button.getStarted")));
    getStarted->setObjectName(QStringLiteral("getStarted"));
    getStarted->setDefault(true);
    connect(getStarted, &QPushButton::clicked, this, &WelcomeWindow::finish);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 24);
    layout->setSpacing(14);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(tagline);
    layout->addSpacing(8);
    layout->addWidget(getStarted, 0, Qt::AlignHCenter);
    setFixedWidth(420);
}

void WelcomeWindow::finish()
{
    if (!m_onDismiss)
        return;
    QSettings().setValue(AppDelegate::onboardingCompletedKey, true);
    hide();
    std::exchange(m_onDismiss, {})();
}

void WelcomeWindow::closeEvent(QCloseEvent *event)
{
    finish();
    event->accept();
}

} // namespace korvalt
