#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace korvalt {

// Makes the small images that rows show for image entries, one at a time off the main thread, and
// keeps them in the shared thumbnail cache under the entry's id text. A row never holds a
// full-size decoded image: it asks for the thumbnail, shows the kind's symbol until `ready`, and
// draws what the cache holds.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    struct Thumbnail {
        QImage image;
        QSize points; // the full image's size in points, for its size label
    };
    enum class State { pending, ready, undecodable };

    explicit ThumbnailLoader(QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    static ThumbnailLoader &shared();

    // The entry's thumbnail state; a first request starts making it.
    State request(const QString &key, const QByteArray &imageBytes);
    // The thumbnail when ready and still cached.
    std::optional<Thumbnail> thumbnail(const QString &key) const;

    // Waits for the thumbnails being made (tests, benchmarks).
    void waitForDone();

    // Decodes and scales one image (on the worker); nothing when the bytes form no image.
    static std::optional<Thumbnail> make(const QByteArray &imageBytes);

signals:
    // The thumbnail under the key is ready, or its bytes turned out to form no image.
    void finished(const QString &key);

private:
    void deliver(const QString &key, const std::optional<Thumbnail> &thumbnail);

    QThreadPool m_worker;
    QSet<QString> m_pending;
    QSet<QString> m_undecodable;
};

} // namespace korvalt
