#pragma once

#include <QLoggingCategory>

using Display = struct _XDisplay;

namespace korvalt::platform::x11 {

Q_DECLARE_LOGGING_CATEGORY(lcX11)

// The backends' own connection to the X server named by DISPLAY, opened on first use and kept
// for the process; nullptr when there is no X server. Main thread only. Protocol errors (a window
// that vanished between two requests) are logged instead of ending the process.
Display *display();

} // namespace korvalt::platform::x11
