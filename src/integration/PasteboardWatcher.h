#pragma once

#include "core/Scheduler.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <optional>

namespace korvalt {

struct ClipboardItem;
class Store;

namespace platform {
class Pasteboard;
class Workspace;
struct PasteboardContent;
} // namespace platform

Q_DECLARE_LOGGING_CATEGORY(lcCapture)

// Turns what the user copies in other applications into history entries. Polls the pasteboard's
// change count four times a second on the main thread; each change is looked at once. Changes the
// application made itself (inside the suppression window), changes marked transient, concealed or
// generated, and changes made while an excluded application is frontmost are not captured. A file
// wins over an image, an image over text; an immediate repeat of the previous capture is dropped.
// Another application's clipboard is outside input: a poll waits at most ownerWait for it, and
// content that takes longer is captured when it arrives, unless a newer change came first.
class PasteboardWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr double pollInterval = 0.25;
    // How long after one of the application's own pasteboard writes changes are ignored.
    static constexpr double ownWriteSuppression = 0.6;
    // The longest the main thread waits on a clipboard owner for one change, all reads together.
    static constexpr std::chrono::milliseconds ownerWait {100};

    // Content already on the pasteboard now is never captured. The new watcher becomes current().
    PasteboardWatcher(Store &store, platform::Pasteboard &pasteboard, platform::Workspace &workspace,
        Scheduler &scheduler = Scheduler::main(), QObject *parent = nullptr);
    ~PasteboardWatcher() override;

    // The most recently created watcher that still exists.
    static PasteboardWatcher *current();
    static const QSet<QString> &ignoredMarkerTypes();
    static bool looksLikeCode(const QString &text);

    // Starts (or restarts) the poll. There is no stop: the owner invalidates timer() at the end.
    void start();
    // One poll.
    void check();

    Scheduler::RepeatingTimer *timer() const { return m_timer.get(); }
    qint64 changeCount() const { return m_changeCount; }
    QDateTime suppressedUntil() const { return m_suppressedUntil; }
    void setSuppressedUntil(const QDateTime &moment) { m_suppressedUntil = moment; }

private:
    bool isExcludedApplicationFrontmost() const;
    void capture(const platform::PasteboardContent &content);
    bool captureFile(const platform::PasteboardContent &content);
    bool captureImage(const platform::PasteboardContent &content);
    void captureText(const std::optional<QString> &string);
    void addToStore(ClipboardItem item);
    // Compares the content's hash with the previous capture's and keeps it; true for a repeat.
    bool isRepeat(quint64 hash);
    // One conversion at a time, off the main thread; the entry is built back on it. An image that
    // cannot be decoded falls back to the text offered with it.
    void convertAndAddImage(QByteArray imageBytes, quint64 hash, std::optional<QString> fallbackText);
    void addConvertedImage(
        const std::optional<QByteArray> &png, quint64 hash, const std::optional<QString> &fallbackText);

    platform::Pasteboard &m_pasteboard;
    qint64 m_changeCount;
    std::unique_ptr<Scheduler::RepeatingTimer> m_timer;
    Store &m_store;
    QDateTime m_suppressedUntil;
    std::optional<quint64> m_lastHash;
    platform::Workspace &m_workspace;
    Scheduler &m_scheduler;
    // One conversion at a time: a decoded image can take hundreds of megabytes.
    QThreadPool m_conversions;
};

} // namespace korvalt
