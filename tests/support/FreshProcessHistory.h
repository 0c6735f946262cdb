#pragma once

#include "history/EncryptionManager.h"
#include "platform/fake/FakeKeychain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>

#include <optional>

namespace korvalt::test {

// The history file as the next launch finds it: loaded by the program's own loader in a process
// of its own, with the history key that `keychain` holds. The entries as JSON, newest first; empty
// when nothing loads.
inline QJsonArray entriesReadByNextLaunch(const QString &path, const platform::FakeKeychain &keychain)
{
    const std::optional<QByteArray> key
        = keychain.stored(EncryptionManager::shared().keychainService, EncryptionManager::shared().keychainAccount);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("KORVALT_TEST_HISTORY_KEY"), QString::fromLatin1(key.value_or(QByteArray()).toHex()));
    QProcess reader;
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral(KORVALT_HISTORY_READER), {path});
    if (!reader.waitForFinished(30000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

// The stored form of the entry with this id in such a read; empty when it holds none.
inline QJsonObject entryReadByNextLaunch(const QString &path, const platform::FakeKeychain &keychain, const QUuid &id)
{
    for (const QJsonValue entry : entriesReadByNextLaunch(path, keychain)) {
        if (QUuid(entry.toObject().value(QStringLiteral("id")).toString()) == id)
            return entry.toObject();
    }
    return {};
}

} // namespace korvalt::test
