#pragma once

#include "core/MainQueue.h"
#include "platform/SingleInstance.h"

#include <memory>

namespace korvalt::platform {

// Copies made on one `Session` see each other's claim, as processes on one desktop session do.
class FakeSingleInstance final : public SingleInstance {
public:
    struct Session {
        FakeSingleInstance *holder = nullptr;
        bool available = true; // false: the session offers no way to tell
    };

    explicit FakeSingleInstance(std::shared_ptr<Session> session)
        : m_session(std::move(session))
    {
    }
    ~FakeSingleInstance() override
    {
        if (m_session->holder == this)
            m_session->holder = nullptr;
    }
    FakeSingleInstance(const FakeSingleInstance &) = delete;
    FakeSingleInstance &operator=(const FakeSingleInstance &) = delete;

    Claim claim(std::function<void()> onHandOver) override
    {
        if (!m_session->available)
            return Claim::unavailable;
        if (FakeSingleInstance *holder = m_session->holder) {
            runOnMain(holder->m_onHandOver);
            return Claim::handedOver;
        }
        m_session->holder = this;
        m_onHandOver = std::move(onHandOver);
        return Claim::held;
    }

private:
    std::shared_ptr<Session> m_session;
    std::function<void()> m_onHandOver;
};

} // namespace korvalt::platform
