#include "history/Store.h"

#include "core/AppInfo.h"
#include "core/UnreadableFile.h"
#include "history/ClipboardItemJson.h"
#include "history/EncryptionManager.h"
#include "history/HistoryFile.h"
#include "history/ThumbnailCache.h"
#include "platform/Crypto.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopedValueRollback>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <future>
#include <span>

namespace korvalt {

Q_LOGGING_CATEGORY(lcStore, KORVALT_APP_ID ".Store")

Store::Store(std::optional<QString> filePath, Loading loading, QObject *parent)
    : Store(std::move(filePath), std::make_shared<SteadySaveClock>(), loading, parent)
{
}

Store::Store(std::optional<QString> filePath, std::shared_ptr<SaveClock> clock, Loading loading, QObject *parent)
    : QObject(parent)
    , m_url(filePath ? *filePath : defaultLocation())
    , m_clock(std::move(clock))
    , m_saveQueue(appIdentifier() + QStringLiteral(".Store.Save"), m_clock)
{
    if (loading == Loading::now) {
        load(readFile(m_url, false));
        return;
    }
    m_loading = std::async(std::launch::async, [path = m_url] { return readFile(path, false); });
}

Store::~Store()
{
    if (m_loading.valid())
        m_loading.wait();
}

const QList<ClipboardItem> &Store::items()
{
    settleLoad();
    return m_items;
}

QString Store::defaultLocation()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/Korvalt");
    HistoryFile::createPrivateFolder(folder);
    return folder + QStringLiteral("/history.json");
}

void Store::settleLoad()
{
    if (m_loading.valid())
        load(m_loading.get());
}

void Store::load(FileContents contents)
{
    if (std::optional<QList<ClipboardItem>> loaded = adopt(std::move(contents)))
        m_items = std::move(*loaded);
}

// Takes what the read found out about the file; gives its entries.
std::optional<QList<ClipboardItem>> Store::adopt(FileContents contents)
{
    m_sealedOnDisk = m_sealedOnDisk || contents.sealed;
    m_fileKept = contents.kept;
    if (contents.unreadable)
        m_preserveUnreadable->store(*contents.unreadable);
    if (!contents.spent.isEmpty())
        m_saveQueue.asyncAfter({}, [dropped = std::move(contents.spent)] {});
    return std::move(contents.items);
}

// Reads the file once into a buffer of its size and opens it there: a large history is never
// copied. Any thread may read; nothing of a store is touched.
Store::FileContents Store::readFile(const QString &path, bool retrying)
{
    FileContents found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        found.unreadable = file.exists();
        return found;
    }
    // The keyring's connection is opened meanwhile: at launch both take a while.
    QByteArray &contents = found.spent;
    contents = QByteArray(file.size(), Qt::Uninitialized);
    if (!contents.isEmpty()) {
        std::future<qint64> reading
            = std::async(std::launch::async, [&] { return file.read(contents.data(), contents.size()); });
        EncryptionManager::shared().prepareKeychain();
        contents.truncate(std::max<qint64>(reading.get(), 0));
    }
    if (contents.isEmpty())
        return found;
    QByteArrayView json = contents;
    if (contents.startsWith(fileMagic)) {
        found.sealed = true;
        const std::span sealed(contents.data() + fileMagic.size(), contents.size() - fileMagic.size());
        EncryptionManager::Failure failure {};
        const std::optional<QByteArrayView> opened = EncryptionManager::shared().decryptInPlace(sealed, &failure);
        if (!opened) {
            // Too short to be sealed data is broken whatever the key.
            found.kept = failure == EncryptionManager::Failure::keyUnavailable
                && qsizetype(sealed.size()) >= platform::aesGcmNonceSize + platform::aesGcmTagSize;
            if (!retrying)
                qCCritical(lcStore, "Failed to decrypt history — file corrupt or key unavailable");
            if (found.kept && !retrying)
                qCCritical(lcStore,
                    "No history key can be had now; the sealed history file is kept and loaded once "
                    "one can");
            found.unreadable = !found.kept;
            return found;
        }
        json = *opened;
    }
    DecodedItems decoded = decodeItems(json);
    if (!decoded.items) {
        qCCritical(lcStore, "Failed to decode history: %s", qUtf8Printable(decoded.error));
        found.unreadable = true;
        return found;
    }
    found.items = std::move(decoded.items);
    return found;
}

// The entries of the meantime go on top of the loaded history as if they were added now, oldest first.
void Store::loadKeptFile()
{
    std::optional<QList<ClipboardItem>> loaded = adopt(readFile(m_url, true));
    if (m_fileKept || !loaded)
        return;
    qCInfo(lcStore, "The history key can be had again; loaded the kept history file");
    const QList<ClipboardItem> meantime = m_items;
    const QScopedValueRollback merging(m_merging, true);
    replaceAll(std::move(*loaded));
    std::for_each(meantime.crbegin(), meantime.crend(), [this](const ClipboardItem &item) { add(item); });
}

void Store::add(const ClipboardItem &item)
{
    settleLoad();
    ClipboardItem added = item;
    if (const std::optional<QString> text = item.text()) {
        // A locked entry is never replaced, so its sealed text is not opened to compare it.
        const QList<ClipboardItem> replaced = removeWhere([&](const ClipboardItem &existing) {
            if (isLockedAtRest(existing) || existing.kind != item.kind)
                return false;
            const std::optional<QString> existingText = existing.text();
            return existingText && canonicallyEqual(*existingText, *text);
        });
        emit itemsChanged();
        // Copying a pinned text again must not lose its pin.
        added.pinned = added.pinned
            || std::any_of(replaced.cbegin(), replaced.cend(), [](const ClipboardItem &old) { return old.pinned; });
        for (const ClipboardItem &old : replaced)
            dropThumbnail(old);
    }
    insertRow(0, added);
    emit itemsChanged();
    if (m_items.size() > limit) {
        trimToLimit();
        emit itemsChanged();
    }
    scheduleSave();
}

void Store::trimToLimit()
{
    // The oldest entries that are neither pinned nor locked go first; pinned and locked ones only
    // once nothing else is left to remove.
    qsizetype excess = m_items.size() - limit;
    QList<bool> goes(m_items.size(), false);
    for (const bool protectedToo : {false, true}) {
        for (qsizetype row = m_items.size() - 1; row >= 0 && excess > 0; --row) {
            const ClipboardItem &entry = m_items[row];
            if (!goes[row] && (protectedToo || (!entry.pinned && !entry.locked))) {
                goes[row] = true;
                --excess;
            }
        }
    }
    qsizetype row = 0;
    for (const ClipboardItem &removed : removeWhere([&](const ClipboardItem &) { return goes[row++]; }))
        dropThumbnail(removed);
}

void Store::remove(const ClipboardItem &item)
{
    settleLoad();
    const qsizetype index = indexOf(item);
    if (index < 0)
        return;
    removeRows(index, index);
    emit itemsChanged();
    dropThumbnail(item);
    scheduleSave();
}

void Store::setLocked(const ClipboardItem &item, bool locked)
{
    settleLoad();
    const qsizetype index = indexOf(item);
    if (index < 0 || m_items[index].locked == locked)
        return;
    m_items[index].locked = locked;
    emit itemsChanged();
    if (locked) {
        // An entry unlocked for now gets its sealed content back as it was, with no sealing anew.
        m_items[index] = atRest(m_items[index]);
        m_lockedForms.remove(item.id);
        m_items[index].encryptContents();
    } else {
        m_items[index].decryptContents();
    }
    updateRow(index);
    emit itemsChanged();
    scheduleSave();
}

void Store::unlockForNow(const ClipboardItem &item)
{
    settleLoad();
    const qsizetype index = indexOf(item);
    if (index < 0 || !m_items[index].locked)
        return;
    m_lockedForms.insert(item.id, m_items[index]);
    setLocked(item, false);
}

void Store::makeUnlockLasting(const QUuid &id)
{
    settleLoad();
    if (m_lockedForms.remove(id))
        scheduleSave();
}

bool Store::isLockedAtRest(const ClipboardItem &item) const
{
    return item.locked || m_lockedForms.contains(item.id);
}

void Store::togglePin(const ClipboardItem &item)
{
    settleLoad();
    const qsizetype index = indexOf(item);
    if (index < 0)
        return;
    m_items[index].pinned = !m_items[index].pinned;
    updateRow(index);
    emit itemsChanged();
    scheduleSave();
}

void Store::clearUnpinned()
{
    settleLoad();
    const QList<ClipboardItem> removed
        = removeWhere([this](const ClipboardItem &item) { return !item.pinned && !isLockedAtRest(item); });
    emit itemsChanged();
    for (const ClipboardItem &item : removed)
        dropThumbnail(item);
    scheduleSave();
}

std::optional<ClipboardItem> Store::itemWithID(const QUuid &id)
{
    settleLoad();
    for (const ClipboardItem &item : m_items) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

void Store::replaceAll(QList<ClipboardItem> items)
{
    settleLoad();
    QSet<QUuid> kept;
    for (const ClipboardItem &item : items)
        kept.insert(item.id);
    QList<ClipboardItem> removed;
    for (const ClipboardItem &item : std::as_const(m_items)) {
        if (!kept.contains(item.id))
            removed.append(item);
    }
    if (!morphInto(items)) {
        const RowChange reset {RowChange::Kind::reset};
        emit rowsAboutToChange(reset);
        for (const ClipboardItem &item : std::as_const(removed))
            m_lockedForms.remove(item.id);
        m_items = std::move(items);
        emit rowsChanged(reset);
    }
    emit itemsChanged();
    for (const ClipboardItem &item : removed)
        dropThumbnail(item);
    scheduleSave();
}

void Store::insertRow(qsizetype row, const ClipboardItem &item)
{
    const RowChange change {RowChange::Kind::inserted, row, row};
    emit rowsAboutToChange(change);
    m_items.insert(row, item);
    emit rowsChanged(change);
}

void Store::removeRows(qsizetype first, qsizetype last)
{
    const RowChange change {RowChange::Kind::removed, first, last};
    emit rowsAboutToChange(change);
    for (qsizetype row = first; row <= last && !m_lockedForms.isEmpty(); ++row)
        m_lockedForms.remove(m_items[row].id);
    m_items.remove(first, last - first + 1);
    emit rowsChanged(change);
}

QList<ClipboardItem> Store::removeWhere(const std::function<bool(const ClipboardItem &)> &remove)
{
    // Each entry is tested once, from the top; runs are then removed from the bottom so that the
    // rows still to go keep their indexes.
    QList<bool> marked;
    marked.reserve(m_items.size());
    for (const ClipboardItem &item : std::as_const(m_items))
        marked.append(remove(item));
    QList<ClipboardItem> removed;
    for (qsizetype last = m_items.size() - 1; last >= 0; --last) {
        if (!marked[last])
            continue;
        qsizetype first = last;
        while (first > 0 && marked[first - 1])
            --first;
        removed.append(m_items.mid(first, last - first + 1));
        removeRows(first, last);
        last = first;
    }
    return removed;
}

void Store::moveRow(qsizetype from, qsizetype to)
{
    const RowChange change {RowChange::Kind::moved, from, from, to};
    emit rowsAboutToChange(change);
    m_items.move(from, to);
    emit rowsChanged(change);
}

void Store::updateRow(qsizetype row)
{
    emit rowsChanged({RowChange::Kind::updated, row, row});
}

bool Store::morphInto(const QList<ClipboardItem> &target)
{
    QHash<QUuid, qsizetype> targetRows;
    for (qsizetype row = 0; row < target.size(); ++row) {
        if (targetRows.contains(target[row].id))
            return false;
        targetRows.insert(target[row].id, row);
    }
    QSet<QUuid> current;
    for (const ClipboardItem &item : std::as_const(m_items)) {
        if (current.contains(item.id))
            return false;
        current.insert(item.id);
    }

    removeWhere([&](const ClipboardItem &item) { return !targetRows.contains(item.id); });
    // The entries kept, in the target's order: each is moved up to its place.
    qsizetype place = 0;
    for (const ClipboardItem &wanted : target) {
        if (!current.contains(wanted.id))
            continue;
        if (m_items[place].id != wanted.id) {
            qsizetype from = place + 1;
            while (m_items[from].id != wanted.id)
                ++from;
            moveRow(from, place);
        }
        ++place;
    }
    // With the kept entries in order, each new one goes in at its own row.
    for (qsizetype row = 0; row < target.size(); ++row) {
        if (row == m_items.size() || m_items[row].id != target[row].id)
            insertRow(row, target[row]);
        else if (!(m_items[row] == target[row])) {
            m_items[row] = target[row];
            updateRow(row);
        }
    }
    return true;
}

void Store::scheduleSave()
{
    settleLoad();
    if (m_merging)
        return;
    bool held = false;
    std::optional<DiskImage> image = diskImage(held);
    if (held)
        return holdChange();
    // Cancelling a write that has not started leaves its changes unwritten still.
    const bool unwrittenStopped = m_pendingSave && m_pendingSave->cancel();
    if (!image)
        return;
    const SaveClock::TimePoint now = m_clock->now();
    if (!unwrittenStopped || !m_firstUnwrittenChange)
        m_firstUnwrittenChange = now;
    const auto delay = std::clamp<SaveClock::TimePoint::duration>(
        *m_firstUnwrittenChange + saveDeadline - now, SaveClock::TimePoint::duration::zero(), saveDebounce);
    m_heldChanges = 0;
    m_pendingSave = m_saveQueue.asyncAfter(delay, writeJob(std::move(*image)));
}

void Store::saveNow()
{
    settleLoad();
    bool held = false;
    std::optional<DiskImage> image = diskImage(held);
    if (held) {
        // A write still pending carries what was sealed before; it runs as the queue ends.
        if (m_heldChanges > 0)
            qCCritical(lcStore,
                "History key unavailable — %d changes could not be written; the sealed history file is "
                "kept",
                m_heldChanges);
        return;
    }
    if (m_pendingSave)
        m_pendingSave->cancel();
    if (!image)
        return;
    m_heldChanges = 0;
    m_saveQueue.sync(writeJob(std::move(*image)));
}

void Store::waitForDueWrites()
{
    m_saveQueue.sync([] {});
}

void Store::retryHeldChanges()
{
    settleLoad();
    if (m_fileKept || m_heldChanges > 0)
        scheduleSave();
}

// The sealed history on disk is never replaced by plain text: the change waits in memory.
void Store::holdChange()
{
    ++m_heldChanges;
    qCCritical(lcStore, "History key unavailable — keeping %d changes in memory; the sealed history file is kept",
        m_heldChanges);
}

Store::DiskImage Store::sealForDisk(const QByteArray &json) const
{
    std::optional<QByteArray> sealed = EncryptionManager::shared().encrypt(json);
    if (!sealed)
        return plainImage(json);
    return {fileMagic, std::move(*sealed)};
}

Store::DiskImage Store::plainImage(const QByteArray &json)
{
    qCCritical(lcStore, "Encryption unavailable — writing history as plaintext");
    return {{}, json};
}

qsizetype Store::indexOf(const ClipboardItem &item) const
{
    return m_items.indexOf(item);
}

// The JSON is encoded between room for the nonce and the tag and sealed over itself: one buffer
// per save, which the write job drops once written, however large the history. `held` when the
// history must stay sealed and no key can be had now.
std::optional<Store::DiskImage> Store::diskImage(bool &held)
{
    if (m_fileKept)
        loadKeptFile();
    held = m_fileKept;
    if (held)
        return std::nullopt;
    const QList<ClipboardItem> items = itemsAtRest();
    QByteArray buffer(platform::aesGcmNonceSize, Qt::Uninitialized);
    if (!appendItems(items, buffer, platform::aesGcmTagSize))
        return std::nullopt;
    buffer.resize(buffer.size() + platform::aesGcmTagSize);
    if (EncryptionManager::shared().encryptInPlace(std::span(buffer.data(), buffer.size()))) {
        m_sealedOnDisk = true;
        return DiskImage {fileMagic, std::move(buffer)};
    }
    held = m_sealedOnDisk;
    if (held)
        return std::nullopt;
    // A failed seal may have overwritten the JSON: encode it again for the plain layout.
    buffer = QByteArray();
    const std::optional<QByteArray> json = encodeItems(items);
    if (!json)
        return std::nullopt;
    return plainImage(*json);
}

std::function<void()> Store::writeJob(DiskImage image) const
{
    return [path = m_url, image = std::move(image), preserve = m_preserveUnreadable] {
        if (preserve->exchange(false)) {
            const std::optional<QString> movedTo = moveUnreadableAside(path);
            if (!movedTo) {
                // Writing now would destroy the only copy of that history: keep it, skip the write.
                qCCritical(lcStore, "Could not move the unreadable history file aside; not replacing it");
                preserve->store(true);
                return;
            }
            qCCritical(lcStore, "Moved the unreadable history file aside to %s", qUtf8Printable(*movedTo));
        }
        HistoryFile::writeAtomically(path, image.magic, image.payload);
    };
}

void Store::dropThumbnail(const ClipboardItem &item) const
{
    ThumbnailCache::shared().remove(item.idString());
}

ClipboardItem Store::atRest(const ClipboardItem &item) const
{
    const auto locked = m_lockedForms.constFind(item.id);
    if (locked == m_lockedForms.cend())
        return item;
    ClipboardItem form = *locked;
    // The pin is the one flag that changes while the entry is open.
    form.pinned = item.pinned;
    return form;
}

// What every save writes: an unlock for now never reaches the file.
QList<ClipboardItem> Store::itemsAtRest() const
{
    QList<ClipboardItem> items = m_items;
    if (!m_lockedForms.isEmpty()) {
        for (ClipboardItem &item : items)
            item = atRest(item);
    }
    return items;
}

} // namespace korvalt
