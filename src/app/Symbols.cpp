#include "app/Symbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSet>

Q_LOGGING_CATEGORY(lcSymbols, KORVALT_APP_ID ".Symbols")

namespace korvalt {

namespace {

// Symbol names to glyphs of the bundled icon font (Font Awesome 4.7, from Debian's fonts-font-awesome).
// Filled and outlined variants share a glyph where the font has only one.
const QHash<QString, char16_t> &glyphs()
{
    static const QHash<QString, char16_t> table {
        {QStringLiteral("arrow.triangle.2.circlepath"), 0xf021}, // refresh
        {QStringLiteral("arrow.up.forward.app"), 0xf08e}, // external-link
        {QStringLiteral("arrow.uturn.backward"), 0xf112}, // reply
        {QStringLiteral("character"), 0xf031}, // font
        {QStringLiteral("checkmark"), 0xf00c}, // check
        {QStringLiteral("checkmark.circle.fill"), 0xf058}, // check-circle
        {QStringLiteral("checkmark.seal.fill"), 0xf0a3}, // certificate
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), 0xf121}, // code
        {QStringLiteral("chevron.up.chevron.down"), 0xf0dc}, // sort
        {QStringLiteral("curlybraces"), 0xf1c9}, // file-code-o
        {QStringLiteral("doc"), 0xf016}, // file-o
        {QStringLiteral("doc.on.doc"), 0xf0c5}, // files-o
        {QStringLiteral("doc.text"), 0xf0f6}, // file-text-o
        {QStringLiteral("envelope"), 0xf003}, // envelope-o
        {QStringLiteral("exclamationmark.triangle.fill"), 0xf071}, // exclamation-triangle
        {QStringLiteral("folder"), 0xf114}, // folder-o
        {QStringLiteral("gear"), 0xf013}, // cog
        {QStringLiteral("gearshape"), 0xf013}, // cog
        {QStringLiteral("globe"), 0xf0ac}, // globe
        {QStringLiteral("hand.raised"), 0xf256}, // hand-paper-o
        {QStringLiteral("keyboard"), 0xf11c}, // keyboard-o
        {QStringLiteral("link"), 0xf0c1}, // link
        {QStringLiteral("link.badge.plus"), 0xf127}, // unlink
        {QStringLiteral("lock.fill"), 0xf023}, // lock
        {QStringLiteral("lock.open"), 0xf09c}, // unlock
        {QStringLiteral("lock.shield"), 0xf132}, // shield
        {QStringLiteral("magnifyingglass"), 0xf002}, // search
        {QStringLiteral("moon.fill"), 0xf186}, // moon-o
        {QStringLiteral("photo"), 0xf03e}, // picture-o
        {QStringLiteral("pin"), 0xf08d}, // thumb-tack
        {QStringLiteral("pin.fill"), 0xf08d}, // thumb-tack
        {QStringLiteral("plus"), 0xf067}, // plus
        {QStringLiteral("power"), 0xf011}, // power-off
        {QStringLiteral("scissors"), 0xf0c4}, // scissors
        {QStringLiteral("square.and.arrow.down"), 0xf019}, // download
        {QStringLiteral("square.and.arrow.up"), 0xf045}, // share-square-o
        {QStringLiteral("square.grid.2x2"), 0xf009}, // th-large
        {QStringLiteral("sun.max.fill"), 0xf185}, // sun-o
        {QStringLiteral("textformat"), 0xf1dc}, // header
        {QStringLiteral("textformat.size.larger"), 0xf062}, // arrow-up
        {QStringLiteral("textformat.size.smaller"), 0xf063}, // arrow-down
        {QStringLiteral("trash"), 0xf014}, // trash-o
        {QStringLiteral("wand.and.stars"), 0xf0d0}, // magic
        {QStringLiteral("xmark"), 0xf00d}, // times
        {QStringLiteral("xmark.circle.fill"), 0xf057}, // times-circle
    };
    return table;
}

// Registered once per process; the family stays empty when the font does not load.
const QString &symbolFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/symbols/symbols.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCCritical(lcSymbols, "The symbol font did not load; symbols are drawn empty");
            return QString();
        }
        return families.first();
    }();
    return family;
}

// Looks the name up, warning once for each unknown name.
std::optional<char16_t> glyphFor(const QString &name)
{
    const auto found = glyphs().constFind(name);
    if (found != glyphs().constEnd())
        return *found;
    static QSet<QString> warned;
    if (!warned.contains(name)) {
        warned.insert(name);
        qCWarning(lcSymbols, "No symbol named %s", qUtf8Printable(name));
    }
    return std::nullopt;
}

QPixmap drawGlyph(char16_t glyph, const QColor &color, int pixels)
{
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    const QString &family = symbolFamily();
    if (family.isEmpty())
        return pixmap;
    // Drawn as an outline scaled to the square, so every glyph fills it the same way whatever its
    // advance and bearings.
    QFont font(family);
    font.setPixelSize(64);
    QPainterPath path;
    path.addText(0, 0, font, QString(QChar(glyph)));
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return pixmap;
    const qreal scale = pixels / std::max(bounds.width(), bounds.height());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(pixels / 2.0, pixels / 2.0);
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    painter.fillPath(path, color);
    return pixmap;
}

} // namespace

bool hasSymbol(const QString &name)
{
    return glyphs().contains(name);
}

QPixmap symbolPixmap(const QString &name, const QColor &color, int extent, qreal devicePixelRatio)
{
    const std::optional<char16_t> glyph = glyphFor(name);
    if (!glyph || extent <= 0)
        return {};
    const int pixels = qRound(extent * devicePixelRatio);
    // Rows draw the same few symbols over and over; Qt's pixmap cache keeps them bounded.
    const QString key = QStringLiteral("korvalt.symbol:%1:%2:%3").arg(name, color.name(QColor::HexArgb)).arg(pixels);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = drawGlyph(*glyph, color, pixels);
        QPixmapCache::insert(key, pixmap);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon symbolIcon(const QString &name, const QColor &color)
{
    const std::optional<char16_t> glyph = glyphFor(name);
    if (!glyph)
        return {};
    QIcon icon;
    for (const int extent : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(drawGlyph(*glyph, color, extent));
    return icon;
}

} // namespace korvalt
