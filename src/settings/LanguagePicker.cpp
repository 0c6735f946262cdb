#include "settings/LanguagePicker.h"

#include "theme/SymbolPainter.h"
#include "theme/Symbols.h"
#include "theme/Theme.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace korvalt {
namespace {

constexpr int horizontalPadding = 12;
constexpr int frameHeight = 28;
constexpr int chevronSize = 10;

} // namespace

QString displayName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system:
        return localized(QStringLiteral("settings.language.system"));
    case AppLanguage::en:
        return QStringLiteral("English");
    case AppLanguage::ptBR:
        return QStringLiteral("Português");
    case AppLanguage::es:
        return QStringLiteral("Español");
    }
    return {};
}

LanguagePicker::LanguagePicker(AppLanguage selectedLanguage, QWidget *parent)
    : HoverButton(parent)
    , m_selected(selectedLanguage)
    , m_menu(new QMenu(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuildMenu();
    connect(this, &QAbstractButton::clicked, this, [this] {
        // In the theme of the moment, the check mark too.
        rebuildMenu();
        m_menu->popup(mapToGlobal(QPoint(0, QWidget::height())));
    });
}

void LanguagePicker::setSelectedLanguage(AppLanguage language)
{
    m_selected = language;
    rebuildMenu();
    update();
}

void LanguagePicker::rebuildMenu()
{
    m_menu->clear();
    Theme::applyMenuTheme(*m_menu);
    for (const AppLanguage language : allAppLanguages) {
        QAction *entry = m_menu->addAction(displayName(language));
        entry->setObjectName(rawValue(language));
        if (language == m_selected)
            entry->setIcon(symbolIcon("checkmark", Theme::primaryTextColor()));
        connect(entry, &QAction::triggered, this, [this, language] { emit languageSelected(language); });
    }
}

QSize LanguagePicker::sizeHint() const
{
    return {160, frameHeight};
}

void LanguagePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 6, 6);
    painter.fillPath(shape, isHovering() ? Theme::hoverFillColor() : Theme::surfaceColor());
    painter.strokePath(shape, QPen(Theme::borderColor(), 1));

    const QRectF content = frame.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    painter.setFont(Theme::bodyFont());
    painter.setPen(Theme::primaryTextColor());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, displayName(m_selected));
    paintSymbol(painter, QRectF(content.right() - chevronSize, content.top(), chevronSize, content.height()),
        "chevron.up.chevron.down", chevronSize, Theme::secondaryTextColor());
}

} // namespace korvalt
