#pragma once

#include "platform/OwnerAuthenticator.h"
#include "platform/OwnerConversation.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvalt::platform {

Q_DECLARE_LOGGING_CATEGORY(lcOwnerAuthentication)

// Checks the owner through PAM under the application's own service, whose file includes the
// system's common authentication. The exchange runs on a thread of its own; its questions and
// messages reach the owner through a conversation on the main thread. Replies are wiped once
// handed to PAM and never logged.
class PamOwnerAuthenticator final : public OwnerAuthenticator {
public:
    // Makes the window that carries one exchange; none when there is no display.
    using ConversationFactory = std::function<std::shared_ptr<OwnerConversation>()>;

    struct Settings {
        QString service = QStringLiteral("korvalt");
        // Where the service file is looked for, in order.
        QStringList configFolders = {QStringLiteral("/etc/pam.d")};
        // The account to check; none: the one running the application. Tests only.
        std::optional<QString> user = std::nullopt;
    };

    PamOwnerAuthenticator(ConversationFactory makeConversation, Settings settings);

    void authenticate(const Prompt &prompt, std::function<void(Answer)> done) override;

    // The name of the account running the application; empty when it has none.
    static QString currentUser();

private:
    ConversationFactory m_makeConversation;
    Settings m_settings;
};

} // namespace korvalt::platform
