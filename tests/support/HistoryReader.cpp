// Reads a history file as the next launch would, in a process of its own, and prints its entries
// as JSON on standard output: korvalt_history_reader PATH, with the history key in hex in
// KORVALT_TEST_HISTORY_KEY (see support/FreshProcessHistory.h).
#include "history/ClipboardItemJson.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/fake/FakeKeychain.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    korvalt::platform::FakeKeychain keychain;
    const QByteArray key = QByteArray::fromHex(qgetenv("KORVALT_TEST_HISTORY_KEY"));
    if (!key.isEmpty()) {
        keychain.add(korvalt::EncryptionManager::shared().keychainService,
            korvalt::EncryptionManager::shared().keychainAccount, key);
    }
    korvalt::EncryptionManager::shared().setKeychain(&keychain);
    int status = 1;
    {
        korvalt::Store store(arguments[1]);
        if (const std::optional<QByteArray> json = korvalt::encodeItems(store.items())) {
            QFile out;
            status = out.open(stdout, QIODevice::WriteOnly) && out.write(*json) == json->size() ? 0 : 1;
        }
    }
    korvalt::EncryptionManager::shared().setKeychain(nullptr);
    return status;
}
