#include "integration/PasteRoutine.h"

#include "core/NotificationCenter.h"
#include "history/ClipboardItem.h"
#include "integration/PasteboardWatcher.h"
#include "platform/AccessibilityTrust.h"
#include "platform/KeyboardSynthesizer.h"

#include <QImage>

namespace korvalt {

namespace {

constexpr std::uint16_t vKeyCode = 9;
constexpr std::uint64_t commandFlag = 0x100000;

// True when something was written.
bool writeEntry(const ClipboardItem &item, platform::Pasteboard::Offer offer, platform::Pasteboard &pasteboard)
{
    switch (item.kind) {
    case ClipboardItem::Kind::text:
    case ClipboardItem::Kind::link:
    case ClipboardItem::Kind::code: {
        // Read before clearing: a sealed text that cannot be opened must not empty the pasteboard.
        const std::optional<QString> text = item.text();
        if (!text)
            return false;
        pasteboard.clearContents();
        pasteboard.setString(*text, offer);
        return true;
    }
    case ClipboardItem::Kind::image: {
        const std::optional<QByteArray> bytes = item.imageData();
        if (!bytes)
            return false;
        const QImage image = QImage::fromData(*bytes);
        if (image.isNull())
            return false;
        pasteboard.clearContents();
        pasteboard.writeImage(image, offer);
        return true;
    }
    case ClipboardItem::Kind::file: {
        const std::optional<QUrl> url = item.fileURL();
        if (!url)
            return false;
        pasteboard.clearContents();
        pasteboard.writeFileURL(*url, offer);
        return true;
    }
    case ClipboardItem::Kind::all:
        return false;
    }
    return false;
}

} // namespace

bool copyToPasteboard(const ClipboardItem &item, platform::Pasteboard::Offer offer, platform::Pasteboard &pasteboard,
    Scheduler &scheduler)
{
    if (!writeEntry(item, offer, pasteboard))
        return false;
    if (PasteboardWatcher *watcher = PasteboardWatcher::current())
        watcher->setSuppressedUntil(scheduler.now().addMSecs(qint64(PasteboardWatcher::ownWriteSuppression * 1000)));
    return true;
}

void pasteItem(const ClipboardItem &item, platform::Pasteboard::Offer offer,
    const std::optional<platform::RunningApplication> &target, const PasteEnvironment &environment)
{
    if (!copyToPasteboard(item, offer, environment.pasteboard, environment.scheduler)) {
        NotificationCenter::defaultCenter().post(Notifications::autoPasteFailed);
        return;
    }
    if (!environment.trust.serverOffersXTest()) {
        environment.trust.explainMissingXTest();
        NotificationCenter::defaultCenter().post(Notifications::autoPasteFailed);
        return;
    }
    auto paste = [&keyboard = environment.keyboard] { postCommandV(keyboard); };
    if (!target) {
        environment.scheduler.runAfter(PasteTiming::delayWithoutTarget, paste);
        return;
    }
    environment.workspace.activate(*target);
    const QDateTime deadline = environment.scheduler.now().addMSecs(qint64(PasteTiming::frontmostDeadline * 1000));
    environment.scheduler.runAfter(PasteTiming::firstCheck,
        [target = *target, paste, deadline, &workspace = environment.workspace, &scheduler = environment.scheduler] {
            waitUntilFrontmost(target, paste, deadline, PasteTiming::checkInterval, workspace, scheduler);
        });
}

void waitUntilFrontmost(const platform::RunningApplication &target, std::function<void()> action,
    const QDateTime &deadline, double interval, platform::Workspace &workspace, Scheduler &scheduler)
{
    const auto frontmost = workspace.frontmostApplication();
    if ((frontmost && frontmost->isSameTarget(target)) || scheduler.now() > deadline) {
        action();
        return;
    }
    scheduler.runAfter(
        interval, [target, action = std::move(action), deadline, interval, &workspace, &scheduler]() mutable {
            waitUntilFrontmost(target, std::move(action), deadline, interval, workspace, scheduler);
        });
}

void postCommandV(platform::KeyboardSynthesizer &keyboard)
{
    keyboard.postKeystroke(vKeyCode, commandFlag);
}

} // namespace korvalt
