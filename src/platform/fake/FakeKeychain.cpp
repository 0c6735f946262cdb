#include "platform/fake/FakeKeychain.h"

namespace korvalt::platform {

QString FakeKeychain::keyFor(const QString &service, const QString &account)
{
    return service + QChar(0) + account;
}

Keychain::CopyResult FakeKeychain::copyMatching(const QString &service, const QString &account)
{
    ++copyCalls;
    if (copyStatus)
        return {*copyStatus, std::nullopt};
    if (copyAnswersNoData)
        return {KeychainStatus::success, std::nullopt};
    const auto found = m_items.constFind(keyFor(service, account));
    if (found == m_items.cend())
        return {KeychainStatus::itemNotFound, std::nullopt};
    return {KeychainStatus::success, *found};
}

std::int32_t FakeKeychain::deleteItem(const QString &service, const QString &account)
{
    ++deleteCalls;
    if (deleteStatus)
        return *deleteStatus;
    return m_items.remove(keyFor(service, account)) > 0 ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

std::int32_t FakeKeychain::add(const QString &service, const QString &account, const QByteArray &data)
{
    ++addCalls;
    if (addStatus)
        return *addStatus;
    const QString key = keyFor(service, account);
    if (m_items.contains(key))
        return KeychainStatus::duplicateItem;
    m_items.insert(key, data);
    return KeychainStatus::success;
}

std::optional<QByteArray> FakeKeychain::stored(const QString &service, const QString &account) const
{
    const auto found = m_items.constFind(keyFor(service, account));
    return found == m_items.cend() ? std::nullopt : std::optional<QByteArray>(*found);
}

} // namespace korvalt::platform
