#pragma once

#include <QString>

#include <optional>

namespace korvalt::platform {

// A running application as seen through one of its top-level windows.
struct RunningApplication {
    // What names it on this desktop: its application id (_GTK_APPLICATION_ID), else its desktop
    // file's name, else its WM_CLASS class; none when the window carries none of them.
    std::optional<QString> applicationId;
    qint64 processIdentifier = -1; // -1 when the application does not tell
    quint64 window = 0; // the window activation brings forward; 0 when unknown

    bool operator==(const RunningApplication &) const = default;

    // Whether the other view shows the same target: the same window when both windows are known,
    // else the same process when both process ids are known; never when neither is known on both.
    bool isSameTarget(const RunningApplication &other) const
    {
        if (window != 0 && other.window != 0)
            return window == other.window;
        return processIdentifier >= 0 && processIdentifier == other.processIdentifier;
    }
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // The application that owns the active window, if any.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // Asks the window manager to bring the application forward. Answers false when the request
    // could not be sent.
    virtual bool activate(const RunningApplication &application) = 0;
};

} // namespace korvalt::platform
