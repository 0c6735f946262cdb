#include "platform/Crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>

namespace korvalt::platform {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

QString opensslError(const char *fallback)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QString::fromLatin1(fallback);
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

auto bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

auto bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

CryptoResult failure(QString error)
{
    return {std::nullopt, std::move(error)};
}

bool fillRandom(unsigned char *out, int count)
{
    if (RAND_bytes(out, count) == 1)
        return true;
    ERR_clear_error();
    return false;
}

qsizetype cipherTextSize(qsizetype combinedSize)
{
    return combinedSize - aesGcmNonceSize - aesGcmTagSize;
}

std::optional<QString> invalidOpenParameters(const QByteArray &key, qsizetype combinedSize)
{
    if (cipherTextSize(combinedSize) < 0)
        return QStringLiteral("incorrect parameter size");
    if (key.size() != aesGcmKeySize)
        return QStringLiteral("invalid key size %1").arg(key.size());
    return std::nullopt;
}

// Seals `plaintext` into `combined`, which has room for nonce, ciphertext and tag; the plaintext
// may be the ciphertext's own place: GCM lets the output overwrite the input. Gives the error,
// nothing on success.
std::optional<QString> sealInto(
    const QByteArray &key, const unsigned char *plaintext, qsizetype plainSize, unsigned char *combined)
{
    if (key.size() != aesGcmKeySize)
        return QStringLiteral("invalid key size %1").arg(key.size());
    unsigned char *nonce = combined;
    if (!fillRandom(nonce, aesGcmNonceSize))
        return QStringLiteral("random nonce unavailable");
    unsigned char *cipherOut = nonce + aesGcmNonceSize;

    CipherContext context = newContext();
    int written = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) != 1
        || EVP_EncryptUpdate(context.get(), cipherOut, &written, plaintext, int(plainSize)) != 1
        || EVP_EncryptFinal_ex(context.get(), cipherOut + written, &written) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, aesGcmTagSize, cipherOut + plainSize) != 1)
        return opensslError("AES-GCM seal failed");
    return std::nullopt;
}

// Opens the combined form into `plaintext`, which has room for the ciphertext and may be the
// ciphertext itself: GCM lets the output overwrite the input. Gives the error, nothing on success.
std::optional<QString> openInto(
    const QByteArray &key, const unsigned char *combined, qsizetype combinedSize, unsigned char *plaintext)
{
    const unsigned char *nonce = combined;
    const unsigned char *cipherText = nonce + aesGcmNonceSize;
    const int cipherSize = int(cipherTextSize(combinedSize));
    std::array<unsigned char, aesGcmTagSize> tag {};
    std::copy_n(cipherText + cipherSize, aesGcmTagSize, tag.begin());

    CipherContext context = newContext();
    int written = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) != 1
        || EVP_DecryptUpdate(context.get(), plaintext, &written, cipherText, cipherSize) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, aesGcmTagSize, tag.data()) != 1)
        return opensslError("AES-GCM open failed");
    if (EVP_DecryptFinal_ex(context.get(), plaintext + written, &written) != 1) {
        ERR_clear_error();
        return QStringLiteral("authentication failure");
    }
    return std::nullopt;
}

} // namespace

CryptoResult aesGcmSeal(const QByteArray &key, const QByteArray &plaintext)
{
    QByteArray combined(aesGcmNonceSize + plaintext.size() + aesGcmTagSize, Qt::Uninitialized);
    if (std::optional<QString> error = sealInto(key, bytes(plaintext), plaintext.size(), bytes(combined)))
        return failure(std::move(*error));
    return {std::move(combined), {}};
}

CryptoViewResult aesGcmSealInPlace(const QByteArray &key, std::span<char> combined)
{
    const auto size = qsizetype(combined.size());
    auto *start = reinterpret_cast<unsigned char *>(combined.data());
    std::optional<QString> error = cipherTextSize(size) < 0
        ? std::optional(QStringLiteral("incorrect parameter size"))
        : sealInto(key, start + aesGcmNonceSize, cipherTextSize(size), start);
    if (error)
        return {std::nullopt, std::move(*error)};
    return {QByteArrayView(combined.data(), size), {}};
}

CryptoResult aesGcmOpen(const QByteArray &key, const QByteArray &combined)
{
    if (std::optional<QString> invalid = invalidOpenParameters(key, combined.size()))
        return failure(std::move(*invalid));
    QByteArray plaintext(cipherTextSize(combined.size()), Qt::Uninitialized);
    if (std::optional<QString> error = openInto(key, bytes(combined), combined.size(), bytes(plaintext)))
        return failure(std::move(*error));
    return {std::move(plaintext), {}};
}

CryptoViewResult aesGcmOpenInPlace(const QByteArray &key, std::span<char> combined)
{
    const auto size = qsizetype(combined.size());
    std::optional<QString> error = invalidOpenParameters(key, size);
    auto *start = reinterpret_cast<unsigned char *>(combined.data());
    if (!error)
        error = openInto(key, start, size, start + aesGcmNonceSize);
    if (error)
        return {std::nullopt, std::move(*error)};
    return {QByteArrayView(combined.data() + aesGcmNonceSize, cipherTextSize(size)), {}};
}

QByteArray secureRandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (!fillRandom(bytes(out), count))
        return {};
    return out;
}

} // namespace korvalt::platform
