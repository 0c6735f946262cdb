#include "platform/fake/FakeWorkspace.h"

namespace korvalt::platform {

bool FakeWorkspace::activate(const RunningApplication &application)
{
    activations.append(application);
    if (activationBringsForward)
        frontmost = application;
    return true;
}

} // namespace korvalt::platform
