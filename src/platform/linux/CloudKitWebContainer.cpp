#include "platform/linux/CloudKitWebContainer.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <cmath>

namespace korvalt::platform {
namespace {

Q_LOGGING_CATEGORY(lcCloudWeb, KORVALT_APP_ID ".CloudSync")

using Authentication = CloudKitWebService::Authentication;

// A field value as the service writes it: {"value": ..., "type": ...}. A value that does not
// match its declared type leaves its record out; a type this program does not read arrives as
// no value.
struct FieldReading {
    CloudValue value;
    std::optional<QUrl> assetDownload;
    QString malformed;
};

std::optional<std::int64_t> integralNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Whole numbers the JSON double can hold exactly.
    constexpr double exactLimit = 9007199254740992.0;
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > exactLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

FieldReading readField(const QString &name, const QJsonValue &field)
{
    FieldReading reading;
    const QJsonObject object = field.toObject();
    const QJsonValue type = object.value(QStringLiteral("type"));
    const QJsonValue value = object.value(QStringLiteral("value"));
    if (!field.isObject() || !type.isString() || value.isUndefined()) {
        reading.malformed = QStringLiteral("the field \"%1\" has no typed value").arg(name);
        return reading;
    }
    const QString typeName = type.toString();
    const auto mismatch = [&] {
        reading.malformed = QStringLiteral("the field \"%1\" does not hold a value of its type %2").arg(name, typeName);
    };
    if (typeName == QLatin1String("STRING")) {
        if (!value.isString())
            mismatch();
        else
            reading.value = value.toString();
    } else if (typeName == QLatin1String("INT64")) {
        if (const std::optional<std::int64_t> number = integralNumber(value))
            reading.value = *number;
        else
            mismatch();
    } else if (typeName == QLatin1String("DOUBLE")) {
        if (!value.isDouble())
            mismatch();
        else
            reading.value = value.toDouble();
    } else if (typeName == QLatin1String("TIMESTAMP")) {
        const std::optional<std::int64_t> milliseconds = integralNumber(value);
        const QDateTime date = milliseconds ? QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC) : QDateTime();
        if (!date.isValid())
            mismatch();
        else
            reading.value = date;
    } else if (typeName == QLatin1String("ASSETID") || typeName == QLatin1String("ASSET")) {
        const QJsonValue address = value.toObject().value(QStringLiteral("downloadURL"));
        if (!value.isObject() || (!address.isUndefined() && !address.isString())) {
            mismatch();
        } else {
            reading.value = CloudAsset {};
            if (address.isString())
                // The address names the file by a placeholder; any name serves.
                reading.assetDownload = QUrl(address.toString().replace(QLatin1String("${f}"), name));
        }
    }
    return reading;
}

} // namespace

// One answer of the zone-changes request, read in full before any block runs.
struct CloudKitWebContainer::Page {
    struct Entry {
        // `unreadable`: a record of the answer that this program cannot read.
        enum class Kind { changed, deleted, failed, unreadable } kind = Kind::changed;
        CloudRecord record;
        CloudError error;
        QList<std::pair<QString, QUrl>> assetDownloads;
    };
    QList<Entry> entries;
    std::optional<ServerChangeToken> token;
    bool moreComing = false;

    // Empty when the answer is readable.
    QString read(const QJsonObject &body);

private:
    static QString readEntry(const QJsonValue &value, Entry &entry);
};

QString CloudKitWebContainer::Page::read(const QJsonObject &body)
{
    const QJsonValue records = body.value(QStringLiteral("records"));
    const QJsonValue syncToken = body.value(QStringLiteral("syncToken"));
    const QJsonValue more = body.value(QStringLiteral("moreComing"));
    if (!records.isUndefined() && !records.isArray())
        return QStringLiteral("\"records\" is not a list");
    if (!syncToken.isUndefined() && !(syncToken.isString() && !syncToken.toString().isEmpty()))
        return QStringLiteral("\"syncToken\" is not a text");
    if (!more.isUndefined() && !more.isBool())
        return QStringLiteral("\"moreComing\" is not a Boolean");
    if (syncToken.isString())
        token = ServerChangeToken {syncToken.toString()};
    moreComing = more.toBool();
    for (const QJsonValue value : records.toArray()) {
        Entry entry;
        if (QString malformed = readEntry(value, entry); !malformed.isEmpty())
            return malformed;
        entries.append(std::move(entry));
    }
    return {};
}

QString CloudKitWebContainer::Page::readEntry(const QJsonValue &value, Entry &entry)
{
    if (!value.isObject())
        return QStringLiteral("a record is not an object");
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QStringLiteral("recordName"));
    const QJsonValue type = object.value(QStringLiteral("recordType"));
    const QJsonValue deleted = object.value(QStringLiteral("deleted"));
    const QJsonValue fields = object.value(QStringLiteral("fields"));
    if (object.contains(QStringLiteral("serverErrorCode"))) {
        entry.kind = Entry::Kind::failed;
        entry.record.recordName = name.toString();
        entry.error = CloudKitWebService::itemError(object);
        return {};
    }
    if (!name.isString() || (!type.isUndefined() && !type.isString()))
        return QStringLiteral("a record has no name");
    if (!deleted.isUndefined() && !deleted.isBool())
        return QStringLiteral("a record's \"deleted\" is not a Boolean");
    if (!fields.isUndefined() && !fields.isObject())
        return QStringLiteral("a record's \"fields\" is not an object");
    entry.record.recordName = name.toString();
    entry.record.recordType = type.toString();
    if (deleted.toBool()) {
        entry.kind = Entry::Kind::deleted;
        return {};
    }
    const QJsonObject fieldObject = fields.toObject();
    for (auto field = fieldObject.constBegin(); field != fieldObject.constEnd(); ++field) {
        FieldReading reading = readField(field.key(), field.value());
        if (!reading.malformed.isEmpty()) {
            entry.kind = Entry::Kind::unreadable;
            entry.error = CloudError {CloudErrorCode::internalError, reading.malformed};
            entry.assetDownloads.clear();
            return {};
        }
        entry.record.fields.insert(field.key(), reading.value);
        if (reading.assetDownload)
            entry.assetDownloads.append({field.key(), *reading.assetDownload});
    }
    return {};
}

CloudKitWebContainer::CloudKitWebContainer(
    CloudKitWebConfiguration configuration, Keychain &keychain, QNetworkAccessManager &session, Scheduler &scheduler)
    : m_service(std::move(configuration), keychain, session, scheduler)
{
}

void CloudKitWebContainer::accountStatus(AccountCompletion completion)
{
    const WebAuthTokenStore::Loaded stored = m_service.tokens().load();
    if (stored.result.outcome == KeychainOutcome::NotFound) {
        completion(AccountStatus::noAccount, std::nullopt);
        return;
    }
    if (stored.result.outcome != KeychainOutcome::Found) {
        completion(AccountStatus::couldNotDetermine,
            CloudError {CloudErrorCode::internalError,
                QStringLiteral("The cloud sign-in could not be read from the keyring (%1).").arg(stored.result.error)});
        return;
    }
    m_service.request(QStringLiteral("public"), QStringLiteral("users/caller"), std::nullopt,
        Authentication::signedInUser,
        [completion = std::move(completion)](const CloudKitWebService::Response &response) {
            // The service answers for a signed-in user only: a refused token is no account.
            if (response.error && response.error->code == CloudErrorCode::notAuthenticated)
                completion(AccountStatus::noAccount, std::nullopt);
            else if (response.error)
                completion(AccountStatus::couldNotDetermine, response.error);
            else
                completion(AccountStatus::available, std::nullopt);
        });
}

QJsonObject CloudKitWebContainer::zoneIDObject(const RecordZoneID &zoneID)
{
    QJsonObject object {{QStringLiteral("zoneName"), zoneID.zoneName}};
    if (zoneID.ownerName != currentUserDefaultName)
        object.insert(QStringLiteral("ownerRecordName"), zoneID.ownerName);
    return object;
}

void CloudKitWebContainer::modify(
    const QString &subpath, const QString &resultsKey, const QJsonObject &operation, SaveCompletion completion)
{
    const QJsonObject body {{QStringLiteral("operations"), QJsonArray {operation}}};
    m_service.request(QStringLiteral("private"), subpath, body, Authentication::signedInUser,
        [resultsKey, completion = std::move(completion)](const CloudKitWebService::Response &response) {
            if (response.error) {
                completion(response.error);
                return;
            }
            const QJsonValue results = response.body.value(resultsKey);
            const QJsonValue first = results.toArray().first();
            if (!results.isArray() || !first.isObject()) {
                completion(
                    CloudKitWebService::malformedAnswer(QStringLiteral("\"%1\" holds no result").arg(resultsKey)));
                return;
            }
            if (first.toObject().contains(QStringLiteral("serverErrorCode")))
                completion(CloudKitWebService::itemError(first.toObject()));
            else
                completion(std::nullopt);
        });
}

void CloudKitWebContainer::saveZone(const RecordZone &zone, SaveCompletion completion)
{
    const QJsonObject operation {{QStringLiteral("operationType"), QStringLiteral("create")},
        {QStringLiteral("zone"), QJsonObject {{QStringLiteral("zoneID"), zoneIDObject(zone.zoneID)}}}};
    modify(QStringLiteral("zones/modify"), QStringLiteral("zones"), operation, std::move(completion));
}

void CloudKitWebContainer::saveSubscription(const RecordZoneSubscription &subscription, SaveCompletion completion)
{
    const QJsonObject subscriptionObject {{QStringLiteral("subscriptionID"), subscription.subscriptionID},
        {QStringLiteral("subscriptionType"), QStringLiteral("zone")},
        {QStringLiteral("zoneID"), zoneIDObject(subscription.zoneID)},
        {QStringLiteral("notificationInfo"),
            QJsonObject {{QStringLiteral("shouldSendContentAvailable"), subscription.shouldSendContentAvailable}}}};
    const QJsonObject operation {{QStringLiteral("operationType"), QStringLiteral("create")},
        {QStringLiteral("subscription"), subscriptionObject}};
    modify(QStringLiteral("subscriptions/modify"), QStringLiteral("subscriptions"), operation, std::move(completion));
}

void CloudKitWebContainer::add(std::shared_ptr<FetchRecordZoneChangesOperation> operation)
{
    fetchPage(operation, operation->previousServerChangeToken, 1);
}

void CloudKitWebContainer::fetchPage(const std::shared_ptr<FetchRecordZoneChangesOperation> &operation,
    const std::optional<ServerChangeToken> &token, int pageNumber)
{
    QJsonObject body {{QStringLiteral("zoneID"), zoneIDObject(operation->zoneID)}};
    if (token)
        body.insert(QStringLiteral("syncToken"), token->syncToken);
    m_service.request(QStringLiteral("private"), QStringLiteral("records/changes"), body, Authentication::signedInUser,
        [this, operation, token, pageNumber](const CloudKitWebService::Response &response) {
            if (response.error) {
                operation->fetchRecordZoneChangesResultBlock(response.error);
                return;
            }
            auto page = std::make_shared<Page>();
            QString malformed = page->read(response.body);
            // "More coming" must move the token on, or the fetch would ask for the same page forever.
            if (malformed.isEmpty() && page->moreComing && (!page->token || page->token == token))
                malformed = QStringLiteral("more changes are announced without a new token");
            if (malformed.isEmpty() && page->moreComing && pageNumber >= pageLimit)
                malformed = QStringLiteral("the zone's changes do not end");
            if (!malformed.isEmpty()) {
                operation->fetchRecordZoneChangesResultBlock(CloudKitWebService::malformedAnswer(malformed));
                return;
            }
            downloadAssets(page, 0, [this, operation, page, pageNumber](const CloudError *error) {
                if (error) {
                    operation->fetchRecordZoneChangesResultBlock(*error);
                    return;
                }
                for (const Page::Entry &entry : page->entries) {
                    if (entry.kind == Page::Entry::Kind::unreadable)
                        qCWarning(lcCloudWeb, "Record %s is left out: %s",
                            qUtf8Printable(CloudKitWebService::printable(entry.record.recordName)),
                            qUtf8Printable(entry.error.localizedDescription));
                    if (entry.kind == Page::Entry::Kind::deleted)
                        operation->recordWithIDWasDeletedBlock(entry.record.recordName, entry.record.recordType);
                    else if (entry.kind == Page::Entry::Kind::changed)
                        operation->recordWasChangedBlock(entry.record.recordName, &entry.record, nullptr);
                    else
                        operation->recordWasChangedBlock(entry.record.recordName, nullptr, &entry.error);
                }
                if (page->moreComing) {
                    operation->recordZoneChangeTokensUpdatedBlock(operation->zoneID, page->token);
                    fetchPage(operation, page->token, pageNumber + 1);
                    return;
                }
                const FetchRecordZoneChangesOperation::ZoneResult zone {page->token, false};
                operation->recordZoneFetchResultBlock(operation->zoneID, &zone, nullptr);
                operation->fetchRecordZoneChangesResultBlock(std::nullopt);
            });
        });
}

void CloudKitWebContainer::downloadAssets(
    const std::shared_ptr<Page> &page, qsizetype next, const std::function<void(const CloudError *)> &done)
{
    // The files of one page, one after another. A file that cannot be had leaves its field
    // without bytes; one whose failure may pass fails the fetch instead, so that the token stays
    // and the next fetch tries again, until it has failed `passingFailureLimit` fetches in a row.
    for (qsizetype index = next; index < page->entries.size(); ++index) {
        Page::Entry &entry = page->entries[index];
        if (entry.assetDownloads.isEmpty())
            continue;
        const auto [field, url] = entry.assetDownloads.takeFirst();
        m_service.download(url,
            [this, page, index, field = field, done](
                const QByteArray *bytes, const CloudKitWebService::DownloadFailure *failure) {
                CloudRecord &record = page->entries[index].record;
                const QString key = record.recordName + QLatin1Char('/') + field;
                if (failure && failure->passing && ++m_passingFailures[key] <= passingFailureLimit) {
                    const CloudError error {failure->error.code,
                        QStringLiteral("%1 The next fetch tries again.").arg(failure->error.localizedDescription)};
                    done(&error);
                    return;
                }
                m_passingFailures.remove(key);
                if (failure)
                    qCWarning(lcCloudWeb, "Record %s is added without its file \"%s\": %s",
                        qUtf8Printable(CloudKitWebService::printable(record.recordName)),
                        qUtf8Printable(CloudKitWebService::printable(field)),
                        qUtf8Printable(failure->error.localizedDescription));
                else if (bytes)
                    record.fields.insert(field, CloudAsset {*bytes});
                downloadAssets(page, index, done);
            });
        return;
    }
    done(nullptr);
}

} // namespace korvalt::platform
