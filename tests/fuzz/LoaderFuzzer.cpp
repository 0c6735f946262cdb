// Feeds arbitrary bytes to the history loader: once as the file itself, and once sealed under
// the fixed key so that the JSON behind a valid "KRV1" header is reached too. Whatever loads
// must survive a save and a second load unchanged.
#include "history/ClipboardItemJson.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/Crypto.h"
#include "platform/fake/FakeKeychain.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace korvalt {
namespace {

// The key the seed corpus was sealed with (tests/fuzz/make-corpus).
const QByteArray fixedKey = QByteArray(platform::aesGcmKeySize, '\x5a');

struct Environment {
    Environment()
    {
        QLoggingCategory::setFilterRules(QStringLiteral(KORVALT_APP_ID ".*=false"));
        keychain.add(
            EncryptionManager::shared().keychainService, EncryptionManager::shared().keychainAccount, fixedKey);
        EncryptionManager::shared().setKeychain(&keychain);
        // A memory-backed folder where there is one: every input is written and read back.
        const QString shm = QStringLiteral("/dev/shm");
        folder.emplace(QDir(shm).exists() ? shm + QStringLiteral("/korvalt-fuzz-XXXXXX") : QString());
        path = folder->filePath(QStringLiteral("history.json"));
    }

    platform::FakeKeychain keychain;
    std::optional<QTemporaryDir> folder;
    QString path;
};

Environment &environment()
{
    static Environment instance;
    return instance;
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        std::abort();
}

void loadAndCheck(const QByteArray &contents)
{
    const QString &path = environment().path;
    writeFile(path, contents);
    QList<ClipboardItem> loaded;
    {
        Store store(path);
        loaded = store.items();
    }
    if (loaded.isEmpty())
        return;
    // A history that loaded is written back as JSON and must read back as the same entries.
    const std::optional<QByteArray> json = encodeItems(loaded);
    if (!json)
        return;
    const DecodedItems again = decodeItems(*json);
    if (!again.items || *again.items != loaded)
        std::abort();
}

} // namespace
} // namespace korvalt

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvalt;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    loadAndCheck(input);
    if (!input.startsWith(Store::fileMagic)) {
        const platform::CryptoResult sealed = platform::aesGcmSeal(fixedKey, input);
        if (sealed.bytes)
            loadAndCheck(Store::fileMagic + *sealed.bytes);
    }
    return 0;
}
