#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace korvalt::platform {

// The owner's side of a check that asks questions (a password, a finger on the reader): a window
// above the platform layer shows the reason and carries the exchange. Main thread only.
class OwnerConversation {
public:
    virtual ~OwnerConversation() = default;

    // Shows the reason and the two buttons; `dismissed` runs when the owner cancels or closes it.
    virtual void begin(const OwnerAuthenticator::Prompt &prompt, std::function<void()> dismissed) = 0;
    // Asks one question. `answered` gets the reply once; whoever receives it wipes it after use.
    virtual void ask(const QString &question, bool secret, std::function<void(QByteArray &reply)> answered) = 0;
    // Shows a line of information or an error.
    virtual void tell(const QString &message, bool error) = 0;
    // Takes the window away; nothing runs afterwards.
    virtual void end() = 0;
};

} // namespace korvalt::platform
