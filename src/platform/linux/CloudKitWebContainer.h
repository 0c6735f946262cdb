#pragma once

#include "platform/CloudDatabase.h"
#include "platform/linux/CloudKitWebService.h"

#include <QJsonObject>

namespace korvalt::platform {

// A cloud container reached through its HTTPS/JSON web service: the account is the web sign-in
// token in the keyring (none, or one the service refuses, is no account), and the private
// database creates the zone and its subscription and pages through a zone's changes, downloading
// the files of asset fields. Main thread only.
class CloudKitWebContainer final : public CloudContainer, public CKDatabaseProtocol {
public:
    // The most pages one fetch follows before it gives up on a zone that never says it is done.
    static constexpr int pageLimit = 1000;

    CloudKitWebContainer(CloudKitWebConfiguration configuration, Keychain &keychain, QNetworkAccessManager &session);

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
};

} // namespace korvalt::platform
