#include "panel/ClipboardListActions.h"

#include "history/Store.h"
#include "integration/PasteRoutine.h"
#include "panel/ToastPresenter.h"
#include "platform/Pasteboard.h"
#include "theme/LanguageManager.h"

#include <QImage>

namespace korvalt {

using Status = AuthenticationManager::Result::Status;
using Offer = platform::Pasteboard::Offer;

ClipboardListActions::ClipboardListActions(Store &store, ListCallbacks callbacks, ToastPresenter &toasts,
    platform::Pasteboard &pasteboard, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_store(&store)
    , m_callbacks(std::move(callbacks))
    , m_toasts(toasts)
    , m_pasteboard(pasteboard)
    , m_scheduler(scheduler)
{
}

void ClipboardListActions::ensureAuthorized(
    const ClipboardItem &item, const QString &reason, std::function<void(bool)> authorized)
{
    m_callbacks.onRequestUnlock(item, reason,
        [guard = QPointer(this), authorized = std::move(authorized)](const AuthenticationManager::Result &result) {
            if (!guard)
                return;
            switch (result.status) {
            case Status::success:
                authorized(true);
                return;
            case Status::cancelled:
                guard->m_toasts.show(Toasts::authCancelled);
                break;
            case Status::unavailable:
                guard->m_toasts.show(Toasts::authUnavailable);
                break;
            case Status::failed:
                guard->m_toasts.show(Toasts::authFailed);
                break;
            }
            authorized(false);
        });
}

void ClipboardListActions::copyWithAuth(const ClipboardItem &item)
{
    ensureAuthorized(item, localized(QStringLiteral("auth.copyItem")), [this, item](bool authorized) {
        if (authorized)
            copyItem(item);
    });
}

void ClipboardListActions::pasteWithAuth(const ClipboardItem &item)
{
    ensureAuthorized(item, localized(QStringLiteral("auth.pasteItem")), [this, item](bool authorized) {
        if (!authorized)
            return;
        m_callbacks.onPasteAndClose(item);
        m_toasts.show(Toasts::pasted);
    });
}

void ClipboardListActions::toggleLockWithAuth(const ClipboardItem &item)
{
    if (!item.locked) {
        m_callbacks.onLock(item);
        m_toasts.show(Toasts::itemLocked);
        return;
    }
    ensureAuthorized(item, localized(QStringLiteral("auth.unlockItem")), [this, item](bool authorized) {
        if (!authorized)
            return;
        m_callbacks.onUnlock(item);
        m_toasts.show(Toasts::itemUnlocked);
    });
}

void ClipboardListActions::copyItem(const ClipboardItem &item)
{
    const bool secret = m_store ? m_store->isLockedAtRest(item) : item.locked;
    copyToPasteboard(item, secret ? Offer::secret : Offer::plain, m_pasteboard, m_scheduler);
    m_toasts.show(Toasts::copied);
}

void ClipboardListActions::requestDeletion(const ClipboardItem &item)
{
    m_itemToDelete = item;
    emit deletionRequested(item);
}

void ClipboardListActions::answerDeletion(bool confirmed)
{
    const std::optional<ClipboardItem> item = std::exchange(m_itemToDelete, std::nullopt);
    if (confirmed && item)
        deleteItem(*item);
}

void ClipboardListActions::deleteItem(const ClipboardItem &item)
{
    if (m_store)
        m_store->remove(item);
    m_toasts.show(Toasts::itemRemoved);
}

QList<platform::ShareObject> ClipboardListActions::shareItems(const ClipboardItem &item)
{
    using platform::ShareObject;
    if (item.locked)
        return {};
    switch (item.kind) {
    case ClipboardItem::Kind::text:
    case ClipboardItem::Kind::code:
        if (item._text)
            return {ShareObject::fromText(*item._text)};
        return {};
    case ClipboardItem::Kind::link:
        if (!item._text)
            return {};
        if (const std::optional<QUrl> url = urlFromAbsoluteString(*item._text))
            return {ShareObject::fromUrl(*url)};
        return {ShareObject::fromText(*item._text)};
    case ClipboardItem::Kind::image: {
        const QImage image = item._imageData ? QImage::fromData(*item._imageData) : QImage();
        if (image.isNull())
            return {};
        return {ShareObject::fromImage(image)};
    }
    case ClipboardItem::Kind::file:
        if (item._fileURL)
            return {ShareObject::fromUrl(*item._fileURL)};
        return {};
    case ClipboardItem::Kind::all:
        return {};
    }
    return {};
}

void ClipboardListActions::applyTransform(TextTransform transform, const QString &text)
{
    const std::optional<QString> result = apply(transform, text);
    if (!result) {
        m_toasts.show(Toasts::transformFailed);
        return;
    }
    // No suppression window: the capture is to record the result as a new entry.
    m_pasteboard.clearContents();
    m_pasteboard.setString(*result, Offer::plain);
    m_toasts.show(Toasts::transformApplied);
}

} // namespace korvalt
