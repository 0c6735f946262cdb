#pragma once

#include "EventLoop.h"

#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

namespace korvalt::test {

// The window that owns the CLIPBOARD now, asked of the X server directly; 0 for none.
quint64 clipboardOwner();

// Another process (a clipboard owner, a window); it is ended when this goes away.
class ExternalOwner {
public:
    explicit ExternalOwner(std::unique_ptr<QProcess> process)
        : m_process(std::move(process))
    {
    }
    ExternalOwner(ExternalOwner &&) = default;
    ExternalOwner &operator=(ExternalOwner &&) = default;
    ~ExternalOwner()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    bool started() const { return m_process && m_process->state() == QProcess::Running; }
    QProcess &process() { return *m_process; }

private:
    std::unique_ptr<QProcess> m_process;
};

// Debian's xclip offers the bytes as the one given type, in the foreground so it can be ended.
inline ExternalOwner putWithXclip(const QString &type, const QByteArray &bytes)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-t", type, "-i"});
    process->waitForStarted(5000);
    process->write(bytes);
    process->closeWriteChannel();
    return ExternalOwner(std::move(process));
}

// The peer client (support/X11Peer.cpp): "serve TYPE VALUE ..." offers several types at once,
// "silent" never answers, "slow MS N TYPE VALUE" answers late and offers N made-up types besides,
// "window ID [nopid]" shows a text field (without _NET_WM_PID when asked); returns once it is set up,
// a window once it is active.
inline ExternalOwner startPeer(const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(KORVALT_X11_PEER), arguments);
    QProcess *raw = process.get();
    processEventsUntil([raw] { return raw->canReadLine() || raw->state() == QProcess::NotRunning; });
    raw->readLine(); // "ready"
    return ExternalOwner(std::move(process));
}

// Hands the clipboard from one external owner to the next. The previous owner is ended first and
// its departure awaited, so the change a caller waits for is always the new owner's arrival.
class ExternalClipboard {
public:
    explicit ExternalClipboard(std::function<qint64()> changeCount)
        : m_changeCount(std::move(changeCount))
    {
    }

    ~ExternalClipboard() { endOwner(); }

    // True once the new owner runs, holds the selection and its change has been announced.
    bool put(const std::function<ExternalOwner()> &start)
    {
        endOwner();
        const qint64 before = m_changeCount();
        const quint64 ownerBefore = clipboardOwner();
        m_owner = std::make_unique<ExternalOwner>(start());
        return m_owner->started() && processEventsUntil([&] {
            const quint64 owner = clipboardOwner();
            return owner != 0 && owner != ownerBefore && m_changeCount() > before;
        });
    }

    bool putWithXclip(const QString &type, const QByteArray &bytes)
    {
        return put([&] { return test::putWithXclip(type, bytes); });
    }

    bool startOwner(const QStringList &arguments)
    {
        return put([&] { return startPeer(arguments); });
    }

    // The current owner's process; none before the first put.
    QProcess *ownerProcess() { return m_owner ? &m_owner->process() : nullptr; }

private:
    // Ends the current owner and waits until its departure has been announced, so no stale
    // change reaches whoever looks next.
    void endOwner()
    {
        if (!m_owner)
            return;
        const qint64 before = m_changeCount();
        m_owner.reset();
        processEventsUntil([&] { return m_changeCount() > before; }, 2000);
    }

    std::function<qint64()> m_changeCount;
    std::unique_ptr<ExternalOwner> m_owner;
};

} // namespace korvalt::test
