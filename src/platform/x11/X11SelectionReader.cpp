#include "platform/x11/X11SelectionReader.h"

#include "core/MainQueue.h"
#include "platform/x11/QtPasteboard.h"

#include <QHash>
#include <QStringDecoder>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace korvalt::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

const QString utf8String = QStringLiteral("UTF8_STRING");
const QString latin1String = QStringLiteral("STRING");
const QString plainText = QStringLiteral("text/plain");

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); } // NOLINT(cppcoreguidelines-no-malloc): xcb's replies
};
template<typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

// One read, shared by the caller, who may stop waiting, and the worker, who finishes it.
struct Request {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<PasteboardContent> content;
    Pasteboard::LateContent late;
};

void finish(Request &request, std::optional<PasteboardContent> content)
{
    std::lock_guard lock(request.mutex);
    request.done = true;
    if (request.late) {
        if (content)
            runOnMain([late = std::move(request.late), content = std::move(*content)]() mutable {
                late(std::move(content));
            });
    } else {
        request.content = std::move(content);
    }
    request.finished.notify_all();
}

std::optional<QString> decodeStrictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

class X11SelectionReader::Worker {
public:
    Worker(Limits limits, const QStringList &imageTypes);
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Replaces a read that has not finished yet; that one finishes with nothing.
    void submit(std::shared_ptr<Request> request);

private:
    // What one request for one type brought.
    struct Transfer {
        enum class Outcome { delivered, refused, tooLarge, stopped } outcome;
        QByteArray bytes = {};
    };
    // Why the current read ended without content.
    enum class Stop { none, abandoned, silent, broken };

    void run();
    bool connect();
    std::optional<PasteboardContent> readContent();
    bool readImageAndText(const QList<xcb_atom_t> &targets, PasteboardContent &content);
    std::optional<QString> readText(const QList<xcb_atom_t> &targets);
    Transfer transfer(xcb_atom_t target, qsizetype limit);
    Transfer incremental(qsizetype limit);
    std::optional<xcb_timestamp_t> serverTime();
    // Waits for the next event that `accepts`, until `deadline`; none when the read has to stop.
    XcbPointer<xcb_generic_event_t> waitFor(
        const std::function<bool(const xcb_generic_event_t &)> &accepts, Clock::time_point deadline);
    Clock::time_point nextDeadline() const;
    bool interrupted() const { return m_interrupted.load(); }
    void wake();
    xcb_atom_t intern(const QString &name);
    QList<xcb_atom_t> atoms(const QByteArray &bytes) const;

    const Limits m_limits;
    QStringList m_imageTypes;

    std::mutex m_mutex;
    std::condition_variable m_submitted;
    std::shared_ptr<Request> m_next;
    bool m_stopping = false;
    std::atomic<bool> m_interrupted = false;
    int m_wakePipe[2] = {-1, -1};

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_timestampProperty = XCB_NONE;
    QHash<xcb_atom_t, QString> m_knownTypes;
    QList<xcb_atom_t> m_textTypes; // best first
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    Clock::time_point m_readDeadline;
    Stop m_stop = Stop::none;

    std::thread m_thread; // last: it starts once everything above is in place
};

X11SelectionReader::Worker::Worker(Limits limits, const QStringList &imageTypes)
    : m_limits(limits)
    , m_imageTypes(imageTypes)
{
    if (pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qCWarning(lcPasteboard, "Cannot create the clipboard reader's wake-up pipe");
    m_thread = std::thread([this] { run(); });
}

X11SelectionReader::Worker::~Worker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_interrupted = true;
    }
    m_submitted.notify_all();
    wake();
    m_thread.join();
    if (m_next)
        finish(*m_next, std::nullopt);
    if (m_connection)
        xcb_disconnect(m_connection);
    for (int descriptor : m_wakePipe)
        if (descriptor >= 0)
            close(descriptor);
}

void X11SelectionReader::Worker::submit(std::shared_ptr<Request> request)
{
    std::shared_ptr<Request> replaced;
    {
        std::lock_guard lock(m_mutex);
        replaced = std::exchange(m_next, std::move(request));
        m_interrupted = true;
    }
    if (replaced)
        finish(*replaced, std::nullopt);
    m_submitted.notify_all();
    wake();
}

void X11SelectionReader::Worker::wake()
{
    if (m_wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(m_wakePipe[1], &byte, 1);
    }
}

void X11SelectionReader::Worker::run()
{
    const bool connected = connect();
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock lock(m_mutex);
            m_submitted.wait(lock, [this] { return m_stopping || m_next; });
            if (m_stopping)
                return;
            request = std::exchange(m_next, nullptr);
            m_interrupted = false;
        }
        std::optional<PasteboardContent> content;
        if (connected) {
            m_stop = Stop::none;
            m_readDeadline = Clock::now() + m_limits.readTimeout;
            content = readContent();
            if (m_stop == Stop::silent)
                qCWarning(lcPasteboard, "The clipboard owner did not deliver its content; the change is not captured");
            else if (m_stop == Stop::broken)
                qCWarning(lcPasteboard, "The connection to the X server broke; the clipboard is not read");
        }
        finish(*request, std::move(content));
    }
}

bool X11SelectionReader::Worker::connect()
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        qCWarning(lcPasteboard, "Cannot connect to the X server; other applications' copies are not read");
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);

    m_clipboard = intern(QStringLiteral("CLIPBOARD"));
    m_targets = intern(QStringLiteral("TARGETS"));
    m_incr = intern(QStringLiteral("INCR"));
    m_property = intern(QStringLiteral("KORVALT_CLIPBOARD"));
    m_timestampProperty = intern(QStringLiteral("KORVALT_TIMESTAMP"));
    QStringList known {PasteboardType::transient, PasteboardType::concealed, PasteboardType::autoGenerated,
        PasteboardType::passwordManagerHint, PasteboardType::fileURL};
    const QStringList textTypes {PasteboardType::string, utf8String, plainText, latin1String};
    known << textTypes << m_imageTypes;
    for (const QString &name : known)
        m_knownTypes.insert(intern(name), name);
    for (const QString &name : textTypes)
        m_textTypes.append(m_knownTypes.key(name));
    return !xcb_connection_has_error(m_connection);
}

xcb_atom_t X11SelectionReader::Worker::intern(const QString &name)
{
    const QByteArray latin1 = name.toLatin1();
    const XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(latin1.size()), latin1.constData()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

std::optional<PasteboardContent> X11SelectionReader::Worker::readContent()
{
    const std::optional<xcb_timestamp_t> time = serverTime();
    if (!time)
        return std::nullopt;
    m_time = *time;

    const Transfer offered = transfer(m_targets, qsizetype(m_limits.maximumTargets) * 4);
    if (offered.outcome == Transfer::Outcome::stopped)
        return std::nullopt;
    QList<xcb_atom_t> targets = atoms(offered.bytes);
    if (targets.size() > m_limits.maximumTargets)
        targets.resize(m_limits.maximumTargets);

    PasteboardContent content;
    for (xcb_atom_t target : targets) {
        const QString name = m_knownTypes.value(target);
        if (!name.isEmpty() && !content.types.contains(name))
            content.types.append(name);
    }
    const auto offers = [&content](const QString &type) { return content.types.contains(type); };
    if (offers(PasteboardType::transient) || offers(PasteboardType::concealed) || offers(PasteboardType::autoGenerated))
        return content;
    if (offers(PasteboardType::passwordManagerHint)) {
        const Transfer hint = transfer(m_knownTypes.key(PasteboardType::passwordManagerHint), 64);
        if (hint.outcome == Transfer::Outcome::stopped)
            return std::nullopt;
        if (hint.bytes.trimmed() == "secret") {
            content.types.append(PasteboardType::concealed);
            return content;
        }
    }
    if (offers(PasteboardType::fileURL)) {
        const Transfer list = transfer(m_knownTypes.key(PasteboardType::fileURL), m_limits.maximumTextBytes);
        if (list.outcome == Transfer::Outcome::stopped)
            return std::nullopt;
        content.fileURLs = QtPasteboard::fileURLsFromUriList(list.bytes);
        if (!content.fileURLs.isEmpty())
            return content;
    }
    if (!readImageAndText(targets, content))
        return std::nullopt;
    return content;
}

bool X11SelectionReader::Worker::readImageAndText(const QList<xcb_atom_t> &targets, PasteboardContent &content)
{
    for (xcb_atom_t target : targets) {
        if (!m_imageTypes.contains(m_knownTypes.value(target)))
            continue;
        Transfer image = transfer(target, m_limits.maximumDataBytes);
        if (image.outcome == Transfer::Outcome::stopped)
            return false;
        if (image.outcome == Transfer::Outcome::tooLarge)
            qCWarning(lcPasteboard, "A clipboard image exceeds the limit of %lld bytes; not captured",
                static_cast<long long>(m_limits.maximumDataBytes));
        if (!image.bytes.isEmpty()) {
            content.imageData = std::move(image.bytes);
            break;
        }
    }
    content.string = readText(targets);
    return m_stop == Stop::none;
}

std::optional<QString> X11SelectionReader::Worker::readText(const QList<xcb_atom_t> &targets)
{
    for (xcb_atom_t type : m_textTypes) {
        if (!targets.contains(type))
            continue;
        const Transfer text = transfer(type, m_limits.maximumTextBytes);
        switch (text.outcome) {
        case Transfer::Outcome::stopped:
            return std::nullopt;
        case Transfer::Outcome::tooLarge:
            qCWarning(lcPasteboard, "Clipboard text exceeds the limit of %lld bytes; not captured",
                static_cast<long long>(m_limits.maximumTextBytes));
            return std::nullopt;
        case Transfer::Outcome::refused:
            continue;
        case Transfer::Outcome::delivered:
            break;
        }
        const QString name = m_knownTypes.value(type);
        // The explicitly UTF-8 type is checked strictly; the older names are decoded leniently.
        if (name == PasteboardType::string)
            return decodeStrictUtf8(text.bytes);
        if (name == latin1String)
            return QString::fromLatin1(text.bytes);
        return QString::fromUtf8(text.bytes);
    }
    return std::nullopt;
}

X11SelectionReader::Worker::Transfer X11SelectionReader::Worker::transfer(xcb_atom_t target, qsizetype limit)
{
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property, m_time);
    xcb_flush(m_connection);
    const XcbPointer<xcb_generic_event_t> event = waitFor(
        [this, target](const xcb_generic_event_t &event) {
            if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
            // An answer to an earlier, abandoned read carries that read's time.
            return notify.requestor == m_window && notify.selection == m_clipboard && notify.target == target
                && notify.time == m_time;
        },
        nextDeadline());
    if (!event)
        return {Transfer::Outcome::stopped};
    if (reinterpret_cast<const xcb_selection_notify_event_t *>(event.get())->property == XCB_NONE)
        return {Transfer::Outcome::refused};

    const uint32_t words = uint32_t(std::min<qsizetype>(limit / 4 + 1, UINT32_MAX / 4));
    const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!reply) {
        m_stop = Stop::broken;
        return {Transfer::Outcome::stopped};
    }
    if (reply->type == m_incr)
        return incremental(limit);
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_flush(m_connection);
    const int length = xcb_get_property_value_length(reply.get());
    // TARGETS longer than the limit are cut; anything else that long is not read.
    if (target == m_targets)
        return {Transfer::Outcome::delivered,
            QByteArray(
                static_cast<const char *>(xcb_get_property_value(reply.get())), std::min<qsizetype>(length, limit))};
    if (reply->bytes_after > 0 || length > limit)
        return {Transfer::Outcome::tooLarge};
    return {Transfer::Outcome::delivered,
        QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length)};
}

X11SelectionReader::Worker::Transfer X11SelectionReader::Worker::incremental(qsizetype limit)
{
    // Deleting the announcement asks the owner for the first piece.
    xcb_delete_property(m_connection, m_window, m_property);
    xcb_flush(m_connection);
    QByteArray bytes;
    for (;;) {
        const XcbPointer<xcb_generic_event_t> event = waitFor(
            [this](const xcb_generic_event_t &event) {
                if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto &notify = reinterpret_cast<const xcb_property_notify_event_t &>(event);
                return notify.window == m_window && notify.atom == m_property && notify.state == XCB_PROPERTY_NEW_VALUE;
            },
            nextDeadline());
        if (!event)
            return {Transfer::Outcome::stopped};
        const uint32_t words = uint32_t(std::min<qsizetype>((limit - bytes.size()) / 4 + 1, UINT32_MAX / 4));
        const XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
        if (!reply) {
            m_stop = Stop::broken;
            return {Transfer::Outcome::stopped};
        }
        xcb_flush(m_connection);
        const int length = xcb_get_property_value_length(reply.get());
        if (length == 0)
            return {Transfer::Outcome::delivered, bytes};
        if (reply->bytes_after > 0 || bytes.size() + length > limit) {
            xcb_delete_property(m_connection, m_window, m_property);
            xcb_flush(m_connection);
            return {Transfer::Outcome::tooLarge};
        }
        bytes.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    }
}

std::optional<xcb_timestamp_t> X11SelectionReader::Worker::serverTime()
{
    // A change to a property of one's own window is stamped with the server's time: the stamp the
    // requests of this read carry, so that late answers to an earlier read can be told apart.
    xcb_change_property(
        m_connection, XCB_PROP_MODE_APPEND, m_window, m_timestampProperty, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_connection);
    const XcbPointer<xcb_generic_event_t> event = waitFor(
        [this](const xcb_generic_event_t &event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto &notify = reinterpret_cast<const xcb_property_notify_event_t &>(event);
            return notify.window == m_window && notify.atom == m_timestampProperty;
        },
        nextDeadline());
    if (!event)
        return std::nullopt;
    return reinterpret_cast<const xcb_property_notify_event_t *>(event.get())->time;
}

Clock::time_point X11SelectionReader::Worker::nextDeadline() const
{
    return std::min(Clock::now() + m_limits.answerTimeout, m_readDeadline);
}

XcbPointer<xcb_generic_event_t> X11SelectionReader::Worker::waitFor(
    const std::function<bool(const xcb_generic_event_t &)> &accepts, Clock::time_point deadline)
{
    for (;;) {
        while (XcbPointer<xcb_generic_event_t> event {xcb_poll_for_event(m_connection)}) {
            if (accepts(*event))
                return event;
        }
        if (xcb_connection_has_error(m_connection)) {
            m_stop = Stop::broken;
            return nullptr;
        }
        if (interrupted()) {
            m_stop = Stop::abandoned;
            return nullptr;
        }
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0) {
            m_stop = Stop::silent;
            return nullptr;
        }
        pollfd descriptors[] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        poll(descriptors, 2, int(std::min<long long>(remaining, 1000)));
        char drained[64];
        while (m_wakePipe[0] >= 0 && ::read(m_wakePipe[0], drained, sizeof drained) > 0) { }
    }
}

QList<xcb_atom_t> X11SelectionReader::Worker::atoms(const QByteArray &bytes) const
{
    QList<xcb_atom_t> list(bytes.size() / qsizetype(sizeof(xcb_atom_t)));
    if (!list.isEmpty())
        std::memcpy(list.data(), bytes.constData(), size_t(list.size()) * sizeof(xcb_atom_t));
    return list;
}

X11SelectionReader::X11SelectionReader(Limits limits, const QStringList &imageTypes)
    : m_worker(std::make_unique<Worker>(limits, imageTypes))
{
}

X11SelectionReader::~X11SelectionReader() = default;

std::optional<PasteboardContent> X11SelectionReader::read(std::chrono::milliseconds wait, Pasteboard::LateContent late)
{
    auto request = std::make_shared<Request>();
    m_worker->submit(request);
    std::unique_lock lock(request->mutex);
    if (request->finished.wait_for(lock, wait, [&request] { return request->done; }))
        return std::move(request->content);
    request->late = std::move(late);
    return std::nullopt;
}

} // namespace korvalt::platform::x11
