#include "platform/fake/FakeKeychain.h"

namespace korvalt::platform {

QString FakeKeychain::scripted(KeychainOutcome outcome)
{
    return QStringLiteral("scripted outcome %1").arg(int(outcome));
}

QString FakeKeychain::keyFor(const QString &service, const QString &account)
{
    return service + QChar(0) + account;
}

Keychain::CopyResult FakeKeychain::copyMatching(const QString &service, const QString &account)
{
    ++copyCalls;
    if (copyOutcome)
        return {*copyOutcome, std::nullopt, scripted(*copyOutcome)};
    if (copyAnswersNoData)
        return {KeychainOutcome::Found, std::nullopt, {}};
    const auto found = m_items.constFind(keyFor(service, account));
    if (found == m_items.cend())
        return {KeychainOutcome::NotFound, std::nullopt, {}};
    return {KeychainOutcome::Found, *found, {}};
}

KeychainResult FakeKeychain::deleteItem(const QString &service, const QString &account)
{
    ++deleteCalls;
    if (deleteOutcome)
        return {*deleteOutcome, scripted(*deleteOutcome)};
    if (m_items.remove(keyFor(service, account)) > 0)
        return {KeychainOutcome::Done, {}};
    return {KeychainOutcome::NotFound, {}};
}

KeychainResult FakeKeychain::add(const QString &service, const QString &account, const QByteArray &data)
{
    ++addCalls;
    if (addOutcome)
        return {*addOutcome, scripted(*addOutcome)};
    const QString key = keyFor(service, account);
    if (m_items.contains(key))
        return {KeychainOutcome::AlreadyExists, QStringLiteral("an item for this service and account exists")};
    m_items.insert(key, data);
    return {KeychainOutcome::Done, {}};
}

std::optional<QByteArray> FakeKeychain::stored(const QString &service, const QString &account) const
{
    const auto found = m_items.constFind(keyFor(service, account));
    return found == m_items.cend() ? std::nullopt : std::optional<QByteArray>(*found);
}

} // namespace korvalt::platform
