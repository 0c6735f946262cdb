#pragma once

#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QLocalServer>
#include <QLoggingCategory>
#include <QString>

#include <memory>

namespace korvalt::platform {

Q_DECLARE_LOGGING_CATEGORY(lcSession)

class ActivationReceiver;

// The claim is the application's well-known name on the session bus; a later start calls the
// holder's org.freedesktop.Application.Activate.
class SessionBusInstance final : public SingleInstance {
public:
    SessionBusInstance(QDBusConnection bus, QString name);
    ~SessionBusInstance() override;
    SessionBusInstance(const SessionBusInstance &) = delete;
    SessionBusInstance &operator=(const SessionBusInstance &) = delete;

    Claim claim(std::function<void()> onHandOver) override;

private:
    // False when the holder is gone, so that the name can be claimed again.
    bool handOver();

    QDBusConnection m_bus;
    QString m_name;
    QString m_path;
    std::unique_ptr<ActivationReceiver> m_receiver;
    bool m_held = false;
};

// Where there is no session bus: the claim is a lock on a file in the user's runtime folder, and a
// later start hands over through a local socket beside it.
class RuntimeFolderInstance final : public SingleInstance {
public:
    // An empty folder: there is none.
    RuntimeFolderInstance(QString folder, QString name);
    ~RuntimeFolderInstance() override;
    RuntimeFolderInstance(const RuntimeFolderInstance &) = delete;
    RuntimeFolderInstance &operator=(const RuntimeFolderInstance &) = delete;

    Claim claim(std::function<void()> onHandOver) override;

private:
    void listen(std::function<void()> onHandOver);
    void handOver() const;

    QString m_folder;
    QString m_name;
    int m_lock = -1;
    QLocalServer m_server;
};

// The session bus when there is one, else the lock in $XDG_RUNTIME_DIR.
std::unique_ptr<SingleInstance> createSessionInstance(const QString &name);

} // namespace korvalt::platform
