#include "history/ClipboardItem.h"

#include "history/EncryptionManager.h"

#include <QStringDecoder>

#include <algorithm>

namespace korvalt {

namespace {

constexpr std::array<const char *, 6> kindNames = {"all", "text", "image", "file", "link", "code"};

ClipboardItem makeCaptured(ClipboardItem::Kind kind)
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.date = QDateTime::currentDateTimeUtc();
    item.kind = kind;
    return item;
}

// Every character below U+0300 is NFC-stable and none combines, so such texts are equivalent
// only when identical: the common case skips normalisation.
bool belowCombiningMarks(const QString &text)
{
    // A maximum over the whole text vectorises; an early exit would not.
    char16_t highest = 0;
    for (const QChar c : text)
        highest = std::max(highest, c.unicode());
    return highest < 0x300;
}

std::optional<QByteArray> open(const std::optional<QByteArray> &sealed)
{
    return EncryptionManager::shared().decrypt(*sealed);
}

std::optional<QString> openText(const std::optional<QByteArray> &sealed)
{
    const std::optional<QByteArray> bytes = open(sealed);
    return bytes ? decodeUtf8(*bytes) : std::nullopt;
}

std::optional<QUrl> openURL(const std::optional<QByteArray> &sealed)
{
    const std::optional<QString> text = openText(sealed);
    return text ? urlFromAbsoluteString(*text) : std::nullopt;
}

bool sameURL(const std::optional<QUrl> &a, const std::optional<QUrl> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || absoluteString(*a) == absoluteString(*b);
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

// Seals one plain field into its sealed twin; false when sealing failed.
template<typename Plain, typename ToBytes>
bool sealField(std::optional<Plain> &plain, std::optional<QByteArray> &sealed, ToBytes toBytes)
{
    if (!plain)
        return true;
    std::optional<QByteArray> box = EncryptionManager::shared().encrypt(toBytes(*plain));
    if (!box)
        return false;
    sealed = std::move(box);
    plain.reset();
    return true;
}

// Opens one sealed field back into its plain twin; false when opening or parsing failed.
template<typename Plain, typename Open>
bool openField(std::optional<QByteArray> &sealed, std::optional<Plain> &plain, Open openValue)
{
    if (!sealed)
        return true;
    std::optional<Plain> value = openValue(sealed);
    if (!value)
        return false;
    plain = std::move(value);
    sealed.reset();
    return true;
}

} // namespace

ClipboardItem ClipboardItem::makeText(const QString &text, Kind kind)
{
    ClipboardItem item = makeCaptured(kind);
    item._text = text;
    return item;
}

ClipboardItem ClipboardItem::makeImage(const QByteArray &png)
{
    ClipboardItem item = makeCaptured(Kind::image);
    item._imageData = png;
    return item;
}

ClipboardItem ClipboardItem::makeFile(const QUrl &fileURL)
{
    ClipboardItem item = makeCaptured(Kind::file);
    item._fileURL = fileURL;
    item._text = fileURL.adjusted(QUrl::StripTrailingSlash).fileName();
    return item;
}

std::optional<QString> ClipboardItem::text() const
{
    if (locked && isEncrypted && encryptedText)
        return openText(encryptedText);
    return _text;
}

std::optional<QUrl> ClipboardItem::fileURL() const
{
    if (locked && isEncrypted && encryptedFileURL) {
        if (const std::optional<QString> text = openText(encryptedFileURL))
            return urlFromAbsoluteString(*text);
    }
    return _fileURL;
}

std::optional<QByteArray> ClipboardItem::imageData() const
{
    if (locked && isEncrypted && encryptedImageData)
        return open(encryptedImageData);
    return _imageData;
}

void ClipboardItem::encryptContents()
{
    if (isEncrypted)
        return;
    if (!sealField(_text, encryptedText, [](const QString &text) { return text.toUtf8(); }))
        return;
    if (!sealField(_imageData, encryptedImageData, [](const QByteArray &bytes) { return bytes; }))
        return;
    if (!sealField(_fileURL, encryptedFileURL, [](const QUrl &url) { return absoluteString(url).toUtf8(); }))
        return;
    isEncrypted = true;
}

void ClipboardItem::decryptContents()
{
    if (!isEncrypted)
        return;
    if (!openField(encryptedText, _text, openText))
        return;
    if (!openField(encryptedImageData, _imageData, open))
        return;
    if (!openField(encryptedFileURL, _fileURL, openURL))
        return;
    isEncrypted = false;
}

bool ClipboardItem::operator==(const ClipboardItem &other) const
{
    return id == other.id && date == other.date && kind == other.kind && pinned == other.pinned
        && locked == other.locked && sameText(_text, other._text) && _imageData == other._imageData
        && sameURL(_fileURL, other._fileURL) && encryptedText == other.encryptedText
        && encryptedImageData == other.encryptedImageData && encryptedFileURL == other.encryptedFileURL
        && isEncrypted == other.isEncrypted;
}

QString ClipboardItem::idString() const
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString rawValue(ClipboardItem::Kind kind)
{
    return QString::fromLatin1(kindNames[static_cast<std::size_t>(kind)]);
}

std::optional<ClipboardItem::Kind> kindFromRaw(QStringView raw)
{
    for (std::size_t index = 0; index < kindNames.size(); ++index) {
        if (raw == QLatin1String(kindNames[index]))
            return static_cast<ClipboardItem::Kind>(index);
    }
    return std::nullopt;
}

QString absoluteString(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QUrl> urlFromAbsoluteString(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (belowCombiningMarks(a) && belowCombiningMarks(b))
        return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

} // namespace korvalt
