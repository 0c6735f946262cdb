#pragma once

#include "platform/DesktopMonitor.h"

namespace korvalt::platform {

// Lets a test switch desktops and choose whether windows are composited.
class FakeDesktopMonitor : public DesktopMonitor {
public:
    void setOnActiveSpaceChange(std::function<void()> handler) override { m_handler = std::move(handler); }
    bool isCompositing() const override { return compositing; }

    void switchSpace()
    {
        if (m_handler)
            m_handler();
    }

    bool compositing = true;

private:
    std::function<void()> m_handler;
};

} // namespace korvalt::platform
