#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QList>

#include <functional>

namespace korvalt::platform {

// Records every prompt and keeps its completion until the test answers it.
class FakeOwnerAuthenticator final : public OwnerAuthenticator {
public:
    void authenticate(const Prompt &prompt, std::function<void(Answer)> done) override
    {
        prompts.append(prompt);
        m_pending.append(std::move(done));
    }

    // Answers the oldest waiting prompt; false when none waits.
    bool answer(Answer answer)
    {
        if (m_pending.isEmpty())
            return false;
        m_pending.takeFirst()(std::move(answer));
        return true;
    }
    bool answer(Outcome outcome) { return answer(Answer {outcome, {}}); }

    // Every waiting prompt is dismissed.
    void cancelAll() override
    {
        while (answer(Outcome::dismissed)) { }
    }

    qsizetype waiting() const { return m_pending.size(); }

    QList<Prompt> prompts;

private:
    QList<std::function<void(Answer)>> m_pending;
};

} // namespace korvalt::platform
