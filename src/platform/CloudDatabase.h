#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace korvalt::platform {

// Error codes of cloud database requests, with the values of the well-known cloud error codes.
// Callers test `serverRejectedRequest`: a backend answers it for a save of something that is
// already there. Every other failure is a distinct code that the log may show.
namespace CloudErrorCode {
constexpr int internalError = 1; // an answer that cannot be read, or a failure of the client itself
constexpr int networkFailure = 4; // no connection, a TLS failure, a time-out, an answer cut short
constexpr int serviceUnavailable = 6;
constexpr int requestRateLimited = 7;
constexpr int notAuthenticated = 9; // the service refused the user's sign-in
constexpr int permissionFailure = 10;
constexpr int unknownItem = 11;
constexpr int invalidArguments = 12;
constexpr int serverRecordChanged = 14;
constexpr int serverRejectedRequest = 15;
constexpr int batchRequestFailed = 22;
constexpr int quotaExceeded = 25;
constexpr int zoneNotFound = 26;
constexpr int referenceViolation = 31;
} // namespace CloudErrorCode

struct CloudError {
    int code = CloudErrorCode::internalError;
    // Shown to the user and logged: it never carries a token or a request address.
    QString localizedDescription;
};

// The zone owner that stands for whoever is signed in.
inline const QString currentUserDefaultName = QStringLiteral("__defaultOwner__");

struct RecordZoneID {
    QString zoneName;
    QString ownerName = currentUserDefaultName;
};

struct RecordZone {
    RecordZoneID zoneID;
};

// A subscription to every change of one zone.
struct RecordZoneSubscription {
    QString subscriptionID;
    RecordZoneID zoneID;
    bool shouldSendContentAvailable = false;
};

// A point in a zone's change history, as the service hands it out.
struct ServerChangeToken {
    QString syncToken;
    bool operator==(const ServerChangeToken &) const = default;
};

// A file stored beside a record; `bytes` is none when the backend could not read it.
struct CloudAsset {
    std::optional<QByteArray> bytes;
};

// One field value of a record, of the types this program reads; a value of any other type
// arrives as `std::monostate`.
using CloudValue = std::variant<std::monostate, QString, std::int64_t, double, QDateTime, CloudAsset>;

struct CloudRecord {
    QString recordName;
    QString recordType;
    QHash<QString, CloudValue> fields;
};

// Fetches the changes of one zone since a token. The database calls the blocks one after
// another on the main thread: the per-record ones in the order of the zone's history, the
// zone's result once the zone is done, and the final result last, exactly once.
struct FetchRecordZoneChangesOperation {
    struct ZoneResult {
        std::optional<ServerChangeToken> serverChangeToken;
        bool moreComing = false;
    };

    RecordZoneID zoneID;
    std::optional<ServerChangeToken> previousServerChangeToken;

    std::function<void(const QString &recordName, const CloudRecord *record, const CloudError *error)>
        recordWasChangedBlock;
    std::function<void(const QString &recordName, const QString &recordType)> recordWithIDWasDeletedBlock;
    std::function<void(const RecordZoneID &zoneID, const std::optional<ServerChangeToken> &token)>
        recordZoneChangeTokensUpdatedBlock;
    std::function<void(const RecordZoneID &zoneID, const ZoneResult *result, const CloudError *error)>
        recordZoneFetchResultBlock;
    std::function<void(const std::optional<CloudError> &error)> fetchRecordZoneChangesResultBlock;
};

// The program's own interface over a cloud database; every answer arrives on the main thread.
class CKDatabaseProtocol {
public:
    using SaveCompletion = std::function<void(const std::optional<CloudError> &error)>;

    virtual ~CKDatabaseProtocol() = default;

    virtual void saveZone(const RecordZone &zone, SaveCompletion completion) = 0;
    virtual void saveSubscription(const RecordZoneSubscription &subscription, SaveCompletion completion) = 0;
    // Hands the operation to the database, which runs it.
    virtual void add(std::shared_ptr<FetchRecordZoneChangesOperation> operation) = 0;
};

// Whether a signed-in user can reach the private database.
enum class AccountStatus {
    couldNotDetermine = 0,
    available = 1,
    restricted = 2,
    noAccount = 3,
    temporarilyUnavailable = 4
};

// A cloud container: the signed-in user's account and their private database.
class CloudContainer {
public:
    using AccountCompletion = std::function<void(AccountStatus status, const std::optional<CloudError> &error)>;

    virtual ~CloudContainer() = default;

    virtual void accountStatus(AccountCompletion completion) = 0;
    virtual CKDatabaseProtocol &privateCloudDatabase() = 0;
};

inline QString accountStatusName(AccountStatus status)
{
    switch (status) {
    case AccountStatus::couldNotDetermine:
        return QStringLiteral("couldNotDetermine");
    case AccountStatus::available:
        return QStringLiteral("available");
    case AccountStatus::restricted:
        return QStringLiteral("restricted");
    case AccountStatus::noAccount:
        return QStringLiteral("noAccount");
    case AccountStatus::temporarilyUnavailable:
        return QStringLiteral("temporarilyUnavailable");
    }
    return QString::number(static_cast<int>(status));
}

} // namespace korvalt::platform
