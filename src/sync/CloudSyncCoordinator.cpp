#include "sync/CloudSyncCoordinator.h"

#include "core/SettingsSchema.h"
#include "history/Store.h"
#include "sync/CloudRecordMapping.h"

Q_LOGGING_CATEGORY(korvalt::lcCloudSync, KORVALT_APP_ID ".CloudSync")

namespace korvalt {
namespace {

using platform::CloudError;
using platform::CloudErrorCode::serverRejectedRequest;

// A sync token is short printable text; anything else under the key is not one.
bool isSyncTokenText(const QString &text)
{
    constexpr qsizetype longestToken = 4096;
    if (text.isEmpty() || text.size() > longestToken)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

} // namespace

CloudSyncCoordinator::CloudSyncCoordinator(Store &store, Environment environment, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_zoneID {zoneName, platform::currentUserDefaultName}
    , m_env(std::move(environment))
{
    const bool cloudOff = m_env.environmentNames.contains(testEnvironmentVariable) || !m_env.container;
    if (cloudOff) {
        qCInfo(lcCloudSync, "CloudKit unavailable in this process (test/unsigned build) — sync disabled.");
    } else {
        m_container = m_env.container;
        m_database = &m_container->privateCloudDatabase();
    }
    // Read, not written back: an unreadable switch stays as stored until the user sets it.
    m_syncEnabled = readSetting(schema::cloudSyncEnabled);
    followSyncSwitch();
}

CloudSyncCoordinator::~CloudSyncCoordinator() = default;

void CloudSyncCoordinator::setSyncEnabled(bool enabled)
{
    m_syncEnabled = enabled;
    emit syncEnabledChanged();
    syncEnabledDidChange();
}

void CloudSyncCoordinator::syncEnabledDidChange()
{
    storeSetting(schema::cloudSyncEnabled, m_syncEnabled);
    followSyncSwitch();
}

void CloudSyncCoordinator::followSyncSwitch()
{
    if (m_syncEnabled)
        startSync();
    else
        stopSync();
}

void CloudSyncCoordinator::setSyncState(SyncState state)
{
    m_syncState = std::move(state);
    emit syncStateChanged();
}

void CloudSyncCoordinator::startSync()
{
    if (!m_syncEnabled || !m_container)
        return;
    setSyncState(SyncState::checking());
    m_env.scheduler.runAfter(0, [self = QPointer(this)] {
        if (self)
            self->runStartChain();
    });
}

void CloudSyncCoordinator::runStartChain()
{
    m_container->accountStatus(
        [self = QPointer(this)](platform::AccountStatus status, const std::optional<CloudError> &error) {
            if (!self)
                return;
            if (error) {
                self->setSyncState(SyncState::error(error->localizedDescription));
                qCCritical(lcCloudSync, "Cloud sync start failed: %s", qUtf8Printable(error->localizedDescription));
                return;
            }
            if (status != platform::AccountStatus::available) {
                self->setSyncState(SyncState::error(self->localized(QStringLiteral("sync.noAccount"))));
                qCCritical(lcCloudSync, "iCloud account not available: %s",
                    qUtf8Printable(platform::accountStatusName(status)));
                return;
            }
            self->ensureZone();
        });
}

void CloudSyncCoordinator::ensureZone()
{
    // The server answers code 15 for a zone that is already there.
    m_database->saveZone({m_zoneID}, [self = QPointer(this)](const std::optional<CloudError> &error) {
        if (!self)
            return;
        if (error && error->code != serverRejectedRequest) {
            self->setSyncState(SyncState::error(error->localizedDescription));
            qCCritical(lcCloudSync, "Cloud sync start failed: %s", qUtf8Printable(error->localizedDescription));
            return;
        }
        self->ensureSubscription();
    });
}

void CloudSyncCoordinator::ensureSubscription()
{
    const platform::RecordZoneSubscription subscription {subscriptionID, m_zoneID, true};
    m_database->saveSubscription(subscription, [self = QPointer(this)](const std::optional<CloudError> &error) {
        if (!self)
            return;
        if (error && error->code != serverRejectedRequest)
            qCCritical(lcCloudSync, "Could not create subscription: %s", qUtf8Printable(error->localizedDescription));
        self->fetchChanges([self] {
            if (self)
                self->finishStartChain();
        });
    });
}

void CloudSyncCoordinator::finishStartChain()
{
    // An error of this first fetch gives way to idle; the next failing timed fetch sets it again.
    setSyncState(SyncState::idle());
    startTimer();
}

void CloudSyncCoordinator::startTimer()
{
    if (m_syncTimer)
        m_syncTimer->invalidate();
    m_syncTimer = m_env.scheduler.runEvery(m_env.syncInterval, [self = QPointer(this)] {
        if (self)
            self->fetchChanges();
    });
}

void CloudSyncCoordinator::stopSync()
{
    if (m_syncTimer) {
        m_syncTimer->invalidate();
        m_syncTimer.reset();
    }
    setSyncState(SyncState::disabled());
}

void CloudSyncCoordinator::fetchChanges(std::function<void()> done)
{
    if (!m_syncEnabled || !m_database) {
        if (done)
            done();
        return;
    }
    setSyncState(SyncState::syncing());
    fetchZoneChanges(loadChangeToken(), m_zoneID, *m_database,
        [self = QPointer(this), done = std::move(done)](const FetchResult *result, const CloudError *error) {
            if (self) {
                if (error) {
                    // The saved token stays, so the next fetch asks again from the same point.
                    self->setSyncState(SyncState::error(error->localizedDescription));
                    qCCritical(lcCloudSync, "Fetch changes failed: %s", qUtf8Printable(error->localizedDescription));
                } else if (self->m_store) {
                    self->merge(*result);
                }
            }
            if (done)
                done();
        });
}

void CloudSyncCoordinator::merge(const FetchResult &result)
{
    Store &store = *m_store;
    for (const platform::CloudRecord &record : result.changedRecords) {
        const std::optional<ClipboardItem> item = fromCloudRecord(record);
        // An entry already in the history is never updated from the zone.
        if (!item || store.itemWithID(item->id))
            continue;
        store.add(*item);
    }
    for (const QString &recordName : result.deletedRecordNames) {
        const QUuid id = QUuid::fromString(recordName);
        if (id.isNull())
            continue;
        if (const std::optional<ClipboardItem> item = store.itemWithID(id))
            store.remove(*item);
    }
    if (result.token)
        saveChangeToken(*result.token);
    setSyncState(SyncState::idle());
}

void CloudSyncCoordinator::fetchZoneChanges(const std::optional<platform::ServerChangeToken> &previousToken,
    const platform::RecordZoneID &zoneID, platform::CKDatabaseProtocol &database, FetchCompletion completion)
{
    auto result = std::make_shared<FetchResult>();
    auto operation = std::make_shared<platform::FetchRecordZoneChangesOperation>();
    operation->zoneID = zoneID;
    operation->previousServerChangeToken = previousToken;
    operation->recordWasChangedBlock
        = [result](const QString &, const platform::CloudRecord *record, const CloudError *) {
              // A record that failed on its own is left out; the rest of the zone still counts.
              if (record)
                  result->changedRecords.append(*record);
          };
    operation->recordWithIDWasDeletedBlock
        = [result](const QString &recordName, const QString &) { result->deletedRecordNames.append(recordName); };
    operation->recordZoneChangeTokensUpdatedBlock
        = [result](const platform::RecordZoneID &, const std::optional<platform::ServerChangeToken> &token) {
              result->token = token;
          };
    operation->recordZoneFetchResultBlock
        = [result](const platform::RecordZoneID &, const platform::FetchRecordZoneChangesOperation::ZoneResult *zone,
              const CloudError *) {
              if (zone)
                  result->token = zone->serverChangeToken;
          };
    operation->fetchRecordZoneChangesResultBlock
        = [result, completion = std::move(completion)](const std::optional<CloudError> &error) {
              if (error)
                  completion(nullptr, &*error);
              else
                  completion(result.get(), nullptr);
          };
    database.add(std::move(operation));
}

std::optional<platform::ServerChangeToken> CloudSyncCoordinator::loadChangeToken()
{
    const std::optional<QString> stored = readStoredSetting(schema::cloudSyncChangeToken);
    if (!stored || !isSyncTokenText(*stored))
        return std::nullopt;
    return platform::ServerChangeToken {*stored};
}

void CloudSyncCoordinator::saveChangeToken(const platform::ServerChangeToken &token)
{
    if (isSyncTokenText(token.syncToken))
        storeSetting(schema::cloudSyncChangeToken, token.syncToken);
}

QString CloudSyncCoordinator::localized(const QString &key) const
{
    return m_env.localize ? m_env.localize(key) : key;
}

} // namespace korvalt
