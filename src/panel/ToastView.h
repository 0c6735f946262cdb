#pragma once

#include <QPropertyAnimation>
#include <QWidget>

#include <optional>

namespace korvalt {

// The toast over the top of the history list: a caption on a rounded surface with a soft shadow.
// It moves in from the top edge and fades in, and leaves the same way.
class ToastView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double presence READ presence WRITE setPresence)
public:
    // Distance of the toast's top from the top of the list.
    static constexpr int topInset = 60;

    explicit ToastView(QWidget *parent);

    // Brings the text in (animated), or takes the toast away with none.
    void setToast(const std::optional<QString> &text);
    const QString &text() const { return m_text; }
    // 0 gone, 1 fully in place.
    double presence() const { return m_presence; }
    void setPresence(double presence);

    QSize sizeHint() const override;
    // Re-centres the toast after the list changed size.
    void place();
    // Where the text is drawn, in the toast's coordinates.
    QRect textRect() const;
    // Flags the text is drawn with: centred, wrapped at word breaks where the list is too narrow
    // for one line.
    static constexpr int textFlags = Qt::AlignCenter | Qt::TextWordWrap;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text's size at its widest allowed in a list of the given width.
    QSize textSize(int listWidth) const;

    QString m_text;
    double m_presence = 0;
    QPropertyAnimation m_transition;
};

} // namespace korvalt
