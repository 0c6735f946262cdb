#include "platform/linux/PamOwnerAuthenticator.h"

#include "core/DetachedThreads.h"
#include "core/MainQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <security/pam_appl.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace korvalt::platform {

Q_LOGGING_CATEGORY(lcOwnerAuthentication, KORVALT_APP_ID ".Authentication")

namespace {

using Outcome = OwnerAuthenticator::Outcome;
using Answer = OwnerAuthenticator::Answer;

const QString systemFolder = QStringLiteral("/etc/pam.d");
const QString systemRoot = QStringLiteral("/");

// Overwrites a reply before its memory goes back.
void dropReply(char *reply)
{
    if (!reply)
        return;
    explicit_bzero(reply, std::strlen(reply));
    std::free(reply);
}

void dropReplies(pam_response *replies, int count)
{
    for (int index = 0; index < count; ++index)
        dropReply(replies[index].resp);
    std::free(replies);
}

// One check: what its own thread and the main thread share.
class Exchange {
public:
    Exchange(std::shared_ptr<OwnerConversation> conversation, std::function<void(Answer)> done)
        : m_conversation(std::move(conversation))
        , m_done(std::move(done))
    {
    }

    // Main thread: the first answer wins; a question still waiting is left unanswered.
    void finish(Answer answer)
    {
        if (m_finished)
            return;
        m_finished = true;
        {
            const std::lock_guard lock(m_mutex);
            m_abandoned = true;
        }
        m_wake.notify_all();
        // Both are let go on the main thread, whichever thread drops the exchange last; the window
        // only in a later turn, as this may run inside its own handler.
        std::shared_ptr<OwnerConversation> conversation = std::move(m_conversation);
        conversation->end();
        runOnMain([conversation] {});
        const std::function<void(Answer)> done = std::move(m_done);
        done(std::move(answer));
    }

    bool isAbandoned()
    {
        const std::lock_guard lock(m_mutex);
        return m_abandoned;
    }

    // Exchange thread: asks on the main thread and waits. The reply in malloc'd memory, or null
    // once the owner has left.
    static char *ask(const std::shared_ptr<Exchange> &self, const QString &question, bool secret)
    {
        {
            const std::lock_guard lock(self->m_mutex);
            if (self->m_abandoned)
                return nullptr;
            self->m_replied = false;
        }
        runOnMain([self, question, secret] {
            if (self->m_finished)
                return;
            self->m_conversation->ask(question, secret, [self](QByteArray &text) { self->takeReply(text); });
        });
        std::unique_lock lock(self->m_mutex);
        self->m_wake.wait(lock, [&] { return self->m_replied || self->m_abandoned; });
        char *reply = std::exchange(self->m_reply, nullptr);
        if (self->m_abandoned) {
            dropReply(reply);
            return nullptr;
        }
        return reply;
    }

    static void tell(const std::shared_ptr<Exchange> &self, const QString &message, bool error)
    {
        runOnMain([self, message, error] {
            if (!self->m_finished)
                self->m_conversation->tell(message, error);
        });
    }

private:
    void takeReply(QByteArray &text)
    {
        char *copy = strndup(text.constData(), static_cast<std::size_t>(text.size()));
        explicit_bzero(text.data(), static_cast<std::size_t>(text.size()));
        {
            const std::lock_guard lock(m_mutex);
            if (m_abandoned || m_replied) {
                dropReply(copy);
                return;
            }
            m_reply = copy;
            m_replied = true;
        }
        m_wake.notify_all();
    }

    // main thread only
    std::shared_ptr<OwnerConversation> m_conversation;
    std::function<void(Answer)> m_done;
    bool m_finished = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_abandoned = false;
    bool m_replied = false;
    char *m_reply = nullptr;
};

int converse(int count, const pam_message **messages, pam_response **responses, void *data)
{
    const std::shared_ptr<Exchange> &exchange = *static_cast<std::shared_ptr<Exchange> *>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // PAM takes the replies and frees them with free().
    auto *replies = static_cast<pam_response *>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int index = 0; index < count; ++index) {
        const pam_message &message = *messages[index];
        const QString text = QString::fromLocal8Bit(message.msg ? message.msg : "");
        switch (message.msg_style) {
        case PAM_PROMPT_ECHO_OFF:
        case PAM_PROMPT_ECHO_ON:
            replies[index].resp = Exchange::ask(exchange, text, message.msg_style == PAM_PROMPT_ECHO_OFF);
            if (!replies[index].resp) {
                dropReplies(replies, index);
                return PAM_CONV_ERR;
            }
            break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO:
            Exchange::tell(exchange, text, message.msg_style == PAM_ERROR_MSG);
            break;
        default:
            dropReplies(replies, index);
            return PAM_CONV_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

Outcome outcomeFor(int status)
{
    switch (status) {
    case PAM_SUCCESS:
        return Outcome::verified;
    case PAM_USER_UNKNOWN:
    case PAM_AUTHINFO_UNAVAIL:
    case PAM_SERVICE_ERR:
    case PAM_SYSTEM_ERR:
    case PAM_BUF_ERR:
    case PAM_OPEN_ERR:
    case PAM_SYMBOL_ERR:
        return Outcome::impossible;
    default:
        return Outcome::failed;
    }
}

void runExchange(
    std::shared_ptr<Exchange> exchange, const QByteArray &service, const QByteArray &user, const QByteArray &folder)
{
    const pam_conv conversation {&converse, &exchange};
    pam_handle_t *handle = nullptr;
    int status = folder.isEmpty()
        ? pam_start(service.constData(), user.constData(), &conversation, &handle)
        : pam_start_confdir(service.constData(), user.constData(), &conversation, folder.constData(), &handle);
    if (status == PAM_SUCCESS) {
        status = pam_authenticate(handle, 0);
    }
    const QString description = QString::fromLocal8Bit(pam_strerror(handle, status));
    if (handle)
        pam_end(handle, status);
    const Outcome outcome = outcomeFor(status);
    if (outcome == Outcome::impossible)
        qCWarning(lcOwnerAuthentication, "The owner cannot be checked: %s", qUtf8Printable(description));
    Answer answer {outcome, outcome == Outcome::verified ? QString() : description};
    runOnMain([exchange, answer = std::move(answer)] { exchange->finish(answer); });
}

} // namespace

PamOwnerAuthenticator::PamOwnerAuthenticator(ConversationFactory makeConversation, Settings settings)
    : m_makeConversation(std::move(makeConversation))
    , m_settings(std::move(settings))
{
}

bool PamOwnerAuthenticator::onlyRootCanChange(const QString &file)
{
    const QFileInfo info(file);
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty() || !info.isFile())
        return false;
    // Each step is read through its links: a linked folder counts as the folder it leads to.
    const auto onlyRootWrites = [](const QString &step) {
        struct stat status { };
        return ::stat(QFile::encodeName(step).constData(), &status) == 0 && status.st_uid == 0
            && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    };
    for (const QString &path : {QDir::cleanPath(info.absoluteFilePath()), resolved}) {
        for (QString step = path; !step.isEmpty(); step = step == systemRoot ? QString() : QFileInfo(step).path()) {
            if (!onlyRootWrites(step))
                return false;
        }
    }
    return true;
}

QString PamOwnerAuthenticator::serviceFolder() const
{
    const QString &service = m_settings.service;
    if (QFileInfo::exists(QDir(systemFolder).filePath(service)))
        return {};
    if (!m_settings.installedFolder.isEmpty()) {
        const QString installed = QDir(m_settings.installedFolder).filePath(service);
        if (onlyRootCanChange(installed))
            return m_settings.installedFolder;
        if (QFileInfo::exists(installed)) {
            qCWarning(lcOwnerAuthentication,
                "Ignoring the PAM service file %s, which someone other than root can change: PAM's fallback for an "
                "unknown service checks the owner",
                qUtf8Printable(installed));
            return {};
        }
    }
    qCInfo(lcOwnerAuthentication,
        "No PAM service file \"%s\" that only root can change: PAM's fallback for an "
        "unknown service checks the owner",
        qUtf8Printable(service));
    return {};
}

QString PamOwnerAuthenticator::currentUser()
{
    std::array<char, 4096> buffer {};
    passwd entry {};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

void PamOwnerAuthenticator::authenticate(const Prompt &prompt, std::function<void(Answer)> done)
{
    const auto impossible = [&done](const char *why) {
        qCWarning(lcOwnerAuthentication, "The owner cannot be checked: %s", why);
        runOnMain([done = std::move(done), why] { done({Outcome::impossible, QString::fromUtf8(why)}); });
    };
    const QString user = m_settings.user.value_or(currentUser());
    if (user.isEmpty())
        return impossible("no account runs the application");
    std::shared_ptr<OwnerConversation> conversation = m_makeConversation ? m_makeConversation() : nullptr;
    if (!conversation)
        return impossible("no display to ask on");

    auto exchange = std::make_shared<Exchange>(conversation, std::move(done));
    const auto dismiss = [weak = std::weak_ptr(exchange)] {
        if (const std::shared_ptr<Exchange> exchange = weak.lock())
            exchange->finish({Outcome::dismissed, {}});
    };
    std::erase_if(m_checks, [](const Dismissal &check) { return check.check.expired(); });
    m_checks.push_back({exchange, dismiss});
    conversation->begin(prompt, dismiss);
    // Counted, so that a quit during the check ends the process without destroying what it uses.
    runDetached([exchange, service = m_settings.service.toLocal8Bit(), account = user.toLocal8Bit(),
                    folder = QFile::encodeName(serviceFolder())] { runExchange(exchange, service, account, folder); });
}

void PamOwnerAuthenticator::cancelAll()
{
    // The exchange's thread is told to stop, like a click on Cancel.
    for (const Dismissal &check : std::exchange(m_checks, {}))
        check.dismiss();
}

} // namespace korvalt::platform
