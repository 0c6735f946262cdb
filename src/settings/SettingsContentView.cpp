#include "settings/SettingsContentView.h"

#include "app/LanguageManager.h"
#include "app/Theme.h"
#include "settings/SettingsSection.h"
#include "settings/SettingsViewModel.h"

#include <QVBoxLayout>

namespace korvalt {

SettingsContentView::SettingsContentView(SettingsViewModel &viewModel, QWidget *parent)
    : QScrollArea(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("settingsScreen"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *stack = new QWidget;
    QPalette palette = stack->palette();
    palette.setColor(QPalette::Window, Theme::panelBackgroundColor());
    stack->setPalette(palette);
    stack->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    for (const char *key : {"appearance.title", "settings.language", "settings.shortcut.open", "settings.shortcut.cut",
             "permission.title", "privacy.title", "sync.title", "autoClean.title", "about.title"})
        layout->addWidget(new SettingsSection(localized(QString::fromLatin1(key))));
    layout->addStretch();
    setWidget(stack);

    m_viewModel.screenAppeared();
}

SettingsContentView::~SettingsContentView()
{
    m_viewModel.screenDisappeared();
}

} // namespace korvalt
