#include "platform/linux/SessionInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QVariantMap>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvalt::platform {

Q_LOGGING_CATEGORY(lcSession, KORVALT_APP_ID ".Session")

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
// How long a later start waits for the holder's answer. A holder busy for longer (still loading
// its history) keeps the call queued and shows its panel when it gets to it.
constexpr int handOverTimeoutMs = 5000;
// A holder that ends while a later start hands over lets that start claim the name after all.
constexpr int claimAttempts = 3;
const QByteArray activateLine = "activate\n";

// The object path the desktop's application interface lives at: the name with dots as slashes.
QString objectPath(QString name)
{
    return QLatin1Char('/')
        + name.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace

// What a later start calls on the session bus.
class ActivationReceiver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    std::function<void()> onActivate;

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData)
    {
        Q_UNUSED(platformData)
        if (onActivate)
            onActivate();
    }
};

SessionBusInstance::SessionBusInstance(QDBusConnection bus, QString name)
    : m_bus(std::move(bus))
    , m_name(std::move(name))
    , m_path(objectPath(m_name))
    , m_receiver(std::make_unique<ActivationReceiver>())
{
}

SessionBusInstance::~SessionBusInstance()
{
    if (m_held)
        m_bus.interface()->unregisterService(m_name);
    m_bus.unregisterObject(m_path);
}

SingleInstance::Claim SessionBusInstance::claim(std::function<void()> onHandOver)
{
    m_receiver->onActivate = std::move(onHandOver);
    // The object is there before the name, so a later start never finds the name without it.
    if (!m_bus.registerObject(m_path, m_receiver.get(), QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcSession, "The session bus did not take the object %s", qUtf8Printable(m_path));
        return Claim::unavailable;
    }
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_bus.interface()->registerService(
            m_name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid()) {
            qCWarning(lcSession, "The session bus did not give the name %s: %s", qUtf8Printable(m_name),
                qUtf8Printable(reply.error().message()));
            break;
        }
        if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_held = true;
            return Claim::held;
        }
        if (handOver()) {
            m_bus.unregisterObject(m_path);
            return Claim::handedOver;
        }
    }
    m_bus.unregisterObject(m_path);
    return Claim::unavailable;
}

bool SessionBusInstance::handOver()
{
    QDBusMessage activate
        = QDBusMessage::createMethodCall(m_name, m_path, applicationInterface, QStringLiteral("Activate"));
    activate << QVariantMap();
    activate.setAutoStartService(false);
    // Events are handled while waiting, so that a holder on this same thread can answer.
    const QDBusMessage answer = m_bus.call(activate, QDBus::BlockWithGui, handOverTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return true;
    if (!m_bus.interface()->isServiceRegistered(m_name).value())
        return false;
    qCWarning(lcSession, "The running copy did not answer the hand-over: %s", qUtf8Printable(answer.errorMessage()));
    return true;
}

RuntimeFolderInstance::RuntimeFolderInstance(QString folder, QString name)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
{
}

RuntimeFolderInstance::~RuntimeFolderInstance()
{
    m_server.close();
    if (m_lock >= 0)
        ::close(m_lock);
}

SingleInstance::Claim RuntimeFolderInstance::claim(std::function<void()> onHandOver)
{
    if (m_folder.isEmpty()) {
        qCWarning(lcSession, "Neither a session bus nor XDG_RUNTIME_DIR: another copy of Korvalt cannot be noticed");
        return Claim::unavailable;
    }
    // Anyone who may write the folder could hold the lock and keep this user's copy from starting.
    struct stat folder { };
    if (::stat(QFile::encodeName(m_folder).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)
        || folder.st_uid != geteuid() || (folder.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qCWarning(lcSession,
            "XDG_RUNTIME_DIR %s is not a folder of this user's alone: another copy of Korvalt cannot "
            "be noticed",
            qUtf8Printable(m_folder));
        return Claim::unavailable;
    }
    const QByteArray lockPath = QFile::encodeName(QDir(m_folder).filePath(m_name + QStringLiteral(".lock")));
    m_lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock < 0) {
        qCWarning(lcSession, "The lock %s cannot be opened: %s", lockPath.constData(), std::strerror(errno));
        return Claim::unavailable;
    }
    if (::flock(m_lock, LOCK_EX | LOCK_NB) == 0) {
        listen(std::move(onHandOver));
        return Claim::held;
    }
    const int reason = errno;
    ::close(m_lock);
    m_lock = -1;
    if (reason != EWOULDBLOCK) {
        qCWarning(lcSession, "The lock %s cannot be taken: %s", lockPath.constData(), std::strerror(reason));
        return Claim::unavailable;
    }
    handOver();
    return Claim::handedOver;
}

void RuntimeFolderInstance::listen(std::function<void()> onHandOver)
{
    const QString socket = QDir(m_folder).filePath(m_name + QStringLiteral(".socket"));
    // Left by a copy that ended without closing it; the lock says no copy listens there now.
    QLocalServer::removeServer(socket);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(socket)) {
        qCWarning(lcSession, "Later starts cannot hand over to this copy: %s", qUtf8Printable(m_server.errorString()));
        return;
    }
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this, onHandOver = std::move(onHandOver)] {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, onHandOver] {
                while (peer->canReadLine()) {
                    if (peer->readLine() == activateLine)
                        onHandOver();
                }
            });
        }
    });
}

void RuntimeFolderInstance::handOver() const
{
    QLocalSocket holder;
    holder.connectToServer(QDir(m_folder).filePath(m_name + QStringLiteral(".socket")));
    if (holder.waitForConnected(handOverTimeoutMs)) {
        holder.write(activateLine);
        if (holder.waitForBytesWritten(handOverTimeoutMs)) {
            holder.disconnectFromServer();
            return;
        }
    }
    qCWarning(
        lcSession, "The running copy could not be asked to show itself: %s", qUtf8Printable(holder.errorString()));
}

std::unique_ptr<SingleInstance> createSessionInstance(const QString &name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        return std::make_unique<SessionBusInstance>(bus, name);
    return std::make_unique<RuntimeFolderInstance>(qEnvironmentVariable("XDG_RUNTIME_DIR"), name);
}

} // namespace korvalt::platform

#include "SessionInstance.moc"
