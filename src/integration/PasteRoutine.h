#pragma once

#include "core/Scheduler.h"
#include "history/ClipboardItem.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace korvalt {

namespace platform {
class AccessibilityTrust;
class KeyboardSynthesizer;
} // namespace platform

// What the paste routine acts on. The composition root keeps one for the process.
struct PasteEnvironment {
    platform::Pasteboard &pasteboard;
    platform::Workspace &workspace;
    platform::KeyboardSynthesizer &keyboard;
    platform::AccessibilityTrust &trust;
    Scheduler &scheduler = Scheduler::main();
};

namespace PasteTiming {
constexpr double firstCheck = 0.02; // after activating the target
constexpr double checkInterval = 0.02;
constexpr double frontmostDeadline = 0.6; // after activating the target
constexpr double delayWithoutTarget = 0.12;
} // namespace PasteTiming

// Writes the entry to the pasteboard in the form its kind calls for, offered as `offer` says (a
// secret for a locked entry), and makes the current watcher ignore the change. Content that cannot
// be read or decoded writes nothing and leaves the pasteboard as it was; answers whether something
// was written.
bool copyToPasteboard(const ClipboardItem &item, platform::Pasteboard::Offer offer, platform::Pasteboard &pasteboard,
    Scheduler &scheduler = Scheduler::main());

// Copies the entry, brings the target forward and, once it is frontmost (at the latest after the
// deadline), posts Command-V. Without trust for synthetic input it posts "AutoPasteFailed"
// instead; the entry stays on the pasteboard. When nothing could be written it posts
// "AutoPasteFailed" and sends no keystroke, which would paste the pasteboard's older content.
void pasteItem(const ClipboardItem &item, platform::Pasteboard::Offer offer,
    const std::optional<platform::RunningApplication> &target, const PasteEnvironment &environment);

// Runs the action once: as soon as the target is frontmost, or at the first check after the deadline.
void waitUntilFrontmost(const platform::RunningApplication &target, std::function<void()> action,
    const QDateTime &deadline, double interval, platform::Workspace &workspace, Scheduler &scheduler);

// One synthetic Command-V (the V key position), with no other modifier.
void postCommandV(platform::KeyboardSynthesizer &keyboard);

} // namespace korvalt
