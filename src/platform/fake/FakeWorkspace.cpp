#include "platform/fake/FakeWorkspace.h"

namespace korvalt::platform {

bool FakeWorkspace::activate(const RunningApplication &application)
{
    // Like the window manager, it can only be asked to bring a known window forward.
    if (application.window == 0)
        return false;
    activations.append(application);
    if (activationBringsForward)
        frontmost = application;
    return true;
}

} // namespace korvalt::platform
