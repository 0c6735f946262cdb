#pragma once

#include "platform/CloudDatabase.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

namespace korvalt::platform {

// An in-memory cloud container for tests: scripted account status, save and fetch outcomes.
// Answers wait until the test calls answerPending(), so a test can look at the state while a
// request is under way; they then arrive in the order the requests were made.
class FakeCloudContainer final : public CloudContainer, public CKDatabaseProtocol {
public:
    struct FetchAnswer {
        QList<CloudRecord> changedRecords = {};
        QStringList deletedRecordNames = {};
        std::optional<ServerChangeToken> token = std::nullopt;
        std::optional<CloudError> error = std::nullopt;
    };

    AccountStatus status = AccountStatus::available;
    std::optional<CloudError> accountError;
    std::optional<CloudError> zoneError;
    std::optional<CloudError> subscriptionError;
    // Each fetch takes the next answer; with none left it answers no changes and no token.
    std::deque<FetchAnswer> fetchAnswers;

    // What was asked.
    int accountRequests = 0;
    QList<RecordZone> savedZones;
    QList<RecordZoneSubscription> savedSubscriptions;
    QList<std::optional<ServerChangeToken>> fetchedFrom;

    void accountStatus(AccountCompletion completion) override;
    CKDatabaseProtocol &privateCloudDatabase() override { return *this; }
    void saveZone(const RecordZone &zone, SaveCompletion completion) override;
    void saveSubscription(const RecordZoneSubscription &subscription, SaveCompletion completion) override;
    void add(std::shared_ptr<FetchRecordZoneChangesOperation> operation) override;

    // Delivers every answer due, including those of requests made while delivering.
    void answerPending();
    bool hasPending() const { return !m_pending.empty(); }

private:
    std::deque<std::function<void()>> m_pending;
};

} // namespace korvalt::platform
