#pragma once

#include <functional>

namespace korvalt::platform {

// What the desktop around the panel does: switches of virtual desktop, and whether a compositing
// manager blends translucent windows (without one, clear pixels show as black).
class DesktopMonitor {
public:
    virtual ~DesktopMonitor() = default;

    // Replaces the handler; it runs on the main thread after each switch of virtual desktop.
    virtual void setOnActiveSpaceChange(std::function<void()> handler) = 0;

    virtual bool isCompositing() const = 0;
};

} // namespace korvalt::platform
