#pragma once

#include "platform/OwnerConversation.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvalt {

// The modal window of an owner check in the application's look: the reason, the questions the
// check asks (a secret is never shown), its information and error lines, and the cancel and
// password buttons. Cancel, Escape and closing the window dismiss the check.
class OwnerAuthenticationDialog final : public QDialog, public platform::OwnerConversation {
    Q_OBJECT
public:
    explicit OwnerAuthenticationDialog(QWidget *parent = nullptr);
    ~OwnerAuthenticationDialog() override;

    void begin(const platform::OwnerAuthenticator::Prompt &prompt, std::function<void()> dismissed) override;
    void ask(const QString &question, bool secret, std::function<void(QByteArray &reply)> answered) override;
    void tell(const QString &message, bool error) override;
    void end() override;

    void reject() override;

    QLineEdit *field() const { return m_field; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *passwordButton() const { return m_password; }
    QLabel *messages() const { return m_messages; }

private:
    void submit();
    void applyTheme();

    QLabel *m_reason;
    QLabel *m_messages;
    QLabel *m_question;
    QLineEdit *m_field;
    QPushButton *m_cancel;
    QPushButton *m_password;
    std::function<void()> m_dismissed;
    std::function<void(QByteArray &reply)> m_answered;
};

} // namespace korvalt
