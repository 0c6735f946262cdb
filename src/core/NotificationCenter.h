#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace korvalt {

// The names of the events that cross component boundaries.
namespace Notifications {
inline const QString historyCleaned = QStringLiteral("HistoryCleaned");
inline const QString autoPasteFailed = QStringLiteral("AutoPasteFailed");
inline const QString encryptionFailed = QStringLiteral("EncryptionFailed");
// The history file could not be written; "reason" is the system's. Posted once per run of failures.
inline const QString historySaveFailed = QStringLiteral("HistorySaveFailed");
inline const QString cgEventTapRevoked = QStringLiteral("CGEventTapRevoked");
inline const QString cgEventTapCreationFailed = QStringLiteral("CGEventTapCreationFailed");
} // namespace Notifications

// In-process notification centre: post by name with a user-info map, observe by name.
class NotificationCenter {
public:
    using Handler = std::function<void(const QVariantMap &userInfo)>;
    using Token = quint64;

    enum class Delivery {
        postingThread, // the handler runs inside post(), on the poster's thread
        mainQueue, // the handler runs in a later turn of the main thread's event loop
    };

    static NotificationCenter &defaultCenter();

    // An observer with an owner is dropped when the owner is destroyed.
    Token addObserver(
        const QString &name, Handler handler, Delivery delivery = Delivery::postingThread, QObject *owner = nullptr);
    void removeObserver(Token token);
    void post(const QString &name, const QVariantMap &userInfo = {});

private:
    struct Observer {
        Token token;
        QString name;
        Handler handler;
        Delivery delivery;
        bool owned;
        QPointer<QObject> owner;
    };

    QMutex m_mutex;
    std::vector<Observer> m_observers;
    Token m_nextToken = 1;
};

} // namespace korvalt
