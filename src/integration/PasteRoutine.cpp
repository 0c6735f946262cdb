#include "integration/PasteRoutine.h"

#include "history/ClipboardItem.h"
#include "history/NotificationCenter.h"
#include "integration/PasteboardWatcher.h"
#include "platform/AccessibilityTrust.h"
#include "platform/KeyboardSynthesizer.h"
#include "platform/Pasteboard.h"

#include <QImage>

namespace korvalt {

namespace {

constexpr std::uint16_t vKeyCode = 9;
constexpr std::uint64_t commandFlag = 0x100000;

// True when something was written.
bool writeEntry(const ClipboardItem &item, platform::Pasteboard &pasteboard)
{
    switch (item.kind) {
    case ClipboardItem::Kind::text:
    case ClipboardItem::Kind::link:
    case ClipboardItem::Kind::code:
        pasteboard.clearContents();
        pasteboard.setString(item.text().value_or(QString()));
        return true;
    case ClipboardItem::Kind::image: {
        const std::optional<QByteArray> bytes = item.imageData();
        if (!bytes)
            return false;
        const QImage image = QImage::fromData(*bytes);
        if (image.isNull())
            return false;
        pasteboard.clearContents();
        pasteboard.writeImage(image);
        return true;
    }
    case ClipboardItem::Kind::file: {
        const std::optional<QUrl> url = item.fileURL();
        if (!url)
            return false;
        pasteboard.clearContents();
        pasteboard.writeFileURL(*url);
        return true;
    }
    case ClipboardItem::Kind::all:
        return false;
    }
    return false;
}

} // namespace

void copyToPasteboard(const ClipboardItem &item, platform::Pasteboard &pasteboard, Scheduler &scheduler)
{
    if (!writeEntry(item, pasteboard))
        return;
    if (PasteboardWatcher *watcher = PasteboardWatcher::current())
        watcher->setSuppressedUntil(scheduler.now().addMSecs(qint64(PasteboardWatcher::ownWriteSuppression * 1000)));
}

void pasteItem(const ClipboardItem &item, const std::optional<platform::RunningApplication> &target,
    const PasteEnvironment &environment)
{
    copyToPasteboard(item, environment.pasteboard, environment.scheduler);
    if (!environment.trust.isProcessTrusted(true)) {
        NotificationCenter::defaultCenter().post(Notifications::autoPasteFailed);
        return;
    }
    auto paste = [&keyboard = environment.keyboard] { postCommandV(keyboard); };
    if (!target) {
        environment.scheduler.runAfter(PasteTiming::delayWithoutTarget, paste);
        return;
    }
    environment.workspace.activate(*target);
    const qint64 processIdentifier = target->processIdentifier;
    const QDateTime deadline = environment.scheduler.now().addMSecs(qint64(PasteTiming::frontmostDeadline * 1000));
    environment.scheduler.runAfter(PasteTiming::firstCheck,
        [processIdentifier, paste, deadline, &workspace = environment.workspace, &scheduler = environment.scheduler] {
            waitUntilFrontmost(processIdentifier, paste, deadline, PasteTiming::checkInterval, workspace, scheduler);
        });
}

void waitUntilFrontmost(qint64 processIdentifier, std::function<void()> action, const QDateTime &deadline,
    double interval, platform::Workspace &workspace, Scheduler &scheduler)
{
    const auto frontmost = workspace.frontmostApplication();
    if ((frontmost && frontmost->processIdentifier == processIdentifier) || scheduler.now() > deadline) {
        action();
        return;
    }
    scheduler.runAfter(interval,
        [processIdentifier, action = std::move(action), deadline, interval, &workspace, &scheduler]() mutable {
            waitUntilFrontmost(processIdentifier, std::move(action), deadline, interval, workspace, scheduler);
        });
}

void postCommandV(platform::KeyboardSynthesizer &keyboard)
{
    keyboard.postKeystroke(vKeyCode, commandFlag, platform::KeystrokeDestination::session);
}

} // namespace korvalt
