#pragma once

#include "history/AuthenticationManager.h"
#include "history/ClipboardItem.h"
#include "panel/TextTransform.h"
#include "platform/SharePicker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace korvalt {

class Scheduler;
class Store;
class ToastPresenter;

namespace platform {
class Pasteboard;
}

// How the history list reaches beyond itself: the root view builds these on the application
// delegate, its store and its lock coordinator, so the list never holds the delegate.
struct ListCallbacks {
    using Result = AuthenticationManager::Result;
    using RequestUnlock
        = std::function<void(const ClipboardItem &item, const QString &reason, AuthenticationManager::Completion done)>;

    // Hides the panel at once and pastes the entry into the application it was opened over.
    std::function<void(const ClipboardItem &item)> onPasteAndClose;
    std::function<void(const ClipboardItem &item)> onLock;
    // Makes an authorised unlock lasting.
    std::function<void(const ClipboardItem &item)> onUnlock;
    // Authorises access to the entry; `done` runs later on the main thread with the answer.
    RequestUnlock onRequestUnlock;
};

// What the user does to an entry from the list: copy, paste and unlock behind the
// authentication gate, lock, delete after confirmation, share and text transforms. Every outcome
// the user should notice becomes a toast. Main thread only; the gate may answer much later, and
// nothing orders or cancels actions under way.
class ClipboardListActions : public QObject {
    Q_OBJECT
public:
    ClipboardListActions(Store &store, ListCallbacks callbacks, ToastPresenter &toasts,
        platform::Pasteboard &pasteboard, Scheduler &scheduler, QObject *parent = nullptr);

    // Asks the gate; a refusal shows its toast. `authorized` runs with the answer.
    void ensureAuthorized(const ClipboardItem &item, const QString &reason, std::function<void(bool)> authorized);
    void copyWithAuth(const ClipboardItem &item);
    void pasteWithAuth(const ClipboardItem &item);
    void toggleLockWithAuth(const ClipboardItem &item);
    void copyItem(const ClipboardItem &item);

    // The deletion request: the entry waits for the alert's answer.
    void requestDeletion(const ClipboardItem &item);
    const std::optional<ClipboardItem> &itemToDelete() const { return m_itemToDelete; }
    // The alert's answer; either way the entry no longer waits.
    void answerDeletion(bool confirmed);
    void deleteItem(const ClipboardItem &item);

    // What the share picker offers for the entry: at most one object; nothing for a locked entry.
    static QList<platform::ShareObject> shareItems(const ClipboardItem &item);
    // Writes the result to the clipboard as a copy of the user's own, which the capture records.
    void applyTransform(TextTransform transform, const QString &text);

signals:
    void deletionRequested(const korvalt::ClipboardItem &item);

private:
    QPointer<Store> m_store;
    ListCallbacks m_callbacks;
    ToastPresenter &m_toasts;
    platform::Pasteboard &m_pasteboard;
    Scheduler &m_scheduler;
    std::optional<ClipboardItem> m_itemToDelete;
};

} // namespace korvalt
