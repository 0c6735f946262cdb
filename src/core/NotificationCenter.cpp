#include "core/NotificationCenter.h"

#include "core/MainQueue.h"

#include <algorithm>

namespace korvalt {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(
    const QString &name, Handler handler, Delivery delivery, QObject *owner)
{
    QMutexLocker lock(&m_mutex);
    const Token token = m_nextToken++;
    m_observers.push_back({token, name, std::move(handler), delivery, owner != nullptr, owner});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_observers, [token](const Observer &observer) { return observer.token == token; });
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    std::vector<Observer> matching;
    {
        QMutexLocker lock(&m_mutex);
        std::erase_if(m_observers, [](const Observer &observer) { return observer.owned && !observer.owner; });
        std::copy_if(m_observers.cbegin(), m_observers.cend(), std::back_inserter(matching),
            [&name](const Observer &observer) { return observer.name == name; });
    }
    // Handlers run outside the lock so that they may post or (un)register in turn.
    for (const Observer &observer : matching) {
        if (observer.delivery == Delivery::postingThread) {
            observer.handler(userInfo);
            continue;
        }
        runOnMain([handler = observer.handler, owned = observer.owned, owner = observer.owner, userInfo] {
            if (!owned || owner)
                handler(userInfo);
        });
    }
}

} // namespace korvalt
