#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvalt::platform {

constexpr int aesGcmKeySize = 32;
constexpr int aesGcmNonceSize = 12;
constexpr int aesGcmTagSize = 16;

struct CryptoResult {
    std::optional<QByteArray> bytes;
    QString error; // the backend's description when bytes is empty
};

// AES-256-GCM in the combined form: nonce (12), ciphertext, tag (16); no associated data.
CryptoResult aesGcmSeal(const QByteArray &key, const QByteArray &plaintext);
CryptoResult aesGcmOpen(const QByteArray &key, const QByteArray &combined);

// Bytes from the system's cryptographically secure generator; empty on failure.
QByteArray secureRandomBytes(int count);

} // namespace korvalt::platform
