#include "panel/CardContent.h"

#include "theme/LanguageManager.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace korvalt::card {

namespace {

using Kind = ClipboardItem::Kind;

constexpr double metresPerInch = 0.0254;
constexpr long baseDpi = 72;
constexpr long unstatedDpi = 96;

// Cut at a character boundary, never inside a surrogate pair, and mark the cut.
QString cut(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

// The collapsed lines need only the text up to their second line break.
QString collapsedText(const QString &text, int lines)
{
    qsizetype end = -1;
    for (int line = 0; line < lines; ++line) {
        end = text.indexOf(u'\n', end + 1);
        if (end < 0 || end >= collapsedTextLimit)
            return cut(text, collapsedTextLimit);
    }
    // More lines follow: keep the break so the layout knows the text goes on.
    return text.left(end + 1) + QChar(0x2026);
}

QString fileName(const QUrl &url)
{
    return url.fileName(QUrl::FullyDecoded);
}

} // namespace

QString relativeTime(const QDateTime &date, const QDateTime &now)
{
    const double seconds = double(date.msecsTo(now)) / 1000.0;
    if (seconds < 60)
        return localized(QStringLiteral("timestamp.justNow"));
    if (seconds < 3600)
        return LanguageManager::minutesAgo(int(seconds / 60));
    if (seconds < 86400)
        return LanguageManager::hoursAgo(int(seconds / 3600));
    return LanguageManager::daysAgo(int(std::min(seconds / 86400, double(std::numeric_limits<int>::max()))));
}

QSize pointSize(QSize pixels, int dotsPerMeterX, int dotsPerMeterY)
{
    // Resolutions are stored per metre in whole dots: 72 dpi is kept as 2835, which reads back as
    // 72.009; the whole dpi it stood for is the one meant. Qt stamps 96 dpi on every image it
    // encodes that names none (the clipboard's images included), so 96 means "none stored" too.
    const auto points = [](int extent, int dotsPerMeter) {
        const long dpi = dotsPerMeter > 0 ? std::lround(dotsPerMeter * metresPerInch) : baseDpi;
        return dpi > 0 && dpi != unstatedDpi ? int(double(extent) * baseDpi / double(dpi)) : extent;
    };
    return {points(pixels.width(), dotsPerMeterX), points(pixels.height(), dotsPerMeterY)};
}

QString imageSizeLabel(const std::optional<QSize> &points)
{
    if (!points)
        return localized(QStringLiteral("category.image"));
    return QStringLiteral("%1 \u00d7 %2 px").arg(points->width()).arg(points->height());
}

std::optional<QString> transformableText(const ClipboardItem &item)
{
    switch (item.kind) {
    case Kind::text:
    case Kind::link:
    case Kind::code:
        return item.text();
    case Kind::image:
    case Kind::file:
    case Kind::all:
        return std::nullopt;
    }
    return std::nullopt;
}

QColor colorOf(Tone tone)
{
    switch (tone) {
    case Tone::secondary:
        return Theme::secondaryTextColor();
    case Tone::tertiary:
        return Theme::tertiaryTextColor();
    case Tone::accent:
        return Theme::accentColor();
    }
    return Theme::secondaryTextColor();
}

Preview previewFor(const ClipboardItem &item, bool imageDecodes)
{
    const auto tile = [](Symbol symbol, Tone tone) { return Preview {Preview::Kind::tile, symbol, tone, {}}; };
    if (item.locked)
        return tile("lock.fill", Tone::tertiary);
    switch (item.kind) {
    case Kind::text:
        return tile("doc.text", Tone::secondary);
    case Kind::link:
        return tile("link", Tone::accent);
    case Kind::code:
        return tile("chevron.left.forwardslash.chevron.right", Tone::secondary);
    case Kind::image:
        if (imageDecodes)
            return {Preview::Kind::image, "photo", Tone::secondary, {}};
        return tile("photo", Tone::secondary);
    case Kind::file:
        if (const std::optional<QUrl> url = item.fileURL())
            return {Preview::Kind::fileIcon, "doc", Tone::secondary, *url};
        return tile("doc", Tone::secondary);
    case Kind::all:
        return tile("square.grid.2x2", Tone::secondary);
    }
    return tile("doc", Tone::secondary);
}

Content contentFor(const ClipboardItem &item, bool expanded, bool imageDecodes, const std::optional<QSize> &imagePoints)
{
    if (item.locked)
        return {Content::Kind::locked, localized(QStringLiteral("locked.title")), 1, Qt::ElideRight};
    switch (item.kind) {
    case Kind::text:
    case Kind::link:
    case Kind::code: {
        const QString text = item.text().value_or(QString());
        const Content::Kind kind = item.kind == Kind::code ? Content::Kind::code : Content::Kind::text;
        if (expanded)
            return {kind, cut(text, expandedTextLimit), 0, Qt::ElideRight};
        return {kind, collapsedText(text, 2), 2, Qt::ElideRight};
    }
    case Kind::file: {
        const std::optional<QUrl> url = item.fileURL();
        const QString name = url ? fileName(*url) : localized(QStringLiteral("category.file"));
        return {Content::Kind::fileName, cut(name, expandedTextLimit), expanded ? 0 : 1, Qt::ElideMiddle};
    }
    case Kind::image:
        if (expanded && imageDecodes)
            return {Content::Kind::image, {}, 0, Qt::ElideRight};
        return {
            Content::Kind::imageLabel, imageSizeLabel(imageDecodes ? imagePoints : std::nullopt), 1, Qt::ElideRight};
    case Kind::all:
        return {};
    }
    return {};
}

QStringList layoutLines(const QString &text, const QFont &font, int width, int maximumLines, Qt::TextElideMode elide)
{
    // QTextLayout breaks lines only at the Unicode line separator.
    QString laidOut = text;
    laidOut.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    laidOut.replace(u'\n', QChar::LineSeparator).replace(u'\r', QChar::LineSeparator);
    const auto withoutBreak = [](QString line) {
        if (line.endsWith(QChar::LineSeparator))
            line.chop(1);
        return line;
    };
    const QFontMetrics metrics(font);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const qsizetype end = line.textStart() + line.textLength();
        const bool last = maximumLines > 0 && lines.size() == maximumLines - 1;
        if (!last || end >= laidOut.size()) {
            lines.append(withoutBreak(laidOut.mid(line.textStart(), line.textLength())));
            continue;
        }
        // More text follows the last line: end it with an ellipsis.
        const QString rest = laidOut.mid(line.textStart());
        const qsizetype lineBreak = rest.indexOf(QChar::LineSeparator);
        const QString shown = lineBreak >= 0 && elide == Qt::ElideRight
            ? rest.left(lineBreak) + QChar(0x2026)
            : QString(rest).replace(QChar::LineSeparator, u' ');
        lines.append(metrics.elidedText(shown, elide, width));
        break;
    }
    layout.endLayout();
    return lines;
}

ActionRow actionRowFor(const ClipboardItem &item)
{
    ActionRow row;
    // A locked entry's text is never opened just to decide on the menu.
    row.transformMenu = !item.locked && transformableText(item).has_value();
    row.shareDisabled = item.locked;
    row.lockSymbol = item.locked ? Symbol("lock.fill") : Symbol("lock.open");
    row.lockTooltipKey = item.locked ? QStringLiteral("action.unlock") : QStringLiteral("action.lock");
    row.pinSymbol = item.pinned ? Symbol("pin.fill") : Symbol("pin");
    row.pinTooltipKey = item.pinned ? QStringLiteral("action.unpin") : QStringLiteral("action.pin");
    return row;
}

} // namespace korvalt::card
