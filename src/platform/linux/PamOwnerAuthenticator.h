#pragma once

#include "platform/OwnerAuthenticator.h"
#include "platform/OwnerConversation.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvalt::platform {

Q_DECLARE_LOGGING_CATEGORY(lcOwnerAuthentication)

// Checks the owner through PAM under the application's own service, whose file includes the
// system's common authentication; where no service file that only root can change is installed,
// PAM's own fallback for an unknown service decides (Debian's "other" includes common-auth). The
// exchange runs on a thread of its own; its questions and messages reach the owner through a
// conversation on the main thread. Replies are wiped once handed to PAM and never logged.
class PamOwnerAuthenticator final : public OwnerAuthenticator {
public:
    // Makes the window that carries one exchange; none when there is no display.
    using ConversationFactory = std::function<std::shared_ptr<OwnerConversation>()>;

    struct Settings {
        QString service = QStringLiteral("korvalt");
        // A folder besides the system's /etc/pam.d where the service file may be installed (the
        // install prefix's); its file counts only while root alone can change it.
        QString installedFolder = {};
        // The account to check; none: the one running the application. Tests only.
        std::optional<QString> user = std::nullopt;
    };

    PamOwnerAuthenticator(ConversationFactory makeConversation, Settings settings);

    void authenticate(const Prompt &prompt, std::function<void(Answer)> done) override;
    void cancelAll() override;

    // The name of the account running the application; empty when it has none.
    static QString currentUser();

    // Whether root alone can change the file: root owns it and every folder on the way to it, as
    // written and as its links resolve, and none of them is writable by group or others.
    static bool onlyRootCanChange(const QString &file);

private:
    // The folder whose service file PAM is to read; empty: PAM's own lookup.
    QString serviceFolder() const;

    ConversationFactory m_makeConversation;
    Settings m_settings;
    // Dismisses one check still under way; gone once it has finished.
    struct Dismissal {
        std::weak_ptr<const void> check;
        std::function<void()> dismiss;
    };
    std::vector<Dismissal> m_checks;
};

} // namespace korvalt::platform
