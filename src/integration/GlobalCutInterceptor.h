#pragma once

#include "integration/Shortcut.h"
#include "platform/KeyEventTap.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace korvalt {

namespace platform {
class KeyboardSynthesizer;
}

// Answers the identifier of the frontmost application, none when there is none.
using FrontmostApplicationQuery = std::function<std::optional<QString>()>;

// What an interceptor works with; the services outlive every interceptor made from them.
struct CutInterceptorServices {
    platform::KeyEventTapFactory *taps = nullptr;
    platform::KeyboardSynthesizer *keyboard = nullptr;
    FrontmostApplicationQuery frontmostApplication;
};

// Gives the Finder a cut shortcut: while the Finder is frontmost, a key-down tap swallows the cut
// shortcut and posts Command-C then Command-Delete in its place. Every other key, and every key in
// any other application, passes unchanged. Where taps cannot hold keys back (X11) no tap is
// installed at all: the key keeps its native meaning and no key of the session is watched.
// Main thread only.
class GlobalCutInterceptor {
public:
    static constexpr std::uint64_t comparedModifierMask = 0x1E0000;
    static constexpr std::uint16_t copyKeyCode = 8; // C
    static constexpr std::uint16_t deleteKeyCode = 51; // Delete (backspace position)
    static inline const QString finderIdentifier = QStringLiteral("com.apple.finder");

    GlobalCutInterceptor(CutInterceptorServices services, Shortcut shortcut, std::uint64_t shortcutFlags);
    ~GlobalCutInterceptor();

    GlobalCutInterceptor(const GlobalCutInterceptor &) = delete;
    GlobalCutInterceptor &operator=(const GlobalCutInterceptor &) = delete;

    // Installs a new tap, replacing a running one. A tap that cannot be created posts
    // "CGEventTapCreationFailed"; a tap without an event source, or a platform whose taps cannot
    // swallow, leaves the interceptor stopped quietly.
    void start();
    void stop();
    bool isRunning() const { return m_eventTap != nullptr; }

    const Shortcut &shortcut() const { return m_shortcut; }
    std::uint64_t shortcutFlags() const { return m_shortcutFlags; }
    // Takes effect for the next key down; the caller then starts or stops the interceptor.
    void setShortcut(const Shortcut &shortcut, std::uint64_t shortcutFlags);

private:
    platform::TapVerdict handleTapEvent(const platform::TapEvent &event);
    platform::TapVerdict handleKeyDown(const platform::TapEvent &event);
    bool matchesShortcut(std::uint16_t keyCode, std::uint64_t flags) const;
    void postKey(std::uint64_t flags, std::uint16_t keyCode);

    CutInterceptorServices m_services;
    std::unique_ptr<platform::KeyEventTap> m_eventTap;
    bool m_runLoopSource = false;
    Shortcut m_shortcut;
    std::uint64_t m_shortcutFlags;
    // Posted keystrokes come back through the tap like typed ones; those equal to the cut shortcut
    // are counted here and let through on their way back, so a cut shortcut of Command-C or
    // Command-Delete never feeds itself.
    int m_pendingEchoes = 0;
};

} // namespace korvalt
