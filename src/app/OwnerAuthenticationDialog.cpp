#include "app/OwnerAuthenticationDialog.h"

#include "theme/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace korvalt {

QPoint besideFrame(const QRect &frame, const QSize &dialog, const QRect &available)
{
    constexpr int gap = 8;
    const auto within
        = [](int wanted, int first, int last) { return std::clamp(wanted, first, std::max(first, last)); };
    const int lastLeft = available.right() + 1 - dialog.width();
    const int lastTop = available.bottom() + 1 - dialog.height();
    const int top = within(frame.top(), available.top(), lastTop);
    if (frame.right() + 1 + gap <= lastLeft)
        return {frame.right() + 1 + gap, top};
    if (frame.left() - gap - dialog.width() >= available.left())
        return {frame.left() - gap - dialog.width(), top};
    return {within(frame.center().x() - dialog.width() / 2, available.left(), lastLeft),
        within(frame.bottom() + 1 - dialog.height(), available.top(), lastTop)};
}

OwnerAuthenticationDialog::OwnerAuthenticationDialog(QWidget *about)
    : QDialog(nullptr)
    , m_reason(new QLabel)
    , m_messages(new QLabel)
    , m_question(new QLabel)
    , m_field(new QLineEdit)
    , m_cancel(new QPushButton)
    , m_password(new QPushButton)
    , m_about(about)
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
    // Until the check asks, the cancel button has the focus; Return pressed then (a password typed
    // ahead) must not turn the check down.
    m_cancel->setAutoDefault(false);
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
    setPalette(Theme::palette());
    setFont(Theme::bodyFont());
    m_messages->setFont(Theme::captionFont());
    m_question->setFont(Theme::captionFont());
}

void OwnerAuthenticationDialog::placeBesideWindow()
{
    if (!m_about || !m_about->isVisible())
        return;
    // Held by the window for the window manager only: the conversation's owner ends the dialog.
    winId();
    windowHandle()->setTransientParent(m_about->windowHandle());
    const QScreen *screen = m_about->screen();
    adjustSize();
    move(besideFrame(m_about->frameGeometry(), frameGeometry().size(), screen->availableGeometry()));
}

void OwnerAuthenticationDialog::begin(
    const platform::OwnerAuthenticator::Prompt &prompt, std::function<void()> dismissed)
{
    m_reason->setText(prompt.reason);
    m_cancel->setText(prompt.cancelTitle);
    m_password->setText(prompt.passwordTitle);
    m_dismissed = std::move(dismissed);
    placeBesideWindow();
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
