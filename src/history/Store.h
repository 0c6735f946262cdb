#pragma once

#include "history/ClipboardItem.h"
#include "history/SaveQueue.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace korvalt {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

// The one clipboard history: newest first, at most `limit` entries after an addition, sealed
// into one file after every change. Every operation runs on the main thread; only the file
// write runs on the save queue, and a load in the background on a thread of its own.
class Store : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype limit = 200;
    static constexpr std::chrono::milliseconds saveDebounce {350};
    // However fast changes follow, the first one not yet written reaches the file this soon.
    static constexpr std::chrono::milliseconds saveDeadline {1000};
    static inline const QByteArray fileMagic = QByteArrayLiteral("KRV1");

    // One step of a change to `items`, precise enough for a list model: rows first..last are
    // inserted, removed, moved before `destination` (an index of the list before the move), or
    // changed in place; a reset replaces the whole list.
    struct RowChange {
        enum class Kind { inserted, removed, moved, updated, reset };
        Kind kind = Kind::reset;
        qsizetype first = 0;
        qsizetype last = -1;
        qsizetype destination = 0;
    };

    // How the file is loaded: before the constructor returns, or on a thread of its own while the
    // caller goes on, in which case the first use of the store waits for it.
    enum class Loading { now, inBackground };

    // Loads the file (the default location when no path is given).
    explicit Store(
        std::optional<QString> filePath = std::nullopt, Loading loading = Loading::now, QObject *parent = nullptr);
    // The same, with the clock that times debounced writes.
    Store(std::optional<QString> filePath, std::shared_ptr<SaveClock> clock, Loading loading = Loading::now,
        QObject *parent = nullptr);
    // Waits for a load still under way.
    ~Store() override;

    // Waits for a load under way and takes its result; every member that reads or changes the
    // history does so first.
    void settleLoad();
    const QList<ClipboardItem> &items();
    const QString &url() const { return m_url; }

    // Inserts at the top after removing older unlocked entries of the same text and kind (the new
    // entry keeps their pin), then trims to `limit`, sparing pinned and locked entries.
    void add(const ClipboardItem &item);
    // These three find their entry by equality of every field; a stale copy changes nothing.
    void remove(const ClipboardItem &item);
    void setLocked(const ClipboardItem &item, bool locked);
    void togglePin(const ClipboardItem &item);
    // Unlocks as `setLocked` does, but for now only: the history file goes on holding the entry
    // locked, and locking it again brings back its sealed content as it was.
    void unlockForNow(const ClipboardItem &item);
    // An entry unlocked for now stays unlocked, in the file too.
    void makeUnlockLasting(const QUuid &id);
    // Locked, or unlocked for now only.
    bool isLockedAtRest(const ClipboardItem &item) const;
    // Removes every entry that is neither pinned nor locked (an unlock for now counts as locked).
    void clearUnpinned();
    std::optional<ClipboardItem> itemWithID(const QUuid &id);
    // Installs the list unchanged.
    void replaceAll(QList<ClipboardItem> items);

    // Encodes and seals now; the write follows `saveDebounce` later unless a newer change comes.
    void scheduleSave();
    // Encodes, seals and writes, returning when the write is done.
    void saveNow();
    // Waits until every write whose time has come has run.
    void waitForDueWrites();
    // Saves again when changes wait for the history key, now that it may be had (the keyring
    // answers again): the sealed file kept on disk is then loaded and the changes added on top.
    void retryHeldChanges();

    // What a save writes: "KRV1" then the sealed JSON, or the JSON itself when sealing is not
    // possible. The magic is kept apart so that a large history is not copied once more.
    struct DiskImage {
        QByteArray magic; // empty for the plain layout
        QByteArray payload;
        QByteArray bytes() const { return magic + payload; }
    };
    DiskImage sealForDisk(const QByteArray &json) const;

    // "Korvalt/history.json" in the user's data folder (XDG_DATA_HOME), the folder created.
    static QString defaultLocation();

signals:
    // Every published change of `items`, as a whole.
    void itemsChanged();
    // The same changes row by row: announced before the list changes (updates are not) and
    // reported once it has.
    void rowsAboutToChange(const korvalt::Store::RowChange &change);
    void rowsChanged(const korvalt::Store::RowChange &change);

private:
    // What reading the history file found.
    struct FileContents {
        // Nothing when there is no file, when it cannot be read, or when no key opens it now.
        std::optional<QList<ClipboardItem>> items;
        bool sealed = false;
        // Sealed, and no key can be had now: the file is kept as it is.
        bool kept = false;
        // Whether the next write must move the file aside first; unset when the read says nothing.
        std::optional<bool> unreadable;
        // The file's bytes: releasing a large buffer takes a while, so the caller picks where.
        QByteArray spent;
    };
    static FileContents readFile(const QString &path, bool retrying);
    void load(FileContents contents);
    std::optional<QList<ClipboardItem>> adopt(FileContents contents);
    void loadKeptFile();
    qsizetype indexOf(const ClipboardItem &item) const;
    void trimToLimit();
    void insertAtTop(const ClipboardItem &item);
    void removeRows(qsizetype first, qsizetype last);
    // Removes every entry that `remove` accepts, one run of neighbouring rows at a time.
    QList<ClipboardItem> removeWhere(const std::function<bool(const ClipboardItem &)> &remove);
    void moveRow(qsizetype from, qsizetype to);
    void insertRow(qsizetype row, const ClipboardItem &item);
    void updateRow(qsizetype row);
    // Turns `items` into `target` row by row; false (nothing done) when ids repeat in either.
    bool morphInto(const QList<ClipboardItem> &target);
    std::optional<DiskImage> diskImage(bool &held);
    void holdChange();
    static DiskImage plainImage(const QByteArray &json);
    std::function<void()> writeJob(DiskImage image) const;
    void dropThumbnail(const ClipboardItem &item) const;
    // The entry as the history file holds it: one unlocked for now in its locked form.
    ClipboardItem atRest(const ClipboardItem &item) const;
    QList<ClipboardItem> itemsAtRest() const;

    QList<ClipboardItem> m_items;
    // The locked form of every entry unlocked for now, by id.
    QHash<QUuid, ClipboardItem> m_lockedForms;
    const QString m_url;
    std::future<FileContents> m_loading;
    const std::shared_ptr<SaveClock> m_clock;
    SaveQueue m_saveQueue;
    std::shared_ptr<SaveQueue::WorkItem> m_pendingSave;
    // When the oldest change that no write has carried yet was made.
    std::optional<SaveClock::TimePoint> m_firstUnwrittenChange;
    // The history on disk is sealed: it is never written in the clear again.
    bool m_sealedOnDisk = false;
    // The sealed file could not be opened for want of a key. It stays as it is, changes stay in
    // memory, and it is loaded, with those changes on top, once a key can be had.
    bool m_fileKept = false;
    bool m_merging = false;
    // Changes that could not be written because the history key could not be had.
    int m_heldChanges = 0;
    // Set when the file exists but could not be read: the first write moves it aside.
    std::shared_ptr<std::atomic<bool>> m_preserveUnreadable = std::make_shared<std::atomic<bool>>(false);
};

} // namespace korvalt
