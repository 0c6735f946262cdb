#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

namespace korvalt {

// One history entry: a value identified by `id`. While it is locked and sealed its content
// lives only in the encrypted fields and is opened afresh on every read.
struct ClipboardItem {
    enum class Kind { all, text, image, file, link, code };

    QUuid id;
    QDateTime date;
    Kind kind = Kind::text;
    bool pinned = false;
    bool locked = false;
    std::optional<QString> _text;
    std::optional<QByteArray> _imageData;
    std::optional<QUrl> _fileURL;
    std::optional<QByteArray> encryptedText;
    std::optional<QByteArray> encryptedImageData;
    std::optional<QByteArray> encryptedFileURL;
    bool isEncrypted = false;

    // New captured entries: random id, the current time, never pinned, locked or sealed.
    static ClipboardItem makeText(const QString &text, Kind kind = Kind::text);
    static ClipboardItem makeImage(const QByteArray &png);
    // The file's name (last path component) becomes the text.
    static ClipboardItem makeFile(const QUrl &fileURL);

    // Content by the reading rule: sealed fields are opened while locked and sealed.
    std::optional<QString> text() const;
    std::optional<QUrl> fileURL() const;
    std::optional<QByteArray> imageData() const;

    // Seal or open the content in place; both stop part way at the first failure.
    void encryptContents();
    void decryptContents();

    // All twelve stored fields; canonically equivalent texts compare equal.
    bool operator==(const ClipboardItem &other) const;

    // The 36-character upper-case form of `id`, as the thumbnail cache keys it.
    QString idString() const;
};

inline constexpr std::array<ClipboardItem::Kind, 6> allKinds = {ClipboardItem::Kind::all, ClipboardItem::Kind::text,
    ClipboardItem::Kind::image, ClipboardItem::Kind::file, ClipboardItem::Kind::link, ClipboardItem::Kind::code};

QString rawValue(ClipboardItem::Kind kind);
// Exactly the six raw values, case-sensitive.
std::optional<ClipboardItem::Kind> kindFromRaw(QStringView raw);

// A URL's absolute string, and the URL parsed from one (nothing when it does not parse).
QString absoluteString(const QUrl &url);
std::optional<QUrl> urlFromAbsoluteString(const QString &text);

// Strict UTF-8: nothing for malformed input.
std::optional<QString> decodeUtf8(QByteArrayView bytes);

// Unicode text equality: canonically equivalent texts (NFC/NFD) are equal.
bool canonicallyEqual(const QString &a, const QString &b);

} // namespace korvalt
