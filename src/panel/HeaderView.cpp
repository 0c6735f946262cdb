#include "panel/HeaderView.h"

#include "panel/SymbolButton.h"
#include "theme/LanguageManager.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvalt {

HeaderView::HeaderView(ViewState currentView, QWidget *parent)
    : QWidget(parent)
    , m_currentView(currentView)
    , m_title(new QLabel)
{
    const bool onClipboard = currentView == ViewState::clipboard;
    m_button = new SymbolButton(
        onClipboard ? Symbol("gearshape") : Symbol("xmark"), 14, QSize(28, 28), [onClipboard](double hover) {
            QColor fill = Theme::hoverFillColor();
            fill.setAlphaF(fill.alphaF() * float(hover));
            return SymbolButton::Look {blend(Theme::secondaryTextColor(), Theme::primaryTextColor(), hover), fill,
                Qt::transparent, 0, onClipboard ? 90 * hover : 0};
        });
    m_button->setHoverAnimation(gearTurnMs, QEasingCurve::InOutQuad);
    m_button->setToolTip(
        localized(onClipboard ? QStringLiteral("accessibility.settings") : QStringLiteral("action.close")));
    connect(m_button, &QAbstractButton::clicked, this,
        [this, onClipboard] { emit navigate(onClipboard ? ViewState::settings : ViewState::clipboard); });

    m_title->setText(localized(onClipboard ? QStringLiteral("header.clipboard") : QStringLiteral("settings.title")));
    m_title->setFont(Theme::headerFont());
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Theme::primaryTextColor());
    m_title->setPalette(palette);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 15, 16, 15);
    row->setSpacing(12);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_button);
}

QString HeaderView::title() const
{
    return m_title->text();
}

} // namespace korvalt
