#pragma once

#include <functional>

namespace korvalt::platform {

// One copy of the application per desktop session and user. The first start holds the session's
// claim until it ends; a later start finds it held and hands over: the holder shows itself.
class SingleInstance {
public:
    enum class Claim {
        held, // this process is the one
        handedOver, // another copy holds the claim and was asked to show itself
        unavailable, // the session offers no way to tell
    };

    virtual ~SingleInstance() = default;

    // Claims the session, once. While held, `onHandOver` runs on the main thread at each later
    // start, never inside this call.
    virtual Claim claim(std::function<void()> onHandOver) = 0;
};

} // namespace korvalt::platform
