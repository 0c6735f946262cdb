#pragma once

#include "platform/ActiveSpaceMonitor.h"

namespace korvalt::platform {

// Lets a test switch desktops.
class FakeActiveSpaceMonitor : public ActiveSpaceMonitor {
public:
    void setOnActiveSpaceChange(std::function<void()> handler) override { m_handler = std::move(handler); }

    void switchSpace()
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

} // namespace korvalt::platform
