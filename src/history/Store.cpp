#include "history/Store.h"

#include "core/AppInfo.h"
#include "core/MainQueue.h"
#include "core/NotificationCenter.h"
#include "core/UnreadableFile.h"
#include "history/ClipboardItemJson.h"
#include "history/EncryptionManager.h"
#include "history/HistoryFile.h"
#include "platform/Crypto.h"

#include <QCoreApplication>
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

namespace {
// An entry's JSON is kept for the next save up to this size. Larger ones (images) are encoded
// afresh at each save, on the save thread: keeping them would double what their bytes take.
constexpr qsizetype keptPieceLimit = qsizetype(64) * 1024;
} // namespace

// One entry's JSON. Made and read on the save thread only; the main thread makes a new, empty
// piece whenever an entry changes, so a piece never outlives the entry it was made from.
struct Store::Piece {
    std::optional<QByteArray> json;
};

struct Store::SaveState {
    // The history on disk is sealed: it is never written in the clear again.
    std::atomic<bool> sealedOnDisk = false;
    // The file exists but could not be read: the first write moves it aside.
    std::atomic<bool> preserveUnreadable = false;
    std::mutex mutex;
    // The file as last read or written; a write finding another one there does not replace it.
    std::optional<HistoryFile::Identity> identity;
    std::vector<Outcome> outcomes;
};

Store::Store(std::optional<QString> filePath, Loading loading, QObject *parent)
    : Store(std::move(filePath), std::make_shared<SteadySaveClock>(), loading, parent)
{
}

Store::Store(std::optional<QString> filePath, std::shared_ptr<SaveClock> clock, Loading loading, QObject *parent)
    : QObject(parent)
    , m_path(filePath ? *filePath : defaultLocation())
    , m_clock(std::move(clock))
    , m_state(std::make_shared<SaveState>())
    , m_self(std::make_shared<Store *>(this))
    , m_saveQueue(appIdentifier() + QStringLiteral(".Store.Save"), m_clock)
{
    if (loading == Loading::now) {
        load(readFile(m_path, false));
        return;
    }
    m_loading = std::async(std::launch::async, [path = m_path] { return readFile(path, false); });
}

Store::~Store()
{
    if (m_loading.valid())
        m_loading.wait();
}

const QList<ClipboardItem> &Store::items()
{
    finishLoading();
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

void Store::finishLoading()
{
    if (m_loading.valid())
        load(m_loading.get());
}

void Store::load(FileContents contents)
{
    const bool plain = !contents.sealed;
    if (std::optional<QList<ClipboardItem>> loaded = applyFileContents(std::move(contents))) {
        setAllItems(std::move(*loaded));
        // A history found in the clear is sealed by the first save, change or not.
        if (plain)
            ++m_changes;
    }
}

// Takes what the read found out about the file; gives its entries.
std::optional<QList<ClipboardItem>> Store::applyFileContents(FileContents contents)
{
    if (contents.sealed)
        m_state->sealedOnDisk = true;
    m_fileKept = contents.kept;
    if (contents.unreadable)
        m_state->preserveUnreadable = *contents.unreadable;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->identity = contents.identity;
    }
    if (!contents.bytes.isEmpty())
        m_saveQueue.asyncAfter({}, [dropped = std::move(contents.bytes)] {});
    return std::move(contents.items);
}

// Reads the file once into a buffer of its size and opens it there: a large history is never
// copied. Any thread may read; nothing of a store is touched.
Store::FileContents Store::readFile(const QString &path, bool retrying)
{
    FileContents found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        found.identity = HistoryFile::identityOf(path);
        found.unreadable = file.exists();
        return found;
    }
    found.identity = HistoryFile::identityOf(file.handle());
    // The keyring's connection is opened meanwhile: at launch both take a while.
    QByteArray &contents = found.bytes;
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

void Store::loadKeptFile()
{
    std::optional<QList<ClipboardItem>> loaded = applyFileContents(readFile(m_path, true));
    if (m_fileKept || !loaded)
        return;
    qCInfo(lcStore, "The history key can be had again; loaded the kept history file");
    const bool nothingMeanwhile = unwrittenChanges() == 0;
    mergeOnTopOf(std::move(*loaded));
    // What is in memory now is what the file holds.
    if (nothingMeanwhile)
        m_writtenChanges = m_changes;
}

// Another program put a file of its own in place of the one last read or written: it is read as a
// launch reads it, and the next write holds its entries too, or it is moved aside first.
void Store::readReplacedFile()
{
    std::optional<HistoryFile::Identity> known;
    {
        const std::lock_guard lock(m_state->mutex);
        known = m_state->identity;
    }
    if (HistoryFile::identityOf(m_path) != known) {
        qCCritical(lcStore, "The history file was replaced or removed by another program; reading it before writing");
        if (std::optional<QList<ClipboardItem>> loaded = applyFileContents(readFile(m_path, false)))
            mergeOnTopOf(std::move(*loaded));
    }
    // The write was due already.
    saveAfter(SaveClock::TimePoint::duration::zero());
}

// The file's entries are the older ones: ours go on top as if added now, oldest first, under the
// rules of `add`.
void Store::mergeOnTopOf(QList<ClipboardItem> fromFile)
{
    const QList<ClipboardItem> ours = m_items;
    QHash<QUuid, qsizetype> ourRows;
    for (qsizetype row = 0; row < ours.size(); ++row)
        ourRows.insert(ours[row].id, row);
    QSet<QUuid> inFile;
    for (ClipboardItem &entry : fromFile) {
        inFile.insert(entry.id);
        if (const auto ourRow = ourRows.constFind(entry.id); ourRow != ourRows.cend())
            entry = ours[*ourRow];
    }
    const quint64 changes = m_changes;
    const QScopedValueRollback merging(m_merging, true);
    replaceAll(std::move(fromFile));
    std::for_each(ours.crbegin(), ours.crend(), [&](const ClipboardItem &entry) {
        if (!inFile.contains(entry.id))
            add(entry);
    });
    // The merge is one change, however many steps it took.
    m_changes = changes + 1;
}

void Store::add(const ClipboardItem &item)
{
    finishLoading();
    ClipboardItem added = item;
    if (const std::optional<QString> text = item.text()) {
        // A locked entry is never replaced, so its sealed text is not opened to compare it.
        const QList<ClipboardItem> replaced = removeWhere([&](const ClipboardItem &existing) {
            if (isLockedAtRest(existing) || existing.kind != item.kind)
                return false;
            const std::optional<QString> existingText = existing.text();
            return existingText && canonicallyEqual(*existingText, *text);
        });
        // Copying a pinned text again must not lose its pin.
        added.pinned = added.pinned
            || std::any_of(replaced.cbegin(), replaced.cend(), [](const ClipboardItem &old) { return old.pinned; });
    }
    insertRows(0, {added});
    if (m_items.size() > limit)
        trimToLimit();
    changed();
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
    removeWhere([&](const ClipboardItem &) { return goes[row++]; });
}

void Store::remove(const ClipboardItem &item)
{
    finishLoading();
    const qsizetype index = indexOf(item);
    if (index < 0)
        return;
    removeRows(index, index);
    changed();
}

void Store::setLocked(const ClipboardItem &item, bool locked)
{
    finishLoading();
    const qsizetype index = indexOf(item);
    if (index < 0 || m_items[index].locked == locked)
        return;
    m_items[index].locked = locked;
    if (locked) {
        // An entry unlocked for now gets its sealed content back as it was, with no sealing anew.
        m_items[index] = storedForm(m_items[index]);
        m_lockedForms.remove(item.id);
        m_items[index].encryptContents();
    } else {
        m_items[index].decryptContents();
    }
    updateRow(index);
    changed();
}

void Store::unlockForNow(const ClipboardItem &item)
{
    finishLoading();
    const qsizetype index = indexOf(item);
    if (index < 0 || !m_items[index].locked)
        return;
    m_lockedForms.insert(item.id, m_items[index]);
    setLocked(item, false);
}

void Store::makeUnlockLasting(const QUuid &id)
{
    finishLoading();
    if (!m_lockedForms.remove(id))
        return;
    // Its JSON changes from the locked form to the open one.
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items[row].id == id)
            m_pieces[row] = std::make_shared<Piece>();
    }
    changed();
}

bool Store::isLockedAtRest(const ClipboardItem &item) const
{
    return item.locked || m_lockedForms.contains(item.id);
}

void Store::togglePin(const ClipboardItem &item)
{
    finishLoading();
    const qsizetype index = indexOf(item);
    if (index < 0)
        return;
    m_items[index].pinned = !m_items[index].pinned;
    updateRow(index);
    changed();
}

void Store::clearUnpinned()
{
    finishLoading();
    removeWhere([this](const ClipboardItem &item) { return !item.pinned && !isLockedAtRest(item); });
    changed();
}

std::optional<ClipboardItem> Store::itemWithID(const QUuid &id)
{
    finishLoading();
    for (const ClipboardItem &item : m_items) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

void Store::replaceAll(QList<ClipboardItem> items)
{
    finishLoading();
    if (!updateRowsTo(items)) {
        const RowChange reset {RowChange::Kind::reset};
        emit rowsAboutToChange(reset);
        QSet<QUuid> kept;
        for (const ClipboardItem &item : std::as_const(items))
            kept.insert(item.id);
        for (const ClipboardItem &item : std::as_const(m_items)) {
            if (!kept.contains(item.id))
                m_lockedForms.remove(item.id);
        }
        setAllItems(std::move(items));
        emit rowsChanged(reset);
    }
    changed();
}

void Store::insertRows(qsizetype first, const QList<ClipboardItem> &items)
{
    const RowChange change {RowChange::Kind::inserted, first, first + items.size() - 1};
    emit rowsAboutToChange(change);
    for (qsizetype offset = 0; offset < items.size(); ++offset) {
        m_items.insert(first + offset, items[offset]);
        m_pieces.insert(first + offset, std::make_shared<Piece>());
    }
    emit rowsChanged(change);
}

void Store::removeRows(qsizetype first, qsizetype last)
{
    const RowChange change {RowChange::Kind::removed, first, last};
    emit rowsAboutToChange(change);
    for (qsizetype row = first; row <= last && !m_lockedForms.isEmpty(); ++row)
        m_lockedForms.remove(m_items[row].id);
    m_items.remove(first, last - first + 1);
    m_pieces.remove(first, last - first + 1);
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
    m_pieces.move(from, to);
    emit rowsChanged(change);
}

void Store::updateRow(qsizetype row)
{
    m_pieces[row] = std::make_shared<Piece>();
    emit rowsChanged({RowChange::Kind::updated, row, row});
}

void Store::setAllItems(QList<ClipboardItem> items)
{
    m_items = std::move(items);
    m_pieces.clear();
    m_pieces.reserve(m_items.size());
    for (qsizetype row = 0; row < m_items.size(); ++row)
        m_pieces.append(std::make_shared<Piece>());
}

bool Store::updateRowsTo(const QList<ClipboardItem> &target)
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
    // With the kept entries in order, each run of new ones goes in at its own rows.
    for (qsizetype row = 0; row < target.size(); ++row) {
        if (!current.contains(target[row].id)) {
            qsizetype end = row + 1;
            while (end < target.size() && !current.contains(target[end].id))
                ++end;
            insertRows(row, target.mid(row, end - row));
            row = end - 1;
        } else if (!(m_items[row] == target[row])) {
            m_items[row] = target[row];
            updateRow(row);
        }
    }
    return true;
}

void Store::changed()
{
    ++m_changes;
    scheduleSave();
}

void Store::scheduleSave()
{
    saveAfter(saveDebounce);
}

void Store::saveAfter(SaveClock::TimePoint::duration longest)
{
    finishLoading();
    if (m_merging)
        return;
    takeOutcomes();
    if (m_fileKept)
        loadKeptFile();
    if (m_fileKept)
        return logHeldChanges();
    if (unwrittenChanges() == 0)
        return;
    // Cancelling a write that has not started leaves its changes unwritten still.
    const bool unwrittenStopped = m_pendingSave && m_pendingSave->cancel();
    const SaveClock::TimePoint now = m_clock->now();
    if (!unwrittenStopped || !m_firstUnwrittenChange)
        m_firstUnwrittenChange = now;
    const auto delay = std::clamp<SaveClock::TimePoint::duration>(
        *m_firstUnwrittenChange + saveDeadline - now, SaveClock::TimePoint::duration::zero(), longest);
    m_pendingSave = m_saveQueue.asyncAfter(delay, saveJob());
}

void Store::saveNow()
{
    finishLoading();
    takeOutcomes();
    if (m_pendingSave)
        m_pendingSave->cancel();
    std::optional<Outcome> last;
    // A file found replaced is read in and the write tried again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_fileKept)
            loadKeptFile();
        if (m_fileKept || unwrittenChanges() == 0)
            break;
        m_saveQueue.sync(saveJob());
        last = takeOutcomes();
        if (m_pendingSave)
            m_pendingSave->cancel();
        if (!last || last->kind != Outcome::Kind::replaced)
            break;
    }
    if (unwrittenChanges() == 0)
        return;
    if (m_fileKept || (last && last->kind == Outcome::Kind::held))
        qCCritical(lcStore,
            "History key unavailable — %llu changes could not be written; the sealed history file is kept",
            unwrittenChanges());
    else if (last && last->kind == Outcome::Kind::failed)
        qCCritical(lcStore, "History file not written — %llu changes are lost: %s", unwrittenChanges(),
            qUtf8Printable(last->error));
}

void Store::waitForDueWrites()
{
    // A write that found the file replaced is followed by one due at once.
    for (int round = 0; round < 3; ++round) {
        m_saveQueue.sync([] {});
        const std::optional<Outcome> last = takeOutcomes();
        if (!last || last->kind != Outcome::Kind::replaced)
            return;
    }
}

void Store::retryHeldChanges()
{
    finishLoading();
    if (m_fileKept || unwrittenChanges() > 0)
        scheduleSave();
}

void Store::logHeldChanges() const
{
    qCCritical(lcStore, "History key unavailable — keeping %llu changes in memory; the sealed history file is kept",
        unwrittenChanges());
}

qsizetype Store::indexOf(const ClipboardItem &item) const
{
    return m_items.indexOf(item);
}

// Cheap on the main thread: both lists are shared with the store's until it changes them.
Store::Snapshot Store::snapshot() const
{
    return {itemsAsStored(), m_pieces, m_changes};
}

std::function<void()> Store::saveJob() const
{
    return [path = m_path, state = m_state, snapshot = snapshot(), self = std::weak_ptr(m_self)] {
        const Outcome outcome = save(path, *state, snapshot);
        {
            const std::lock_guard lock(state->mutex);
            state->outcomes.push_back(outcome);
        }
        if (QCoreApplication::instance()) {
            runOnMain([self] {
                if (const std::shared_ptr<Store *> store = self.lock())
                    (*store)->takeOutcomes();
            });
        }
    };
}

namespace {

// The JSON array of the entries, between `head` and `tail` spare bytes: kept pieces are joined,
// missing ones made (and kept when small). False when an entry cannot be represented.
template<typename Pieces>
bool joinPieces(const QList<ClipboardItem> &items, const Pieces &pieces, QByteArray &out, qsizetype tail)
{
    qsizetype size = out.size() + 2 + tail;
    for (qsizetype row = 0; row < items.size(); ++row) {
        const std::optional<QByteArray> &json = pieces[row]->json;
        size += (json ? json->size() : estimatedJsonSize(items[row])) + 1;
    }
    out.reserve(size);
    out += '[';
    for (qsizetype row = 0; row < items.size(); ++row) {
        if (row > 0)
            out += ',';
        std::optional<QByteArray> &json = pieces[row]->json;
        if (json) {
            out += *json;
            continue;
        }
        const qsizetype start = out.size();
        if (!appendItem(out, items[row]))
            return false;
        if (out.size() - start <= keptPieceLimit)
            json = out.sliced(start);
    }
    out += ']';
    return true;
}

} // namespace

// On the save thread: the file is checked, the history joined and sealed, and written.
Store::Outcome Store::save(const QString &path, SaveState &state, const Snapshot &snapshot)
{
    Outcome outcome {Outcome::Kind::skipped, snapshot.changes, {}};
    {
        const std::lock_guard lock(state.mutex);
        if (HistoryFile::identityOf(path) != state.identity) {
            outcome.kind = Outcome::Kind::replaced;
            return outcome;
        }
    }
    if (state.preserveUnreadable.exchange(false)) {
        const std::optional<QString> movedTo = moveUnreadableAside(path);
        if (!movedTo) {
            // Writing now would destroy the only copy of that history: keep it, skip the write.
            qCCritical(lcStore, "Could not move the unreadable history file aside; not replacing it");
            state.preserveUnreadable = true;
            return outcome;
        }
        qCCritical(lcStore, "Moved the unreadable history file aside to %s", qUtf8Printable(*movedTo));
    }
    // The JSON is joined between room for the nonce and the tag and sealed over itself: one
    // buffer per save, however large the history.
    QByteArray buffer(platform::aesGcmNonceSize, Qt::Uninitialized);
    if (!joinPieces(snapshot.items, snapshot.pieces, buffer, platform::aesGcmTagSize))
        return outcome;
    buffer.resize(buffer.size() + platform::aesGcmTagSize);
    QByteArray head = fileMagic;
    if (EncryptionManager::shared().encryptInPlace(std::span(buffer.data(), buffer.size()))) {
        state.sealedOnDisk = true;
    } else if (state.sealedOnDisk) {
        outcome.kind = Outcome::Kind::held;
        return outcome;
    } else {
        qCCritical(lcStore, "Encryption unavailable — writing history as plaintext");
        // A failed seal may have overwritten the JSON: join it again for the plain layout.
        buffer = QByteArray();
        head = QByteArray();
        if (!joinPieces(snapshot.items, snapshot.pieces, buffer, 0))
            return outcome;
    }
    const HistoryFile::WriteResult written = HistoryFile::writeAtomically(path, head, buffer);
    if (!written.written) {
        qCCritical(lcStore, "Failed to write the history file: %s", qUtf8Printable(written.error));
        outcome.kind = Outcome::Kind::failed;
        outcome.error = written.error;
        return outcome;
    }
    const std::lock_guard lock(state.mutex);
    state.identity = written.written;
    outcome.kind = Outcome::Kind::written;
    return outcome;
}

std::optional<Store::Outcome> Store::takeOutcomes()
{
    std::vector<Outcome> outcomes;
    {
        const std::lock_guard lock(m_state->mutex);
        outcomes.swap(m_state->outcomes);
    }
    for (const Outcome &outcome : outcomes) {
        switch (outcome.kind) {
        case Outcome::Kind::written:
            m_writtenChanges = std::max(m_writtenChanges, outcome.changes);
            m_writeFailing = false;
            break;
        case Outcome::Kind::failed:
            // One notice per run of failures; each failed write has logged its reason.
            if (!std::exchange(m_writeFailing, true))
                NotificationCenter::defaultCenter().post(
                    Notifications::historySaveFailed, {{QStringLiteral("reason"), outcome.error}});
            break;
        case Outcome::Kind::held:
            logHeldChanges();
            break;
        case Outcome::Kind::replaced:
            readReplacedFile();
            break;
        case Outcome::Kind::skipped:
            break;
        }
    }
    if (outcomes.empty())
        return std::nullopt;
    return outcomes.back();
}

ClipboardItem Store::storedForm(const ClipboardItem &item) const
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
QList<ClipboardItem> Store::itemsAsStored() const
{
    QList<ClipboardItem> items = m_items;
    if (!m_lockedForms.isEmpty()) {
        for (ClipboardItem &item : items)
            item = storedForm(item);
    }
    return items;
}

} // namespace korvalt
