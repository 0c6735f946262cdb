#pragma once

#include "platform/CloudDatabase.h"
#include "platform/linux/CloudKitWebService.h"

#include <QHash>
#include <QJsonObject>

namespace korvalt::platform {

// A cloud container reached through its HTTPS/JSON web service: the account is the web sign-in
// token in the keyring (none, or one the service refuses, is no account), and the private
// database creates the zone and its subscription and pages through a zone's changes, downloading
// the files of asset fields. A record that cannot be read is left out and a file that cannot be
// had arrives without its bytes, each with a log line, so that no single record stops the zone;
// only a file whose failure may pass fails the fetch, for a few fetches in a row. Main thread only.
class CloudKitWebContainer final : public CloudContainer, public CKDatabaseProtocol {
public:
    // The most pages one fetch follows before it gives up on a zone that never says it is done.
    static constexpr int pageLimit = 1000;
    // The most fetches in a row that one file's passing failures fail; the next gives the file up.
    static constexpr int passingFailureLimit = 3;

    CloudKitWebContainer(CloudKitWebConfiguration configuration, Keychain &keychain, QNetworkAccessManager &session,
        Scheduler &scheduler = Scheduler::main());

    CloudKitWebService &service() { return m_service; }

    void accountStatus(AccountCompletion completion) override;
    CKDatabaseProtocol &privateCloudDatabase() override { return *this; }

    void saveZone(const RecordZone &zone, SaveCompletion completion) override;
    void saveSubscription(const RecordZoneSubscription &subscription, SaveCompletion completion) override;
    void add(std::shared_ptr<FetchRecordZoneChangesOperation> operation) override;

    // The zone's identifier as the service writes it.
    static QJsonObject zoneIDObject(const RecordZoneID &zoneID);

private:
    struct Page;
    void fetchPage(const std::shared_ptr<FetchRecordZoneChangesOperation> &operation,
        const std::optional<ServerChangeToken> &token, int pageNumber);
    void downloadAssets(
        const std::shared_ptr<Page> &page, qsizetype next, const std::function<void(const CloudError *)> &done);
    void modify(
        const QString &subpath, const QString &resultsKey, const QJsonObject &operation, SaveCompletion completion);

    // Owned, so that no answer reaches a container that is gone.
    CloudKitWebService m_service;
    // Per record and field, the fetches in a row that its file's passing failure has failed.
    QHash<QString, int> m_passingFailures;
};

} // namespace korvalt::platform
