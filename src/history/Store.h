#pragma once

#include "history/ClipboardItem.h"
#include "history/HistoryFile.h"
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
// into one file after every change. Every operation runs on the main thread; a save (joining the
// entries' JSON, sealing and writing) runs on the save queue, and a load in the background on a
// thread of its own.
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
    void finishLoading();
    const QList<ClipboardItem> &items();
    const QString &path() const { return m_path; }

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

    // Writes what changed since the last write that succeeded, `saveDebounce` later unless a newer
    // change comes; the save thread joins the entries' JSON and seals it. Nothing changed: nothing.
    void scheduleSave();
    // The same, returning when the write is done; logs how many changes were lost when it failed.
    void saveNow();
    // Waits until every write whose time has come has run, and takes in what each found.
    void waitForDueWrites();
    // Saves again when changes wait for the history key, now that it may be had (the keyring
    // answers again): the sealed file kept on disk is then loaded and the changes added on top.
    void retryHeldChanges();
    // Changes made since the last write that succeeded.
    quint64 unwrittenChanges() const { return m_changes - m_writtenChanges; }

    // "Korvalt/history.json" in the user's data folder (XDG_DATA_HOME), the folder created.
    static QString defaultLocation();

signals:
    // Every change of `items`, row by row, each once: announced before the list changes
    // (updates are not) and reported once it has.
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
        // The file read; nothing when there was none.
        std::optional<HistoryFile::Identity> identity;
        // The file's bytes: releasing a large buffer takes a while, so the caller picks where.
        QByteArray bytes;
    };
    struct Piece;
    struct SaveState;
    // What one save writes: the list as the main thread had it, and each entry's kept JSON.
    struct Snapshot {
        QList<ClipboardItem> items;
        QList<std::shared_ptr<Piece>> pieces;
        quint64 changes = 0;
    };
    // What a save found, taken in on the main thread.
    struct Outcome {
        enum class Kind { written, failed, held, replaced, skipped };
        Kind kind = Kind::skipped;
        quint64 changes = 0;
        QString error;
    };

    static FileContents readFile(const QString &path, bool retrying);
    void load(FileContents contents);
    std::optional<QList<ClipboardItem>> applyFileContents(FileContents contents);
    void loadKeptFile();
    void readReplacedFile();
    // The file's entries become the history, with ours (the later word on an entry both hold) on top.
    void mergeOnTopOf(QList<ClipboardItem> fromFile);
    qsizetype indexOf(const ClipboardItem &item) const;
    void trimToLimit();
    void insertAtTop(const ClipboardItem &item);
    void removeRows(qsizetype first, qsizetype last);
    // Removes every entry that `remove` accepts, one run of neighbouring rows at a time.
    QList<ClipboardItem> removeWhere(const std::function<bool(const ClipboardItem &)> &remove);
    void moveRow(qsizetype from, qsizetype to);
    void insertRows(qsizetype first, const QList<ClipboardItem> &items);
    void updateRow(qsizetype row);
    void setAllItems(QList<ClipboardItem> items);
    // Turns `items` into `target` row by row; false (nothing done) when ids repeat in either.
    bool updateRowsTo(const QList<ClipboardItem> &target);
    // One more change to write.
    void changed();
    // Writes what is unwritten within `longest`, or sooner when changes have waited long.
    void saveAfter(SaveClock::TimePoint::duration longest);
    Snapshot snapshot() const;
    std::function<void()> saveJob() const;
    static Outcome save(const QString &path, SaveState &state, const Snapshot &snapshot);
    // Takes in what the saves run since the last call found; gives the last of it.
    std::optional<Outcome> takeOutcomes();
    void logHeldChanges() const;
    // The entry as the history file holds it: one unlocked for now in its locked form.
    ClipboardItem storedForm(const ClipboardItem &item) const;
    QList<ClipboardItem> itemsAsStored() const;

    QList<ClipboardItem> m_items;
    // Row by row beside `m_items`: the JSON of each entry, made once by the save thread.
    QList<std::shared_ptr<Piece>> m_pieces;
    // The locked form of every entry unlocked for now, by id.
    QHash<QUuid, ClipboardItem> m_lockedForms;
    const QString m_path;
    std::future<FileContents> m_loading;
    const std::shared_ptr<SaveClock> m_clock;
    // What the save thread shares with the store.
    const std::shared_ptr<SaveState> m_state;
    // Reaches the store from the main queue while it lives.
    const std::shared_ptr<Store *> m_self;
    SaveQueue m_saveQueue;
    std::shared_ptr<SaveQueue::WorkItem> m_pendingSave;
    // When the oldest change that no write has carried yet was made.
    std::optional<SaveClock::TimePoint> m_firstUnwrittenChange;
    // The sealed file could not be opened for want of a key. It stays as it is, changes stay in
    // memory, and it is loaded, with those changes on top, once a key can be had.
    bool m_fileKept = false;
    bool m_merging = false;
    // Changes made, and how many of them the last write that succeeded carried.
    quint64 m_changes = 0;
    quint64 m_writtenChanges = 0;
    // The last write failed: the user has been told, and is told again after one succeeds.
    bool m_writeFailing = false;
};

} // namespace korvalt
