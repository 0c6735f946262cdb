#include "core/ExitHook.h"

#include <utility>

namespace korvalt {

namespace {

// exit() destroys the calling thread's thread-local objects before anything of static storage.
struct ArmedAction {
    std::function<void()> action;
    ArmedAction() = default;
    ArmedAction(const ArmedAction &) = delete;
    ArmedAction &operator=(const ArmedAction &) = delete;
    ~ArmedAction()
    {
        if (action)
            std::exchange(action, {})();
    }
};

thread_local ArmedAction armed;

} // namespace

ExitHook::ExitHook(std::function<void()> action)
{
    armed.action = std::move(action);
}

ExitHook::~ExitHook()
{
    armed.action = nullptr;
}

} // namespace korvalt
