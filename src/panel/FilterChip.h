#pragma once

#include "theme/EasedFlag.h"
#include "theme/Symbols.h"

#include <QAbstractButton>

namespace korvalt {

// One kind filter of the toolbar: a symbol over a one-line label on a rounded tile. The label
// comes localised from the caller. Selection takes precedence over hover in the fill; a
// selected chip is outlined in the accent colour.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    FilterChip(Symbol icon, QString label, bool isSelected, QWidget *parent = nullptr);

    Symbol icon() const { return m_icon; }
    const QString &label() const { return m_label; }
    bool isSelected() const { return m_selected->isOn(); }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering->isOn(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_icon;
    QString m_label;
    EasedFlag *m_selected;
    HoverFlag *m_hovering;
};

} // namespace korvalt
