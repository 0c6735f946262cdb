#pragma once

#include <QWidget>

namespace korvalt {

// A thin line in the border colour, 4 apart from what lies above and below.
class FlatDivider : public QWidget {
    Q_OBJECT
public:
    explicit FlatDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {1, 9}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvalt
