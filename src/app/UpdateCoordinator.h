#pragma once

#include "app/Updater.h"

#include <QString>

#include <memory>

namespace korvalt {

// The build's update configuration.
struct UpdateConfiguration {
    QString publicKey;
    QString feedAddress;

    static UpdateConfiguration fromBuild();
};

// Owns the updater; it runs, and answers the settings screen's check, only when the build carries a
// usable update configuration.
class UpdateCoordinator {
public:
    // The updater is made at once and started only by start().
    explicit UpdateCoordinator(std::unique_ptr<UpdatePresenter> presenter = nullptr,
        const UpdateConfiguration &configuration = UpdateConfiguration::fromBuild());
    ~UpdateCoordinator();

    // A signing key that is set and not a "REPLACE…" placeholder, and a feed address that parses.
    static bool isConfigured(const UpdateConfiguration &configuration = UpdateConfiguration::fromBuild());

    // Called once at launch.
    void start();
    // The settings screen's user-initiated check; does nothing unless configured.
    void checkForUpdates();

    Updater &standardController() { return *m_standardController; }

private:
    bool m_configured;
    std::unique_ptr<UpdatePresenter> m_presenter;
    std::unique_ptr<Updater> m_standardController;
};

} // namespace korvalt
