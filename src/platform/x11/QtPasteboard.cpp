#include "platform/x11/QtPasteboard.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QStringDecoder>

namespace korvalt::platform::x11 {

Q_LOGGING_CATEGORY(lcPasteboard, KORVALT_APP_ID ".Pasteboard")

namespace {

const QString plainText = QStringLiteral("text/plain");
const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isDecodableImageType(const QString &format)
{
    if (!format.startsWith(QLatin1String("image/")))
        return false;
    static const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
    return supported.contains(format.toLatin1());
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
    , m_maximumTextBytes(maximumTextBytes)
{
    connect(m_clipboard, &QClipboard::dataChanged, this, [this] { ++m_changeCount; });
}

const QMimeData *QtPasteboard::contents()
{
    if (m_unresponsiveChange == m_changeCount)
        return nullptr;
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

QStringList QtPasteboard::formats()
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QMimeData *data = contents();
    QStringList answer = data ? data->formats() : QStringList();
    if (elapsed.elapsed() >= unresponsiveReadMs) {
        qCWarning(lcPasteboard, "The clipboard owner did not answer; its content is not read");
        m_unresponsiveChange = m_changeCount;
        return {};
    }
    return answer;
}

QByteArray QtPasteboard::read(const QString &format)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QMimeData *data = contents();
    QByteArray answer = data ? data->data(format) : QByteArray();
    if (elapsed.elapsed() >= unresponsiveReadMs) {
        qCWarning(
            lcPasteboard, "The clipboard owner did not answer for %s; its content is not read", qPrintable(format));
        m_unresponsiveChange = m_changeCount;
        return {};
    }
    return answer;
}

QStringList QtPasteboard::types()
{
    QStringList answer = formats();
    if (answer.contains(passwordManagerHint) && read(passwordManagerHint).trimmed() == "secret")
        answer.append(PasteboardType::concealed);
    return answer;
}

QList<QUrl> QtPasteboard::fileURLs()
{
    if (!formats().contains(PasteboardType::fileURL))
        return {};
    QList<QUrl> files;
    for (const QByteArray &line : read(PasteboardType::fileURL).split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue; // blank lines and comments of the uri-list format
        const QUrl url = QUrl::fromEncoded(entry, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            files.append(url);
    }
    return files;
}

std::optional<QByteArray> QtPasteboard::imageData()
{
    const QStringList available = formats();
    for (const QString &format : available) {
        if (!isDecodableImageType(format))
            continue;
        QByteArray bytes = read(format);
        if (!bytes.isEmpty())
            return bytes;
    }
    // Content this process wrote holds the image object itself.
    if (m_clipboard->ownsClipboard()) {
        const QMimeData *data = contents();
        if (data && data->hasImage())
            return encodePng(qvariant_cast<QImage>(data->imageData()));
    }
    return std::nullopt;
}

std::optional<QString> QtPasteboard::string()
{
    const QStringList available = formats();
    // The explicitly UTF-8 type comes as raw bytes and is checked strictly; plain text offered as
    // UTF8_STRING or STRING arrives already decoded by Qt.
    const bool raw = available.contains(PasteboardType::string);
    if (!raw && !available.contains(plainText))
        return std::nullopt;
    const QByteArray bytes = read(raw ? PasteboardType::string : plainText);
    if (bytes.size() > m_maximumTextBytes) {
        qCWarning(lcPasteboard, "Clipboard text of %lld bytes exceeds the limit of %lld bytes; not captured",
            static_cast<long long>(bytes.size()), static_cast<long long>(m_maximumTextBytes));
        return std::nullopt;
    }
    return decodeUtf8(bytes);
}

void QtPasteboard::write(QMimeData *data)
{
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
}

void QtPasteboard::clearContents()
{
    m_clipboard->clear(QClipboard::Clipboard);
}

void QtPasteboard::setString(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(PasteboardType::string, text.toUtf8());
    write(data);
}

void QtPasteboard::writeImage(const QImage &image)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    write(data);
}

void QtPasteboard::writeFileURL(const QUrl &url)
{
    auto *data = new QMimeData;
    data->setUrls({url});
    // File managers paste a file only from their own type: an action line, then the URLs.
    data->setData(gnomeCopiedFiles, "copy\n" + url.toEncoded());
    write(data);
}

} // namespace korvalt::platform::x11
