#pragma once

#include "platform/DesktopMonitor.h"

#include <memory>

namespace korvalt::platform::x11 {

// Watches the root window's _NET_CURRENT_DESKTOP on an X connection of its own, leaving the
// toolkit's event mask on the root window alone. None when the application does not run on X11.
std::unique_ptr<DesktopMonitor> createDesktopMonitor();

} // namespace korvalt::platform::x11
