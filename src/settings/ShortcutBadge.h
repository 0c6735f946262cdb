#pragma once

#include <QLabel>

namespace korvalt {

// A key combination shown large on a tinted rounded plate, verbatim.
class ShortcutBadge : public QLabel {
    Q_OBJECT
public:
    explicit ShortcutBadge(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvalt
