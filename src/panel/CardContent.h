#pragma once

#include "history/ClipboardItem.h"
#include "theme/Symbols.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What an entry's row shows, worked out from the entry alone so that it can be checked without a
// display: the preview tile, the content text with its line limit, the age, the buttons.
namespace korvalt::card {

// The age text: "just now" under a minute (also for a date in the future), then whole minutes,
// hours and days, each truncated.
QString relativeTime(const QDateTime &date, const QDateTime &now);

// An image's size in points: its pixels scaled by 72 over the resolution it stores; an image that
// stores none, or Qt's default of 96 dpi, counts its pixels.
QSize pointSize(QSize pixels, int dotsPerMeterX, int dotsPerMeterY);
// "1440 × 900 px" for a decoded image, the image kind's name otherwise.
QString imageSizeLabel(const std::optional<QSize> &points);

// The text the transforms work on: text, link and code entries' text as read through the lock.
std::optional<QString> transformableText(const ClipboardItem &item);

enum class Tone { secondary, tertiary, accent };
QColor colorOf(Tone tone);

// The 44 x 44 preview: a symbol tile, the image itself, or the file's icon.
struct Preview {
    enum class Kind { tile, image, fileIcon };
    Kind kind = Kind::tile;
    // The tile's symbol; for an image, what stands in until it is drawn, for a file, what stands in
    // for an icon the desktop lacks.
    Symbol symbol = "doc";
    Tone tone = Tone::secondary;
    QUrl file;
};
// `imageDecodes`: the image entry's bytes are known to form an image.
Preview previewFor(const ClipboardItem &item, bool imageDecodes);

struct Content {
    enum class Kind { none, locked, text, code, fileName, image, imageLabel };
    Kind kind = Kind::none;
    QString text;
    int maximumLines = 0; // 0: no limit
    Qt::TextElideMode elide = Qt::ElideRight;
};
// Texts longer than this are cut before layout, so a huge entry never blocks the panel; the cut
// text ends in an ellipsis.
inline constexpr qsizetype expandedTextLimit = 4'000;
// Enough for two collapsed lines of the widest panel.
inline constexpr qsizetype collapsedTextLimit = 600;

Content contentFor(
    const ClipboardItem &item, bool expanded, bool imageDecodes, const std::optional<QSize> &imagePoints);

// The lines drawn for a text in the given width: at most `maximumLines` (0: all), the last of them
// cut with an ellipsis, at its end or in its middle, when more text follows.
QStringList layoutLines(const QString &text, const QFont &font, int width, int maximumLines, Qt::TextElideMode elide);

// The buttons that change with the entry.
struct ActionRow {
    bool transformMenu = false;
    bool shareDisabled = false;
    Symbol lockSymbol = "lock.open";
    QString lockTooltipKey;
    Symbol pinSymbol = "pin";
    QString pinTooltipKey;
};
ActionRow actionRowFor(const ClipboardItem &item);

} // namespace korvalt::card
