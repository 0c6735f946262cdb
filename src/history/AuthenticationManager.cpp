#include "history/AuthenticationManager.h"

#include "core/MainQueue.h"
#include "platform/OwnerAuthenticator.h"

namespace korvalt {
namespace {

using Outcome = platform::OwnerAuthenticator::Outcome;
using Status = AuthenticationManager::Result::Status;

Status statusFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::verified:
        return Status::success;
    case Outcome::dismissed:
        return Status::cancelled;
    case Outcome::impossible:
        return Status::unavailable;
    case Outcome::failed:
        break;
    }
    return Status::failed;
}

} // namespace

AuthenticationManager::AuthenticationManager(platform::OwnerAuthenticator *authenticator, Localize localize)
    : m_authenticator(authenticator)
    , m_localize(std::move(localize))
{
}

void AuthenticationManager::authenticate(const QString &reason, Completion done) const
{
    if (!m_authenticator) {
        runOnMain([done = std::move(done)] { done({Status::unavailable}); });
        return;
    }
    const platform::OwnerAuthenticator::Prompt prompt {
        reason, m_localize(QStringLiteral("cancel")), m_localize(QStringLiteral("auth.enterPassword"))};
    m_authenticator->authenticate(prompt, [done = std::move(done)](platform::OwnerAuthenticator::Answer answer) {
        Result result {statusFor(answer.outcome)};
        if (!answer.error.isEmpty())
            result.error = std::move(answer.error);
        done(std::move(result));
    });
}

void AuthenticationManager::cancelAll() const
{
    if (m_authenticator)
        m_authenticator->cancelAll();
}

} // namespace korvalt
