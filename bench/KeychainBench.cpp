// Cost of the key's round trip to the user's keyring (paid by every sealing and opening, since
// the key is never kept), of sealing and opening through the encryption service, and of a capture
// into a history of locked entries.

#include "core/AppInfo.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/Crypto.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"

#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

using namespace korvalt;

const QString account = QStringLiteral("encryption-key");

QString uniqueService()
{
    return appIdentifier() + QStringLiteral(".bench.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One key lookup in the running Secret Service (the session is opened before timing starts).
void secretServiceKeyLookup(benchmark::State &state)
{
    platform::SecretServiceKeychain keychain;
    const QString service = uniqueService();
    if (keychain.add(service, account, platform::secureRandomBytes(platform::aesGcmKeySize)).outcome
        != platform::KeychainOutcome::Done) {
        state.SkipWithError("no Secret Service to measure");
        return;
    }
    for (auto _ : state) {
        platform::Keychain::CopyResult result = keychain.copyMatching(service, account);
        if (result.outcome != platform::KeychainOutcome::Found) {
            state.SkipWithError("key lookup failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    keychain.deleteItem(service, account);
}
BENCHMARK(secretServiceKeyLookup)->Unit(benchmark::kMicrosecond);

// Sealing with the whole service: key lookup in the keyring, then AES-GCM.
void encryptWithSecretService(benchmark::State &state)
{
    platform::SecretServiceKeychain keychain;
    EncryptionManager manager(&keychain, uniqueService());
    const QByteArray plaintext(state.range(0), 'x');
    if (!manager.encrypt(plaintext)) {
        state.SkipWithError("no Secret Service to measure");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.encrypt(plaintext));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    keychain.deleteItem(manager.keychainService, manager.keychainAccount);
}
BENCHMARK(encryptWithSecretService)->Arg(1 << 10)->Unit(benchmark::kMicrosecond);

void encryptWithFakeKeychain(benchmark::State &state)
{
    platform::FakeKeychain keychain;
    EncryptionManager manager(&keychain, uniqueService());
    const QByteArray plaintext = platform::secureRandomBytes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.encrypt(plaintext));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(encryptWithFakeKeychain)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void decryptWithFakeKeychain(benchmark::State &state)
{
    platform::FakeKeychain keychain;
    EncryptionManager manager(&keychain, uniqueService());
    const std::optional<QByteArray> sealed = manager.encrypt(platform::secureRandomBytes(int(state.range(0))));
    if (!sealed) {
        state.SkipWithError("sealing failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.decrypt(*sealed));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(decryptWithFakeKeychain)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// One capture into a full history of locked entries: the de-duplication opens none of them, so
// what remains is the insertion and the save's sealing (one key lookup).
void addOverLockedEntries(benchmark::State &state, platform::Keychain &keychain)
{
    EncryptionManager::shared().setKeychain(&keychain);
    QTemporaryDir folder;
    {
        Store store(folder.filePath(QStringLiteral("history.json")));
        for (qsizetype i = 0; i < Store::limit; ++i) {
            store.add(ClipboardItem::makeText(QStringLiteral("secret %1").arg(i)));
            store.setLocked(store.items().at(0), true);
        }
        if (!store.items().at(0).isEncrypted) {
            state.SkipWithError("no keyring to measure");
        } else {
            for (auto _ : state)
                store.add(ClipboardItem::makeText(QStringLiteral("copied again")));
        }
    }
    EncryptionManager::shared().setKeychain(nullptr);
}

void storeAddOverLockedEntries(benchmark::State &state)
{
    platform::SecretServiceKeychain keychain;
    addOverLockedEntries(state, keychain);
}
BENCHMARK(storeAddOverLockedEntries)->Unit(benchmark::kMicrosecond);

void storeAddOverLockedEntriesWithFakeKeychain(benchmark::State &state)
{
    platform::FakeKeychain keychain;
    addOverLockedEntries(state, keychain);
}
BENCHMARK(storeAddOverLockedEntriesWithFakeKeychain)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
