#pragma once

#include "platform/Keychain.h"

#include <QHash>

namespace korvalt::platform {

// In-memory keychain for tests. Each operation answers its scripted outcome when one is set,
// else behaves like a real keyring; every call is counted.
class FakeKeychain final : public Keychain {
public:
    CopyResult copyMatching(const QString &service, const QString &account) override;
    KeychainResult deleteItem(const QString &service, const QString &account) override;
    KeychainResult add(const QString &service, const QString &account, const QByteArray &data) override;

    std::optional<KeychainOutcome> copyOutcome; // answered by copyMatching, without data
    std::optional<KeychainOutcome> deleteOutcome; // answered by deleteItem, nothing deleted
    std::optional<KeychainOutcome> addOutcome; // answered by add, nothing stored
    bool copyAnswersNoData = false; // copyMatching answers found without bytes

    int copyCalls = 0;
    int deleteCalls = 0;
    int addCalls = 0;

    std::optional<QByteArray> stored(const QString &service, const QString &account) const;

private:
    static QString keyFor(const QString &service, const QString &account);
    static QString scripted(KeychainOutcome outcome);
    QHash<QString, QByteArray> m_items;
};

} // namespace korvalt::platform
