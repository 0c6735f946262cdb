#include "app/OwnerAuthenticationDialog.h"

#include "app/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace korvalt {

OwnerAuthenticationDialog::OwnerAuthenticationDialog(QWidget *parent)
    : QDialog(parent)
    , m_reason(new QLabel)
    , m_messages(new QLabel)
    , m_question(new QLabel)
    , m_field(new QLineEdit)
    , m_cancel(new QPushButton)
    , m_password(new QPushButton)
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowModality(Qt::ApplicationModal);
    // Above the panel, which stays on top of everything else.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_reason->setWordWrap(true);
    m_messages->setWordWrap(true);
    m_messages->setTextFormat(Qt::PlainText);
    m_messages->hide();
    m_question->setTextFormat(Qt::PlainText);
    m_field->setEnabled(false);
    m_password->setEnabled(false);
    m_password->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &OwnerAuthenticationDialog::reject);
    // Return in the field clicks the default button. Answering from the field's own signal as well
    // disables the field mid-keystroke; the key then reaches the cancel button, which has taken
    // the focus, and dismisses the check.
    connect(m_password, &QPushButton::clicked, this, &OwnerAuthenticationDialog::submit);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_password);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(m_reason);
    layout->addWidget(m_messages);
    layout->addWidget(m_question);
    layout->addWidget(m_field);
    layout->addLayout(buttons);
    setFixedWidth(380);
    applyTheme();
}

OwnerAuthenticationDialog::~OwnerAuthenticationDialog() = default;

void OwnerAuthenticationDialog::applyTheme()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Theme::panelBackgroundColor());
    colours.setColor(QPalette::WindowText, Theme::primaryTextColor());
    colours.setColor(QPalette::Base, Theme::surfaceColor());
    colours.setColor(QPalette::Text, Theme::primaryTextColor());
    colours.setColor(QPalette::Button, Theme::cardFillColor());
    colours.setColor(QPalette::ButtonText, Theme::primaryTextColor());
    colours.setColor(QPalette::Highlight, Theme::accentColor());
    setPalette(colours);
    setFont(Theme::bodyFont());
    m_messages->setFont(Theme::captionFont());
    m_question->setFont(Theme::captionFont());
}

void OwnerAuthenticationDialog::begin(
    const platform::OwnerAuthenticator::Prompt &prompt, std::function<void()> dismissed)
{
    m_reason->setText(prompt.reason);
    m_cancel->setText(prompt.cancelTitle);
    m_password->setText(prompt.passwordTitle);
    m_dismissed = std::move(dismissed);
    show();
    raise();
    activateWindow();
}

void OwnerAuthenticationDialog::ask(
    const QString &question, bool secret, std::function<void(QByteArray &reply)> answered)
{
    m_answered = std::move(answered);
    m_question->setText(question);
    m_field->clear();
    m_field->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    m_field->setEnabled(true);
    m_password->setEnabled(true);
    m_field->setFocus();
}

void OwnerAuthenticationDialog::tell(const QString &message, bool error)
{
    QPalette colours = m_messages->palette();
    colours.setColor(QPalette::WindowText, error ? Theme::dangerColor() : Theme::secondaryTextColor());
    m_messages->setPalette(colours);
    m_messages->setText(message);
    m_messages->show();
}

void OwnerAuthenticationDialog::submit()
{
    if (!m_answered)
        return;
    QString text = m_field->text();
    m_field->clear();
    m_field->setEnabled(false);
    m_password->setEnabled(false);
    QByteArray reply = text.toUtf8();
    explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    const std::function<void(QByteArray &)> answered = std::exchange(m_answered, nullptr);
    answered(reply);
    explicit_bzero(reply.data(), static_cast<std::size_t>(reply.size()));
}

void OwnerAuthenticationDialog::reject()
{
    QDialog::reject();
    m_answered = nullptr;
    if (const std::function<void()> dismissed = std::exchange(m_dismissed, nullptr))
        dismissed();
}

void OwnerAuthenticationDialog::end()
{
    m_dismissed = nullptr;
    m_answered = nullptr;
    m_field->clear();
    hide();
}

} // namespace korvalt
