#include "settings/ShortcutRecorderView.h"

#include "platform/KeyEventDecoder.h"
#include "theme/LanguageManager.h"
#include "theme/ThemeManager.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvalt {
namespace {

// Pressing a modifier alone is the start of a combination, not a key of its own.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

constexpr int textInset = 12;

QFont recorderFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

} // namespace

ShortcutRecorderView::ShortcutRecorderView(
    const platform::KeyEventDecoder *decoder, const Shortcut &shortcut, QWidget *parent)
    : QWidget(parent)
    , m_decoder(decoder)
    , m_shortcut(shortcut)
    , m_text(shortcut.desktopDisplayString())
{
    // Only a click gives the recorder the keyboard; the field is never edited as text.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
    setFont(recorderFont());
    setCursor(Qt::PointingHandCursor);
    connect(&ThemeManager::shared(), &ThemeManager::currentThemeChanged, this, qOverload<>(&QWidget::update));
}

void ShortcutRecorderView::setShortcut(const Shortcut &shortcut)
{
    m_shortcut = shortcut;
    if (!m_recording)
        show(shortcut.desktopDisplayString());
}

void ShortcutRecorderView::beginRecording()
{
    setFocus(Qt::MouseFocusReason);
    show(localized(QStringLiteral("shortcutRecorder.press")));
    if (!m_recording) {
        m_recording = true;
        // Holding the keyboard, the recorder sees every combination, also one that another program
        // (or the window manager) has taken for itself; the apply pass then tells the user it is taken.
        grabKeyboard();
        emit recordingChanged(true);
    }
}

ShortcutRecorderView::~ShortcutRecorderView()
{
    if (m_recording) {
        releaseKeyboard();
        emit recordingChanged(false);
    }
}

void ShortcutRecorderView::endRecording()
{
    show(m_shortcut.desktopDisplayString());
    if (m_recording) {
        m_recording = false;
        releaseKeyboard();
        emit recordingChanged(false);
    }
}

void ShortcutRecorderView::show(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

QSize ShortcutRecorderView::sizeHint() const
{
    return {std::max(200, minimumSizeHint().width()), 28};
}

QSize ShortcutRecorderView::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString &text : {m_shortcut.desktopDisplayString(), localized(QStringLiteral("shortcutRecorder.press")),
             localized(QStringLiteral("shortcutRecorder.needsModifier"))})
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return {int(std::ceil(widest)) + 2 * textInset + 2, 28};
}

bool ShortcutRecorderView::event(QEvent *event)
{
    // A focused recorder takes every key: no window or application shortcut, no focus move by Tab.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorderView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    beginRecording();
}

void ShortcutRecorderView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    if (isModifierKey(event->key()))
        return;
    const std::optional<platform::DecodedKey> key = m_decoder ? m_decoder->decode(*event) : std::nullopt;
    if (event->key() == Qt::Key_Escape || (key && key->keyCode == escapeKeyCode)) {
        endRecording();
        clearFocus();
        return;
    }
    if (!key || !Shortcut::fromKey(*key).hasCombiningModifier()) {
        QApplication::beep();
        show(localized(QStringLiteral("shortcutRecorder.needsModifier")));
        return;
    }
    m_shortcut = Shortcut::fromKey(*key);
    endRecording();
    emit shortcutRecorded(m_shortcut);
    clearFocus();
}

void ShortcutRecorderView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    endRecording();
}

void ShortcutRecorderView::hideEvent(QHideEvent *event)
{
    // The panel hid while recording: the keyboard goes back with it.
    QWidget::hideEvent(event);
    endRecording();
}

void ShortcutRecorderView::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeManager::shared().currentTheme() == ThemeMode::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 6, 6);
    painter.fillPath(shape, dark ? grey(0.18) : QColor(Qt::white));
    painter.strokePath(shape, QPen(dark ? grey(0.28) : grey(0.78), 1));

    painter.setFont(font());
    painter.setPen(dark ? grey(0.93) : grey(0.15));
    const QRectF text = frame.adjusted(textInset, 0, -textInset, 0);
    painter.drawText(text, Qt::AlignCenter,
        painter.fontMetrics().elidedText(m_text, Qt::ElideRight, static_cast<int>(text.width())));
}

} // namespace korvalt
