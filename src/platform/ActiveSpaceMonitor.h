#pragma once

#include <functional>

namespace korvalt::platform {

// Tells when the user switches to another virtual desktop.
class ActiveSpaceMonitor {
public:
    virtual ~ActiveSpaceMonitor() = default;

    // Replaces the handler; it runs on the main thread after each switch.
    virtual void setOnActiveSpaceChange(std::function<void()> handler) = 0;
};

} // namespace korvalt::platform
