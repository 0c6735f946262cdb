#include "panel/ThumbnailLoader.h"

#include "history/ThumbnailCache.h"
#include "panel/CardContent.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcThumbnails, KORVALT_APP_ID ".Thumbnails")

namespace korvalt {

namespace {

// The points of the full image travel with its thumbnail in the cache.
const QString pointsKey = QStringLiteral("Korvalt.Points");

QSize readPoints(const QImage &thumbnail)
{
    const QStringList parts = thumbnail.text(pointsKey).split(u'x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject *parent)
    : QObject(parent)
{
    // One at a time: twenty large images decoded at once would cost their full size each.
    m_worker.setMaxThreadCount(1);
}

ThumbnailLoader::~ThumbnailLoader()
{
    m_worker.waitForDone();
}

ThumbnailLoader &ThumbnailLoader::shared()
{
    static ThumbnailLoader instance;
    return instance;
}

ThumbnailLoader::State ThumbnailLoader::request(const QString &key, const QByteArray &imageBytes)
{
    if (m_undecodable.contains(key))
        return State::undecodable;
    if (ThumbnailCache::shared().object(key))
        return State::ready;
    if (m_pending.contains(key))
        return State::pending;
    m_pending.insert(key);
    QPointer<ThumbnailLoader> self(this);
    m_worker.start([self, key, imageBytes] {
        const std::optional<Thumbnail> thumbnail = make(imageBytes);
        QMetaObject::invokeMethod(
            self,
            [self, key, thumbnail] {
                if (self)
                    self->deliver(key, thumbnail);
            },
            Qt::QueuedConnection);
    });
    return State::pending;
}

std::optional<ThumbnailLoader::Thumbnail> ThumbnailLoader::thumbnail(const QString &key) const
{
    const std::optional<QImage> image = ThumbnailCache::shared().object(key);
    if (!image || image->isNull())
        return std::nullopt;
    return Thumbnail {*image, readPoints(*image)};
}

void ThumbnailLoader::waitForDone()
{
    m_worker.waitForDone();
}

std::optional<ThumbnailLoader::Thumbnail> ThumbnailLoader::make(const QByteArray &imageBytes)
{
    QByteArray bytes = imageBytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Read whole: readers that scale while decoding scale the stored resolution too, and the size
    // label needs the full image's.
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QSize points = card::pointSize(image.size(), image.dotsPerMeterX(), image.dotsPerMeterY());
    // The cache's thumbnail size: enough for the 200-point expanded image.
    constexpr int extent = int(ThumbnailCache::thumbnailSize);
    if (image.width() > extent || image.height() > extent)
        image = image.scaled(extent, extent, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setText(pointsKey, QStringLiteral("%1x%2").arg(points.width()).arg(points.height()));
    return Thumbnail {image, points};
}

void ThumbnailLoader::deliver(const QString &key, const std::optional<Thumbnail> &thumbnail)
{
    m_pending.remove(key);
    if (thumbnail) {
        ThumbnailCache::shared().insert(key, thumbnail->image, thumbnail->image.sizeInBytes());
    } else {
        qCInfo(lcThumbnails, "The image of entry %s does not decode", qUtf8Printable(key));
        m_undecodable.insert(key);
    }
    emit finished(key);
}

} // namespace korvalt
