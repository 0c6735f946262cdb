#include "app/UpdateCoordinator.h"

#include "app/UpdateDialogPresenter.h"
#include "core/AppInfo.h"

#include <QUrl>

namespace korvalt {

UpdateConfiguration UpdateConfiguration::fromBuild()
{
    return {QStringLiteral(KORVALT_UPDATE_PUBLIC_KEY), QStringLiteral(KORVALT_UPDATE_FEED_URL)};
}

bool UpdateCoordinator::isConfigured(const UpdateConfiguration &configuration)
{
    if (configuration.publicKey.isEmpty() || configuration.publicKey.startsWith(QLatin1String("REPLACE")))
        return false;
    if (configuration.feedAddress.isEmpty())
        return false;
    return QUrl(configuration.feedAddress, QUrl::StrictMode).isValid();
}

UpdateCoordinator::UpdateCoordinator(
    std::unique_ptr<UpdatePresenter> presenter, const UpdateConfiguration &configuration)
    : m_configured(isConfigured(configuration))
    , m_presenter(presenter ? std::move(presenter) : std::make_unique<UpdateDialogPresenter>())
    // Our releases are told apart by the build version, as the feed's items are.
    , m_standardController(std::make_unique<Updater>(QUrl(configuration.feedAddress, QUrl::StrictMode),
          mainBundleInfo().value(QStringLiteral("CFBundleVersion")).toString(), *m_presenter))
{
}

UpdateCoordinator::~UpdateCoordinator() = default;

void UpdateCoordinator::start()
{
    if (m_configured)
        m_standardController->start();
}

void UpdateCoordinator::checkForUpdates()
{
    if (m_configured)
        m_standardController->checkForUpdates();
}

} // namespace korvalt
