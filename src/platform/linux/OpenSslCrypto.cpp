#include "platform/Crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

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

} // namespace

CryptoResult aesGcmSeal(const QByteArray &key, const QByteArray &plaintext)
{
    if (key.size() != aesGcmKeySize)
        return failure(QStringLiteral("invalid key size %1").arg(key.size()));
    QByteArray nonce = secureRandomBytes(aesGcmNonceSize);
    if (nonce.isEmpty())
        return failure(opensslError("random nonce unavailable"));

    QByteArray combined(aesGcmNonceSize + plaintext.size() + aesGcmTagSize, Qt::Uninitialized);
    std::copy(nonce.cbegin(), nonce.cend(), combined.begin());
    unsigned char *cipherOut = bytes(combined) + aesGcmNonceSize;

    CipherContext context = newContext();
    int written = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(context.get(), cipherOut, &written, bytes(plaintext), int(plaintext.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), cipherOut + written, &written) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, aesGcmTagSize, cipherOut + plaintext.size()) != 1)
        return failure(opensslError("AES-GCM seal failed"));
    return {std::move(combined), {}};
}

CryptoResult aesGcmOpen(const QByteArray &key, const QByteArray &combined)
{
    if (combined.size() < aesGcmNonceSize + aesGcmTagSize)
        return failure(QStringLiteral("incorrect parameter size"));
    if (key.size() != aesGcmKeySize)
        return failure(QStringLiteral("invalid key size %1").arg(key.size()));

    const auto *nonce = bytes(combined);
    const auto *cipherText = nonce + aesGcmNonceSize;
    const int cipherSize = int(combined.size()) - aesGcmNonceSize - aesGcmTagSize;
    QByteArray tag = combined.right(aesGcmTagSize);
    QByteArray plaintext(cipherSize, Qt::Uninitialized);

    CipherContext context = newContext();
    int written = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) != 1
        || EVP_DecryptUpdate(context.get(), bytes(plaintext), &written, cipherText, cipherSize) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, aesGcmTagSize, bytes(tag)) != 1)
        return failure(opensslError("AES-GCM open failed"));
    if (EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + written, &written) != 1) {
        ERR_clear_error();
        return failure(QStringLiteral("authentication failure"));
    }
    return {std::move(plaintext), {}};
}

QByteArray secureRandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(bytes(out), count) != 1) {
        ERR_clear_error();
        return {};
    }
    return out;
}

} // namespace korvalt::platform
