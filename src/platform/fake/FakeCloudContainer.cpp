#include "platform/fake/FakeCloudContainer.h"

namespace korvalt::platform {

void FakeCloudContainer::accountStatus(AccountCompletion completion)
{
    ++accountRequests;
    m_pending.emplace_back([this, completion = std::move(completion)] { completion(status, accountError); });
}

void FakeCloudContainer::saveZone(const RecordZone &zone, SaveCompletion completion)
{
    savedZones.append(zone);
    m_pending.emplace_back([this, completion = std::move(completion)] { completion(zoneError); });
}

void FakeCloudContainer::saveSubscription(const RecordZoneSubscription &subscription, SaveCompletion completion)
{
    savedSubscriptions.append(subscription);
    m_pending.emplace_back([this, completion = std::move(completion)] { completion(subscriptionError); });
}

void FakeCloudContainer::add(std::shared_ptr<FetchRecordZoneChangesOperation> operation)
{
    fetchedFrom.append(operation->previousServerChangeToken);
    FetchAnswer answer;
    if (!fetchAnswers.empty()) {
        answer = std::move(fetchAnswers.front());
        fetchAnswers.pop_front();
    }
    m_pending.emplace_back([operation, answer = std::move(answer)] {
        if (answer.error) {
            operation->fetchRecordZoneChangesResultBlock(answer.error);
            return;
        }
        for (const CloudRecord &record : answer.changedRecords)
            operation->recordWasChangedBlock(record.recordName, &record, nullptr);
        for (const QString &name : answer.deletedRecordNames)
            operation->recordWithIDWasDeletedBlock(name, QStringLiteral("ClipboardItem"));
        const FetchRecordZoneChangesOperation::ZoneResult zone {answer.token, false};
        operation->recordZoneFetchResultBlock(operation->zoneID, &zone, nullptr);
        operation->fetchRecordZoneChangesResultBlock(std::nullopt);
    });
}

void FakeCloudContainer::answerPending()
{
    while (!m_pending.empty()) {
        std::function<void()> answer = std::move(m_pending.front());
        m_pending.pop_front();
        answer();
    }
}

} // namespace korvalt::platform
