#include "settings/PermissionRow.h"
#include "settings/Labels.h"

#include "theme/LanguageManager.h"
#include "theme/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace korvalt {
namespace {

const QColor granted = QColor::fromRgbF(0.2F, 0.7F, 0.35F);

} // namespace

PermissionRow::PermissionRow(const Content &content, QWidget *parent)
    : QWidget(parent)
{
    QLabel *icon = symbolLabel(content.icon, palette().color(QPalette::Highlight), 22);
    icon->setFixedWidth(32);
    icon->setAlignment(Qt::AlignCenter);

    auto *title = new QLabel(content.title);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    auto *description = new QLabel(content.description);
    description->setWordWrap(true);
    QFont footnote = description->font();
    footnote.setPointSizeF(footnote.pointSizeF() * 0.85);
    description->setFont(footnote);
    description->setForegroundRole(QPalette::PlaceholderText);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(description);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    if (content.isGranted && content.showsGrantedBadge) {
        auto *badge = new QWidget;
        badge->setObjectName(QStringLiteral("granted"));
        auto *badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        badgeLayout->setSpacing(4);
        badgeLayout->addWidget(symbolLabel("checkmark.circle.fill", granted, 14));
        auto *label = new QLabel(localized(QStringLiteral("onboarding.button.granted")));
        QFont font = footnote;
        font.setWeight(QFont::Medium);
        label->setFont(font);
        QPalette green = label->palette();
        green.setColor(QPalette::WindowText, granted);
        label->setPalette(green);
        badgeLayout->addWidget(label);
        layout->addWidget(badge);
    } else if (content.action) {
        auto *grant = new QPushButton(localized(QStringLiteral("onboarding.button.grant")));
        grant->setObjectName(QStringLiteral("grant"));
        grant->setAutoDefault(false);
        connect(grant, &QPushButton::clicked, this, content.action);
        layout->addWidget(grant);
    }
}

bool PermissionRow::showsGrantedLabel() const
{
    return findChild<QWidget *>(QStringLiteral("granted")) != nullptr;
}

QPushButton *PermissionRow::grantButton() const
{
    return findChild<QPushButton *>(QStringLiteral("grant"));
}

void PermissionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    QColor fill = palette().color(QPalette::PlaceholderText);
    fill.setAlphaF(0.08F);
    painter.fillPath(shape, fill);
}

} // namespace korvalt
