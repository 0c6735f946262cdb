#pragma once

#include "platform/Workspace.h"

namespace korvalt::platform::x11 {

// The frontmost application from the window manager's EWMH hints: the active window, its
// process, and its application identifier (_GTK_APPLICATION_ID, else _KDE_NET_WM_DESKTOP_FILE,
// else the WM_CLASS class).
class X11Workspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override;
    bool activate(const RunningApplication &application) override;
};

} // namespace korvalt::platform::x11
