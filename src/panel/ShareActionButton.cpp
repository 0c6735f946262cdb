#include "panel/ShareActionButton.h"

#include "panel/ActionButton.h"
#include "theme/EasedFlag.h"
#include "theme/LanguageManager.h"
#include "theme/SymbolPainter.h"
#include "theme/Symbols.h"
#include "theme/Theme.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

Q_LOGGING_CATEGORY(lcSharing, KORVALT_APP_ID ".Sharing")

namespace korvalt {

using platform::ShareAction;

namespace {

Symbol symbolOf(ShareAction action)
{
    switch (action) {
    case ShareAction::openLink:
        return "globe";
    case ShareAction::composeEmail:
        return "envelope";
    case ShareAction::openFile:
        return "arrow.up.forward.app";
    case ShareAction::showInFileManager:
        return "folder";
    case ShareAction::saveImage:
        return "square.and.arrow.down";
    }
    return "square.and.arrow.up";
}

} // namespace

SharingServiceButton::SharingServiceButton(ShareItems shareItems, platform::SharePicker *picker, QWidget *parent)
    : QAbstractButton(parent)
    , m_shareItems(std::move(shareItems))
    , m_picker(picker)
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &SharingServiceButton::showPicker);
}

QString SharingServiceButton::title(ShareAction action)
{
    switch (action) {
    case ShareAction::openLink:
        return localized(QStringLiteral("share.openLink"));
    case ShareAction::composeEmail:
        return localized(QStringLiteral("share.composeEmail"));
    case ShareAction::openFile:
        return localized(QStringLiteral("share.openFile"));
    case ShareAction::showInFileManager:
        return localized(QStringLiteral("share.showInFileManager"));
    case ShareAction::saveImage:
        return localized(QStringLiteral("share.saveImage"));
    }
    return {};
}

void SharingServiceButton::paintEvent(QPaintEvent *)
{
    // Transparent: the share control draws the symbol.
}

void SharingServiceButton::showPicker()
{
    const QList<platform::ShareObject> objects = m_shareItems ? m_shareItems() : QList<platform::ShareObject>();
    if (objects.isEmpty() || !m_picker)
        return;
    if (m_menu)
        m_menu->deleteLater();
    m_menu = makeThemedMenu(this);
    const QColor symbolColor = Theme::primaryTextColor();
    for (const platform::ShareObject &object : objects) {
        // The desktop's offer is taken as it stands.
        for (const ShareAction action : m_picker->actionsFor(object)) {
            QAction *item = m_menu->addAction(symbolIcon(symbolOf(action), symbolColor), title(action));
            connect(item, &QAction::triggered, this, [picker = m_picker, action, object] {
                if (!picker->perform(action, object))
                    qCWarning(lcSharing, "The desktop did not carry out share action %d", static_cast<int>(action));
            });
        }
    }
    if (m_menu->isEmpty()) {
        qCInfo(lcSharing, "The desktop offers nothing for the shared object");
        m_menu->deleteLater();
        return;
    }
    m_menu->popup(mapToGlobal(rect().bottomLeft()));
}

ShareActionButton::ShareActionButton(
    const QString &tooltip, bool disabled, ShareItems shareItems, platform::SharePicker *picker, QWidget *parent)
    : QWidget(parent)
    , m_disabled(disabled)
    , m_button(new SharingServiceButton(std::move(shareItems), picker, this))
    , m_hover(new HoverFlag(this))
{
    setFixedSize(actionButtonFrame);
    setToolTip(tooltip);
    m_button->setGeometry(rect());
    m_button->setToolTip(tooltip);
    m_button->installEventFilter(this);
}

void ShareActionButton::setDisabledLook(bool disabled)
{
    m_disabled = disabled;
    update();
}

bool ShareActionButton::isHovering() const
{
    return m_hover->isOn();
}

QSize ShareActionButton::sizeHint() const
{
    return actionButtonFrame;
}

bool ShareActionButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        m_hover->setHovering(event->type() == QEvent::Enter);
    return QWidget::eventFilter(watched, event);
}

void ShareActionButton::paintEvent(QPaintEvent *)
{
    const double hover = m_disabled ? 0 : m_hover->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_disabled ? 0.35 : 1.0);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, actionCornerRadius, actionCornerRadius);
    painter.fillPath(shape, blend(Qt::transparent, Theme::cardFillColor(), hover));
    paintSymbol(painter, frame, "square.and.arrow.up", actionSymbolSize,
        blend(Theme::secondaryTextColor(), Theme::primaryTextColor(), hover));
}

} // namespace korvalt
