#pragma once

#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/linux/SecretServiceKeychain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace korvalt::test {

// The entries of a sealed history file that the program wrote with the session keyring's key,
// newest first; empty while the file is missing, plain or cannot be opened.
inline QJsonArray entriesInSealedHistory(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(Store::fileMagic))
        return {};
    platform::SecretServiceKeychain keychain;
    EncryptionManager::shared().setKeychain(&keychain);
    const std::optional<QByteArray> json = EncryptionManager::shared().decrypt(bytes.mid(Store::fileMagic.size()));
    EncryptionManager::shared().setKeychain(nullptr);
    return QJsonDocument::fromJson(json.value_or(QByteArray())).array();
}

// Their texts, newest first.
inline QStringList textsInSealedHistory(const QString &path)
{
    QStringList texts;
    for (const QJsonValue entry : entriesInSealedHistory(path))
        texts << entry.toObject().value(QStringLiteral("text")).toString();
    return texts;
}

} // namespace korvalt::test
