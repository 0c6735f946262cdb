#pragma once

#include "platform/SharePicker.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace korvalt {

class HoverFlag;

using ShareItems = std::function<QList<platform::ShareObject>()>;

// The transparent button under the share symbol. A click asks for the objects to share and, when
// there are any, opens the menu of what the desktop can do with them below the button; an empty
// list opens nothing.
class SharingServiceButton : public QAbstractButton {
    Q_OBJECT
public:
    SharingServiceButton(ShareItems shareItems, platform::SharePicker *picker, QWidget *parent = nullptr);

    void setShareItems(ShareItems shareItems) { m_shareItems = std::move(shareItems); }
    // The menu on view, while it is (tests choose from it).
    QMenu *menu() const { return m_menu; }

    // The menu title of an action, in the interface language.
    static QString title(platform::ShareAction action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showPicker();

    ShareItems m_shareItems;
    platform::SharePicker *m_picker;
    QPointer<QMenu> m_menu;
};

// The share control: the share symbol over a SharingServiceButton. Disabled changes only the look
// (dimmed, no hover colours); the click still reaches the button, whose items are then empty.
class ShareActionButton : public QWidget {
    Q_OBJECT
public:
    ShareActionButton(const QString &tooltip, bool disabled, ShareItems shareItems, platform::SharePicker *picker,
        QWidget *parent = nullptr);

    bool isDisabledLook() const { return m_disabled; }
    void setDisabledLook(bool disabled);
    bool isHovering() const;
    SharingServiceButton *button() const { return m_button; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_disabled;
    SharingServiceButton *m_button;
    HoverFlag *m_hover;
};

} // namespace korvalt
