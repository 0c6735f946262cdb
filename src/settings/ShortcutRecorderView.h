#pragma once

#include "integration/Shortcut.h"

#include <QWidget>

namespace korvalt {

namespace platform {
class KeyEventDecoder;
} // namespace platform

// Records a key combination: a framed field showing the shortcut; a click starts recording, and
// the next key press with Ctrl, Alt or Super becomes the new shortcut (`shortcutRecorded`).
// Escape, losing the focus or being hidden ends recording without a change; a key without those
// modifiers beeps and asks for one. While recording the recorder holds the keyboard: every key goes
// to it, none to a shortcut of the window, the application or another program.
class ShortcutRecorderView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint32_t escapeKeyCode = 53;

    // Without a decoder no key can be read by position, and every press is refused.
    ShortcutRecorderView(const platform::KeyEventDecoder *decoder, const Shortcut &shortcut, QWidget *parent = nullptr);
    // A recording still under way ends with the view: a widget deleted with the focus gets no
    // focus-out event.
    ~ShortcutRecorderView() override;

    // The value of the binding: stored and, unless recording, shown.
    void setShortcut(const Shortcut &shortcut);
    Shortcut shortcut() const { return m_shortcut; }
    bool isRecording() const { return m_recording; }
    QString displayedText() const { return m_text; }

    void beginRecording();

    QSize sizeHint() const override;
    // Wide enough for the shortcut and both prompts, so none of them is cut.
    QSize minimumSizeHint() const override;

signals:
    void shortcutRecorded(const korvalt::Shortcut &shortcut);
    // Recording began or ended; sent before a recorded shortcut.
    void recordingChanged(bool recording);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void endRecording();
    void show(const QString &text);

    const platform::KeyEventDecoder *m_decoder;
    Shortcut m_shortcut;
    bool m_recording = false;
    QString m_text;
};

} // namespace korvalt
