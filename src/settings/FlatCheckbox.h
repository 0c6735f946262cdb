#pragma once

#include "settings/HoverButton.h"

namespace korvalt {

class EasedFlag;

// A check box with its label, which wraps onto more lines where the row is too narrow for one;
// the whole row is the click target. A click only asks for the
// opposite value (`toggled`); the owner decides and shows its value with setOn.
class FlatCheckbox : public HoverButton {
    Q_OBJECT
public:
    FlatCheckbox(const QString &label, bool isOn, QWidget *parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    QString label() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EasedFlag *m_on;
};

} // namespace korvalt
