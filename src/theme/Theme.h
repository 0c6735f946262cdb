#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QMenu;

// Design tokens every panel and settings view draws with. The text styles and the danger colour are
// made once; the greys follow the current theme of ThemeManager::shared() at every read.
namespace korvalt::Theme {

const QFont &headerFont();
const QFont &sectionTitleFont();
const QFont &bodyFont();
const QFont &captionFont();
const QFont &monospacedFont();
const QFont &smallFont();

const QColor &dangerColor();

QColor borderColor();
QColor panelBackgroundColor();
QColor primaryTextColor();
QColor secondaryTextColor();
QColor hoverFillColor();
QColor surfaceColor();
QColor cardFillColor();
QColor selectedFillColor();
QColor cardBorderColor();
QColor tertiaryTextColor();
QColor accentColor();
QColor mutedAccentColor();

// A thin rounded thumb in the theme's greys over the view's own background, for vertical scroll
// bars; the platform style draws a light groove and arrows whatever the theme.
QString verticalScrollBarStyleSheet();

// The theme's greys as a palette, for the toolkit's own widgets that draw from one: message boxes
// and their buttons, tooltips. Read anew at every call, like the greys.
QPalette palette();
// From now on every tooltip is drawn in the current theme, and follows each switch.
void keepToolTipsInTheme();

// Gives a pop-up menu the current theme's surface, text and selection colours and the body font;
// the platform style draws a light menu whatever the theme.
void applyMenuTheme(QMenu &menu);

// True pushes the pointing-hand cursor, false pops the top cursor.
void setHoverCursor(bool hovering);

} // namespace korvalt::Theme
