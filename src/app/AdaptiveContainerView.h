#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace korvalt {

// The panel's rounded card: background and border follow the theme, repainted whenever
// "themeDidChange" arrives. The content widget fills it.
class AdaptiveContainerView : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;

    AdaptiveContainerView(std::function<bool()> isDarkTheme, QWidget *content, QWidget *parent = nullptr);

    void applyTheme();

    QColor backgroundColor() const { return m_background; }
    QColor borderColor() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<bool()> m_isDarkTheme;
    QColor m_background;
    QColor m_border;
};

} // namespace korvalt
