#pragma once

#include <QList>
#include <QWidget>

class QBoxLayout;

namespace korvalt {

// Controls side by side while the width holds them at their size hints; stacked, aligned to the
// leading edge, when it does not (the narrowest panel in a long language), so no text is cut.
class FittingRow : public QWidget {
    Q_OBJECT
public:
    explicit FittingRow(int spacing, QWidget *parent = nullptr);

    // A stretching widget takes the room left over side by side and the whole width stacked.
    void addWidget(QWidget *widget, int stretch = 0);
    bool isStacked() const;

    // No wider than its widest widget, since it can stack.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int widthSideBySide() const;
    void setStacked(bool stacked);

    QBoxLayout *m_layout;
    QList<int> m_stretches; // as added, by position
};

} // namespace korvalt
