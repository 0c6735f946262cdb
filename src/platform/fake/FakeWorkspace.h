#pragma once

#include "platform/Workspace.h"

#include <QList>

namespace korvalt::platform {

// Scripted workspace for tests: the test sets the frontmost application; activation of a known
// window is recorded and brings the application forward only when `activationBringsForward` is set.
class FakeWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return frontmost; }
    bool activate(const RunningApplication &application) override;

    std::optional<RunningApplication> frontmost;
    bool activationBringsForward = true;
    QList<RunningApplication> activations;
};

} // namespace korvalt::platform
