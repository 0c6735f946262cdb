#include "platform/x11/QtPasteboard.h"

#include "platform/x11/X11Display.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

// Last: the X headers define macros that clash with Qt's.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace korvalt::platform::x11 {

Q_LOGGING_CATEGORY(lcPasteboard, KORVALT_APP_ID ".Pasteboard")

namespace {

const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

// Qt's xcb clipboard listens for owner changes exactly when the display has XFixes 2 or later.
bool qtHearsOwnerChanges()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    Display *connection = display();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return connection && XFixesQueryExtension(connection, &eventBase, &errorBase)
        && XFixesQueryVersion(connection, &major, &minor) && major >= 2;
}

bool isRasterMimeType(const QByteArray &type)
{
    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(type);
    return std::any_of(
        formats.cbegin(), formats.cend(), [](const QByteArray &format) { return rasterImageFormats.contains(format); });
}

QStringList decodableImageTypes()
{
    QStringList types;
    for (const QByteArray &type : QImageReader::supportedMimeTypes())
        if (type.startsWith("image/") && isRasterMimeType(type))
            types.append(QString::fromLatin1(type));
    return types;
}

QByteArray encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

QtPasteboard::QtPasteboard(qsizetype maximumTextBytes, QObject *parent)
    : QObject(parent)
    , m_clipboard(QGuiApplication::clipboard())
    , m_reader({.maximumTextBytes = maximumTextBytes,
                   .maximumDataBytes = maximumImageBytes,
                   .maximumTargets = maximumTypes,
                   .answerTimeout = answerTimeout,
                   .readTimeout = readTimeout},
          decodableImageTypes())
    , m_announces(qtHearsOwnerChanges())
{
    connect(m_clipboard, &QClipboard::dataChanged, this, [this] {
        ++m_changeCount;
        if (m_changed)
            m_changed();
    });
    if (!m_announces)
        qCInfo(lcPasteboard, "The display announces no clipboard changes (no XFixes); the clipboard is polled");
}

QList<QUrl> QtPasteboard::fileURLsFromUriList(const QByteArray &list)
{
    QList<QUrl> files;
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue; // blank lines and comments of the uri-list format
        const QUrl url = QUrl::fromEncoded(entry, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            files.append(url);
    }
    return files;
}

std::optional<PasteboardContent> QtPasteboard::readContent(std::chrono::milliseconds wait, LateContent late)
{
    // Asking the X server for this process's own content would wait on this very thread.
    if (m_clipboard->ownsClipboard())
        return ownContent();
    return m_reader.read(wait, std::move(late));
}

// What this process wrote: a string, an image or a file URL (see the writers below).
PasteboardContent QtPasteboard::ownContent() const
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        return {};
    PasteboardContent content {.types = data->formats()};
    if (data->hasUrls())
        content.fileURLs = fileURLsFromUriList(data->data(PasteboardType::fileURL));
    if (data->hasImage())
        content.imageData = encodePng(qvariant_cast<QImage>(data->imageData()));
    if (data->hasText())
        content.string = data->text();
    return content;
}

void QtPasteboard::write(QMimeData *data, Offer offer)
{
    if (offer == Offer::secret) {
        data->setData(PasteboardType::passwordManagerHint, QByteArrayLiteral("secret"));
        data->setData(PasteboardType::concealed, QByteArray());
    }
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
}

void QtPasteboard::clearContents()
{
    m_clipboard->clear(QClipboard::Clipboard);
}

void QtPasteboard::setString(const QString &text, Offer offer)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(PasteboardType::string, text.toUtf8());
    write(data, offer);
}

void QtPasteboard::writeImage(const QImage &image, Offer offer)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    write(data, offer);
}

void QtPasteboard::writeFileURL(const QUrl &url, Offer offer)
{
    auto *data = new QMimeData;
    data->setUrls({url});
    // File managers paste a file only from their own type: an action line, then the URLs.
    data->setData(gnomeCopiedFiles, "copy\n" + url.toEncoded());
    write(data, offer);
}

} // namespace korvalt::platform::x11
