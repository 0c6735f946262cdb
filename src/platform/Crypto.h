#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <span>

namespace korvalt::platform {

constexpr int aesGcmKeySize = 32;
constexpr int aesGcmNonceSize = 12;
constexpr int aesGcmTagSize = 16;

template<typename Bytes> struct BasicCryptoResult {
    std::optional<Bytes> bytes;
    QString error; // the backend's description when bytes is empty
};
using CryptoResult = BasicCryptoResult<QByteArray>;
// Bytes that live in a buffer the caller owns.
using CryptoViewResult = BasicCryptoResult<QByteArrayView>;

// AES-256-GCM in the combined form: nonce (12), ciphertext, tag (16); no associated data.
CryptoResult aesGcmSeal(const QByteArray &key, const QByteArray &plaintext);
// The same, sealing in place: `combined` holds room for the nonce (12), the plaintext and room
// for the tag (16), and becomes the combined form, which the view it gives spans. After a failure
// those bytes are not to be used.
CryptoViewResult aesGcmSealInPlace(const QByteArray &key, std::span<char> combined);
CryptoResult aesGcmOpen(const QByteArray &key, const QByteArray &combined);
// The same, decrypting over the ciphertext so that a large value is never copied: the plaintext
// is the view into `combined` it gives. After a failure those bytes are not to be used.
CryptoViewResult aesGcmOpenInPlace(const QByteArray &key, std::span<char> combined);

// Bytes from the system's cryptographically secure generator; empty on failure.
QByteArray secureRandomBytes(int count);

} // namespace korvalt::platform
