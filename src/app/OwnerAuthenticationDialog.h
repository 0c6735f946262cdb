#pragma once

#include "platform/OwnerConversation.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvalt {

// Where a dialog of the given size opens beside a window's frame, within the visible area: to its
// right, else to its left, top edges level, so that nothing of the window is covered; where
// neither side has room, over the window's lower part, leaving its first rows in sight.
QPoint besideFrame(const QRect &frame, const QSize &dialog, const QRect &available);

// The modal window of an owner check in the application's look: the reason, the questions the
// check asks (a secret is never shown), its information and error lines, and the cancel and
// password buttons. Cancel, Escape and closing the window dismiss the check. It opens beside the
// window it is about (the panel whose row asked), which the window manager keeps it above; that
// window does not own it.
class OwnerAuthenticationDialog final : public QDialog, public platform::OwnerConversation {
    Q_OBJECT
public:
    explicit OwnerAuthenticationDialog(QWidget *about = nullptr);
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
    void placeBesideWindow();

    QLabel *m_reason;
    QLabel *m_messages;
    QLabel *m_question;
    QLineEdit *m_field;
    QPushButton *m_cancel;
    QPushButton *m_password;
    QPointer<QWidget> m_about;
    std::function<void()> m_dismissed;
    std::function<void(QByteArray &reply)> m_answered;
};

} // namespace korvalt
