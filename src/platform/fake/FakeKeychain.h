#pragma once

#include "platform/Keychain.h"

#include <QHash>

namespace korvalt::platform {

// In-memory keychain for tests. Each operation answers its scripted status when one is set,
// else behaves like a real keyring; every call is counted.
class FakeKeychain final : public Keychain {
public:
    CopyResult copyMatching(const QString &service, const QString &account) override;
    std::int32_t deleteItem(const QString &service, const QString &account) override;
    std::int32_t add(const QString &service, const QString &account, const QByteArray &data) override;

    std::optional<std::int32_t> copyStatus; // answered by copyMatching, without data
    std::optional<std::int32_t> deleteStatus; // answered by deleteItem, nothing deleted
    std::optional<std::int32_t> addStatus; // answered by add, nothing stored
    bool copyAnswersNoData = false; // copyMatching answers success without bytes

    int copyCalls = 0;
    int deleteCalls = 0;
    int addCalls = 0;

    std::optional<QByteArray> stored(const QString &service, const QString &account) const;

private:
    static QString keyFor(const QString &service, const QString &account);
    QHash<QString, QByteArray> m_items;
};

} // namespace korvalt::platform
