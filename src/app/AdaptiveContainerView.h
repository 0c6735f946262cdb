#pragma once

#include <QColor>
#include <QWidget>

namespace korvalt {

// The panel's rounded card: background and border follow the current theme, repainted whenever
// "themeDidChange" arrives. The content widget fills it.
class AdaptiveContainerView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;

    explicit AdaptiveContainerView(QWidget *content, QWidget *parent = nullptr);

    void applyTheme();

    QColor backgroundColor() const { return m_background; }
    QColor borderColor() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    QColor m_border;
};

} // namespace korvalt
