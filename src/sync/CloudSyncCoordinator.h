#pragma once

#include "core/Scheduler.h"
#include "platform/CloudDatabase.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvalt {

Q_DECLARE_LOGGING_CATEGORY(lcCloudSync)

class Store;

// Keeps the history in step with the user's private cloud zone, downloading only: at start it
// checks the account, makes sure the zone and its subscription exist and fetches the zone's
// changes since the saved token; then it fetches again at every tick. Main thread only.
class CloudSyncCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool syncEnabled READ syncEnabled WRITE setSyncEnabled NOTIFY syncEnabledChanged)

public:
    class SyncState {
    public:
        enum class Case { error, disabled, checking, syncing, idle };

        static SyncState error(QString message) { return SyncState(Case::error, std::move(message)); }
        static SyncState disabled() { return SyncState(Case::disabled); }
        static SyncState checking() { return SyncState(Case::checking); }
        static SyncState syncing() { return SyncState(Case::syncing); }
        static SyncState idle() { return SyncState(Case::idle); }

        Case kind() const { return m_case; }
        // The error's text; empty for the other cases.
        const QString &message() const { return m_message; }
        bool operator==(const SyncState &) const = default;

    private:
        explicit SyncState(Case kind, QString message = {})
            : m_case(kind)
            , m_message(std::move(message))
        {
        }
        Case m_case;
        QString m_message;
    };

    // What the coordinator reaches outside the store. Every reference outlives it.
    struct Environment {
        // None when the cloud is off for this build.
        platform::CloudContainer *container = nullptr;
        // Names of the process's environment variables: the test variable turns the cloud off.
        QStringList environmentNames = {};
        Scheduler &scheduler = Scheduler::main();
        // Looks a text up in the interface language.
        std::function<QString(const QString &key)> localize = {};
        double syncInterval = defaultSyncInterval;
    };

    struct FetchResult {
        QList<platform::CloudRecord> changedRecords;
        QStringList deletedRecordNames;
        std::optional<platform::ServerChangeToken> token;
    };
    using FetchCompletion = std::function<void(const FetchResult *result, const platform::CloudError *error)>;

    inline static const QString zoneName = QStringLiteral("ClipboardHistory");
    inline static const QString subscriptionID = QStringLiteral("clipboard-changes");
    inline static const QString testEnvironmentVariable = QStringLiteral("XCTestConfigurationFilePath");
    static constexpr double defaultSyncInterval = 60.0;

    // Reads the switch and starts sync when it is on and the cloud is available.
    CloudSyncCoordinator(Store &store, Environment environment, QObject *parent = nullptr);
    ~CloudSyncCoordinator() override;

    const SyncState &syncState() const { return m_syncState; }
    bool syncEnabled() const { return m_syncEnabled; }
    // Every assignment stores the switch and starts or stops sync, even one of the value in force.
    void setSyncEnabled(bool enabled);

    platform::CKDatabaseProtocol *database() const { return m_database; }
    const platform::RecordZoneID &zoneID() const { return m_zoneID; }
    bool isTimerRunning() const { return m_syncTimer != nullptr; }

    void startSync();
    void stopSync();
    // Fetches the zone's changes and merges them; `done` runs when it has ended, whatever the outcome.
    void fetchChanges(std::function<void()> done = {});
    static void fetchZoneChanges(const std::optional<platform::ServerChangeToken> &previousToken,
        const platform::RecordZoneID &zoneID, platform::CKDatabaseProtocol &database, FetchCompletion completion);

    // The saved token; none when absent or not readable as one.
    static std::optional<platform::ServerChangeToken> loadChangeToken();
    static void saveChangeToken(const platform::ServerChangeToken &token);

signals:
    void syncStateChanged();
    void syncEnabledChanged();

private:
    void setSyncState(SyncState state);
    // Stores the switch, then follows it.
    void syncEnabledDidChange();
    // Starts or stops sync as the switch says.
    void followSyncSwitch();
    void runStartChain();
    void ensureZone();
    void ensureSubscription();
    void finishStartChain();
    void startTimer();
    void merge(const FetchResult &result);
    QString localized(const QString &key) const;

    SyncState m_syncState = SyncState::disabled();
    bool m_syncEnabled = false;
    QPointer<Store> m_store;
    platform::CloudContainer *m_container = nullptr;
    platform::RecordZoneID m_zoneID;
    platform::CKDatabaseProtocol *m_database = nullptr;
    std::unique_ptr<Scheduler::RepeatingTimer> m_syncTimer;
    Environment m_env;
};

} // namespace korvalt
