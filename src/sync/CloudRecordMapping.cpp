#include "sync/CloudRecordMapping.h"

#include "sync/CloudSyncCoordinator.h"

#include <QBuffer>
#include <QImageReader>

namespace korvalt {
namespace {

// Only formats that carry their own pixels: a vector image may name other files to load.
bool isRasterImage(const QByteArray &bytes)
{
    static const QList<QByteArray> rasterFormats {"png", "jpeg", "gif", "bmp", "webp", "tiff"};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return rasterFormats.contains(QImageReader::imageFormat(&buffer));
}

template<typename T> const T *fieldOf(const platform::CloudRecord &record, const QString &name)
{
    const auto field = record.fields.constFind(name);
    return field == record.fields.cend() ? nullptr : std::get_if<T>(&*field);
}

// Non-zero means set; absent or of another type means not set.
bool flagOf(const platform::CloudRecord &record, const QString &name)
{
    const std::int64_t *value = fieldOf<std::int64_t>(record, name);
    return value && *value != 0;
}

} // namespace

std::optional<ClipboardItem> fromCloudRecord(const platform::CloudRecord &record)
{
    // Only the 36-character form with hyphens, as the history and the other devices write it.
    const QUuid id = QUuid::fromString(record.recordName);
    if (id.isNull() || record.recordName.size() != 36)
        return std::nullopt;
    const QString *kindText = fieldOf<QString>(record, QStringLiteral("kind"));
    const std::optional<ClipboardItem::Kind> kind = kindText ? kindFromRaw(*kindText) : std::nullopt;
    if (!kind)
        return std::nullopt;
    const QDateTime *createdAt = fieldOf<QDateTime>(record, QStringLiteral("createdAt"));
    if (!createdAt || !createdAt->isValid())
        return std::nullopt;

    ClipboardItem item;
    item.id = id;
    item.date = *createdAt;
    item.kind = *kind;
    if (const QString *text = fieldOf<QString>(record, QStringLiteral("text")))
        item._text = *text;
    item.pinned = flagOf(record, QStringLiteral("pinned"));
    item.locked = flagOf(record, QStringLiteral("locked"));
    if (const QString *fileURL = fieldOf<QString>(record, QStringLiteral("fileURL")))
        item._fileURL = urlFromAbsoluteString(*fileURL);
    const platform::CloudAsset *image = fieldOf<platform::CloudAsset>(record, QStringLiteral("imageData"));
    if (image && image->bytes && !isRasterImage(*image->bytes))
        qCWarning(lcCloudSync, "The image file of record %s is not an image; its entry has none.",
            qUtf8Printable(record.recordName));
    else if (image)
        item._imageData = image->bytes;
    return item;
}

} // namespace korvalt
