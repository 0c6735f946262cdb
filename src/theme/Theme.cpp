#include "theme/Theme.h"

#include "theme/ThemeManager.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QToolTip>

namespace korvalt::Theme {

namespace {

// Sizes are logical pixels, the unit the panel's layout is measured in; typographic points would
// grow the text with the screen's DPI setting while the layout around it stays put.
QFont makeFont(QFontDatabase::SystemFont base, int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(base);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor grey(double darkLevel, double lightLevel)
{
    const double level = ThemeManager::shared().currentTheme() == ThemeMode::dark ? darkLevel : lightLevel;
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

} // namespace

const QFont &headerFont()
{
    static const QFont font = makeFont(QFontDatabase::GeneralFont, 15, QFont::Medium);
    return font;
}

const QFont &sectionTitleFont()
{
    static const QFont font = makeFont(QFontDatabase::GeneralFont, 13, QFont::Medium);
    return font;
}

const QFont &bodyFont()
{
    static const QFont font = makeFont(QFontDatabase::GeneralFont, 13, QFont::Normal);
    return font;
}

const QFont &captionFont()
{
    static const QFont font = makeFont(QFontDatabase::GeneralFont, 12, QFont::Normal);
    return font;
}

const QFont &monospacedFont()
{
    static const QFont font = [] {
        QFont font = makeFont(QFontDatabase::FixedFont, 12, QFont::Normal);
        // Platform themes without a configured fixed font hand back the general one.
        font.setFixedPitch(true);
        font.setStyleHint(QFont::Monospace);
        return font;
    }();
    return font;
}

const QFont &smallFont()
{
    static const QFont font = makeFont(QFontDatabase::GeneralFont, 10, QFont::Normal);
    return font;
}

const QColor &dangerColor()
{
    static const QColor color = QColor::fromRgbF(0.9f, 0.3f, 0.3f, 1.0f);
    return color;
}

QColor borderColor()
{
    return grey(0.25, 0.78);
}
QColor panelBackgroundColor()
{
    return grey(0.11, 0.96);
}
QColor primaryTextColor()
{
    return grey(0.93, 0.10);
}
QColor secondaryTextColor()
{
    return grey(0.6, 0.4);
}
QColor hoverFillColor()
{
    return grey(0.22, 0.9);
}
QColor surfaceColor()
{
    return grey(0.16, 1.0);
}
QColor cardFillColor()
{
    return grey(0.2, 0.94);
}
QColor selectedFillColor()
{
    return grey(0.25, 0.88);
}
QColor cardBorderColor()
{
    return grey(0.2, 0.82);
}
QColor tertiaryTextColor()
{
    return grey(0.45, 0.55);
}
QColor accentColor()
{
    return grey(0.85, 0.2);
}
QColor mutedAccentColor()
{
    return grey(0.7, 0.3);
}

QString verticalScrollBarStyleSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical { background: transparent; border: none; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 3px; margin: 2px; min-height: 24px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: %2; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(tertiaryTextColor().name(), secondaryTextColor().name());
}

QPalette palette()
{
    // The button and window colours give the bevels; the rest are the tokens by their roles.
    QPalette colours(cardFillColor(), panelBackgroundColor());
    colours.setColor(QPalette::WindowText, primaryTextColor());
    colours.setColor(QPalette::Base, surfaceColor());
    colours.setColor(QPalette::AlternateBase, cardFillColor());
    colours.setColor(QPalette::Text, primaryTextColor());
    colours.setColor(QPalette::ButtonText, primaryTextColor());
    colours.setColor(QPalette::PlaceholderText, tertiaryTextColor());
    colours.setColor(QPalette::Highlight, accentColor());
    colours.setColor(QPalette::HighlightedText, panelBackgroundColor());
    colours.setColor(QPalette::ToolTipBase, surfaceColor());
    colours.setColor(QPalette::ToolTipText, primaryTextColor());
    colours.setColor(QPalette::Link, accentColor());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, tertiaryTextColor());
    return colours;
}

void keepToolTipsInTheme()
{
    QToolTip::setPalette(palette());
    QObject::connect(&ThemeManager::shared(), &ThemeManager::currentThemeChanged, &ThemeManager::shared(),
        [] { QToolTip::setPalette(palette()); });
}

void applyMenuTheme(QMenu &menu)
{
    QPalette palette = menu.palette();
    palette.setColor(QPalette::Window, surfaceColor());
    palette.setColor(QPalette::Base, surfaceColor());
    for (const QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(role, primaryTextColor());
    palette.setColor(QPalette::Highlight, selectedFillColor());
    menu.setPalette(palette);
    menu.setFont(bodyFont());
}

void setHoverCursor(bool hovering)
{
    if (hovering)
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace korvalt::Theme
