#pragma once

#include "core/Scheduler.h"

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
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
// change count on the main thread, at most once a quarter second: where the desktop announces its
// changes, on each announcement (at once when no poll ran in the last quarter second, else when it
// is up; no timer runs while nothing changes), elsewhere every quarter second. Each change is
// looked at once. Changes the application made itself (inside the suppression window), changes
// marked transient, concealed or generated, and changes made while an excluded application is
// frontmost are not captured. A file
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

    // The longest a copied image's conversion may take; the copy is given up after it.
    static constexpr double imageConversionDeadline = 10;

    // Starts (or restarts) the poll. There is no stop: the owner invalidates timer() at the end.
    void start();
    // One poll.
    void check();

    // What drives the poll: the quarter-second timer, or the desktop's change announcements.
    Scheduler::RepeatingTimer *timer() const { return m_timer.get(); }
    qint64 changeCount() const { return m_changeCount; }
    QDateTime suppressedUntil() const { return m_suppressedUntil; }
    void setSuppressedUntil(const QDateTime &moment) { m_suppressedUntil = moment; }

private:
    struct ImageConversion {
        QByteArray imageBytes;
        quint64 hash;
        // An image that cannot be decoded falls back to the text offered with it.
        std::optional<QString> fallbackText;
        quint64 serial = 0;
    };

    // A poll on the announced change, no sooner than a quarter second after the last one.
    void pollForChange(const std::weak_ptr<bool> &drive);
    bool isExcludedApplicationFrontmost() const;
    void capture(platform::PasteboardContent content);
    bool captureFile(const platform::PasteboardContent &content);
    bool captureImage(const platform::PasteboardContent &content);
    void captureText(std::optional<QString> string);
    void addToStore(ClipboardItem item);
    // Compares the content's hash with the previous capture's and keeps it; true for a repeat.
    bool isRepeat(quint64 hash);
    // One conversion at a time, in copy order, each on a thread of its own that nothing waits for;
    // the entry is built back on the main thread. One past its deadline is left to run unheeded.
    void convertAndAddImage(ImageConversion conversion);
    void startNextConversion();
    void conversionFinished(quint64 serial, const std::optional<QByteArray> &png);
    void conversionOverdue(quint64 serial);
    void addConvertedImage(const std::optional<QByteArray> &png, const ImageConversion &conversion);

    platform::Pasteboard &m_pasteboard;
    qint64 m_changeCount;
    std::unique_ptr<Scheduler::RepeatingTimer> m_timer;
    Store &m_store;
    QDateTime m_suppressedUntil;
    std::optional<quint64> m_lastHash;
    platform::Workspace &m_workspace;
    Scheduler &m_scheduler;
    std::optional<QDateTime> m_lastPoll;
    bool m_pollPending = false;
    // One conversion at a time: a decoded image can take hundreds of megabytes.
    std::deque<ImageConversion> m_waitingConversions;
    std::optional<ImageConversion> m_runningConversion;
    quint64 m_conversionSerial = 0;
};

} // namespace korvalt
