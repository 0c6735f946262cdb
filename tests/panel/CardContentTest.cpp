#include "panel/CardContent.h"

#include "panel/PanelTestSupport.h"
#include "support/Images.h"
#include "theme/LanguageManager.h"
#include "theme/Theme.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace korvalt {
namespace {

using Kind = ClipboardItem::Kind;
using card::Content;
using card::Preview;
using card::Tone;

const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

TEST(CardContentTest, AgeTextsChangeUnitAtTheirBoundaries)
{
    const struct {
        double seconds;
        QString expected;
    } cases[] = {
        {-30, localized(QStringLiteral("timestamp.justNow"))},
        {0, localized(QStringLiteral("timestamp.justNow"))},
        {59.9, localized(QStringLiteral("timestamp.justNow"))},
        {60, LanguageManager::minutesAgo(1)},
        {3599, LanguageManager::minutesAgo(59)},
        {3600, LanguageManager::hoursAgo(1)},
        {86399, LanguageManager::hoursAgo(23)},
        {86400, LanguageManager::daysAgo(1)},
        {86400 * 400.5, LanguageManager::daysAgo(400)},
    };
    for (const auto &c : cases) {
        const QDateTime date = now.addMSecs(-qint64(c.seconds * 1000));
        EXPECT_EQ(card::relativeTime(date, now), c.expected) << c.seconds;
    }
    EXPECT_NE(LanguageManager::minutesAgo(1), LanguageManager::hoursAgo(1));
}

TEST(CardContentTest, ImageSizesAreInPointsByTheStoredResolutionAndTruncated)
{
    const struct {
        QSize pixels;
        int dotsPerMeter = 0;
        QSize points;
    } cases[] = {
        // no resolution; 72 dpi as stored in whole dots per metre; 144 dpi; 300 dpi; Qt's default stamp of 96 dpi
        {{1440, 900}, 0, {1440, 900}},
        {{1440, 900}, 2835, {1440, 900}},
        {{2880, 1800}, 5669, {1440, 900}},
        {{1001, 333}, 5669, {500, 166}},
        {{300, 300}, 11811, {72, 72}},
        {{1440, 900}, 3780, {1440, 900}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(card::pointSize(c.pixels, c.dotsPerMeter, c.dotsPerMeter), c.points) << c.pixels.width();
    EXPECT_EQ(card::imageSizeLabel(QSize(1440, 900)), QStringLiteral("1440 \u00d7 900 px"));
    EXPECT_EQ(card::imageSizeLabel(std::nullopt), localized(QStringLiteral("category.image")));
}

ClipboardItem entry(Kind kind, std::optional<QString> text = QStringLiteral("hello"))
{
    ClipboardItem item = ClipboardItem::makeText(QString(), kind);
    item._text = std::move(text);
    return item;
}

TEST(CardContentTest, PreviewsAndContentByKind)
{
    test::KeychainScope keyring;
    ClipboardItem withImage = ClipboardItem::makeImage(test::encodedImage({8, 8}));
    ClipboardItem file = ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/home/me/Report final.pdf")));
    ClipboardItem fileWithoutUrl = file;
    fileWithoutUrl._fileURL.reset();
    ClipboardItem lockedLink = test::lockedText(QStringLiteral("https://example.org"));
    lockedLink.kind = Kind::link;
    const struct {
        const char *name = nullptr;
        ClipboardItem item;
        bool decodes = false;
        Preview::Kind preview = Preview::Kind::tile;
        const char *symbol = nullptr;
        Tone tone = Tone::secondary;
        Content::Kind content = Content::Kind::none;
        QString text;
    } cases[] = {
        {"text", entry(Kind::text), false, Preview::Kind::tile, "doc.text", Tone::secondary, Content::Kind::text,
            "hello"},
        {"text without text", entry(Kind::text, std::nullopt), false, Preview::Kind::tile, "doc.text", Tone::secondary,
            Content::Kind::text, ""},
        {"link", entry(Kind::link), false, Preview::Kind::tile, "link", Tone::accent, Content::Kind::text, "hello"},
        {"code", entry(Kind::code), false, Preview::Kind::tile, "chevron.left.forwardslash.chevron.right",
            Tone::secondary, Content::Kind::code, "hello"},
        {"locked link", lockedLink, false, Preview::Kind::tile, "lock.fill", Tone::tertiary, Content::Kind::locked,
            localized(QStringLiteral("locked.title"))},
        {"image that decodes", withImage, true, Preview::Kind::image, "photo", Tone::secondary,
            Content::Kind::imageLabel, "8 \u00d7 8 px"},
        {"image that does not", withImage, false, Preview::Kind::tile, "photo", Tone::secondary,
            Content::Kind::imageLabel, localized(QStringLiteral("category.image"))},
        {"file", file, false, Preview::Kind::fileIcon, "doc", Tone::secondary, Content::Kind::fileName,
            "Report final.pdf"},
        {"file without location", fileWithoutUrl, false, Preview::Kind::tile, "doc", Tone::secondary,
            Content::Kind::fileName, localized(QStringLiteral("category.file"))},
        {"kind all", entry(Kind::all), false, Preview::Kind::tile, "square.grid.2x2", Tone::secondary,
            Content::Kind::none, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Preview preview = card::previewFor(c.item, c.decodes);
        EXPECT_EQ(preview.kind, c.preview);
        EXPECT_STREQ(preview.symbol.name(), c.symbol);
        EXPECT_EQ(preview.tone, c.tone);
        const Content content = card::contentFor(c.item, false, c.decodes, QSize(8, 8));
        EXPECT_EQ(content.kind, c.content);
        EXPECT_EQ(content.text, c.text);
    }
    EXPECT_EQ(card::previewFor(file, false).file, file._fileURL);
    EXPECT_EQ(card::contentFor(withImage, true, true, QSize(8, 8)).kind, Content::Kind::image);
    EXPECT_EQ(card::contentFor(withImage, true, false, std::nullopt).kind, Content::Kind::imageLabel);
}

TEST(CardContentTest, LineLimitsAndTruncationFollowTheKindAndTheExpansion)
{
    const struct {
        Kind kind;
        bool expanded;
        int lines;
        Qt::TextElideMode elide;
    } cases[] = {
        {Kind::text, false, 2, Qt::ElideRight},
        {Kind::text, true, 0, Qt::ElideRight},
        {Kind::code, false, 2, Qt::ElideRight},
        {Kind::file, false, 1, Qt::ElideMiddle},
        {Kind::file, true, 0, Qt::ElideMiddle},
    };
    for (const auto &c : cases) {
        ClipboardItem item = c.kind == Kind::file ? ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/a/b")))
                                                  : entry(c.kind);
        const Content content = card::contentFor(item, c.expanded, false, std::nullopt);
        EXPECT_EQ(content.maximumLines, c.lines) << int(c.kind) << c.expanded;
        EXPECT_EQ(content.elide, c.elide) << int(c.kind) << c.expanded;
    }
}

TEST(CardContentTest, HugeTextsAreCutBeforeLayout)
{
    const QString huge = QString(qsizetype(4) * 1024 * 1024, u'x');
    const Content collapsed = card::contentFor(entry(Kind::text, huge), false, false, std::nullopt);
    EXPECT_LE(collapsed.text.size(), card::collapsedTextLimit + 1);
    EXPECT_TRUE(collapsed.text.endsWith(QChar(0x2026)));
    const Content expanded = card::contentFor(entry(Kind::text, huge), true, false, std::nullopt);
    EXPECT_LE(expanded.text.size(), card::expandedTextLimit + 1);
    EXPECT_TRUE(expanded.text.endsWith(QChar(0x2026)));

    // A cut never splits a surrogate pair.
    QString emoji;
    for (int i = 0; i < card::expandedTextLimit; ++i)
        emoji += QStringLiteral("😀");
    const QString cut = card::contentFor(entry(Kind::text, emoji), true, false, std::nullopt).text;
    EXPECT_FALSE(cut.at(cut.size() - 2).isHighSurrogate());
    EXPECT_TRUE(cut.chopped(1).isValidUtf16());
}

TEST(CardContentTest, CollapsedTextShowsTwoLinesEndingInAnEllipsisAndExpandedShowsAll)
{
    QStringList tenLines;
    for (int i = 1; i <= 10; ++i)
        tenLines.append(QStringLiteral("line %1").arg(i));
    const ClipboardItem item = entry(Kind::text, tenLines.join(u'\n'));
    const QFont &font = Theme::bodyFont();

    const Content collapsed = card::contentFor(item, false, false, std::nullopt);
    const QStringList shown = card::layoutLines(collapsed.text, font, 300, collapsed.maximumLines, collapsed.elide);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("line 1"));
    EXPECT_EQ(shown[1], QStringLiteral("line 2\u2026"));

    const Content expanded = card::contentFor(item, true, false, std::nullopt);
    EXPECT_EQ(card::layoutLines(expanded.text, font, 300, expanded.maximumLines, expanded.elide), tenLines);

    // One long line wraps into two, the second cut at its end.
    const QString words = QStringLiteral("word ").repeated(200);
    const QStringList wrapped = card::layoutLines(words, font, 200, 2, Qt::ElideRight);
    ASSERT_EQ(wrapped.size(), 2);
    EXPECT_TRUE(wrapped[1].endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(wrapped[1]), 200);

    // Short texts stay whole.
    EXPECT_EQ(card::layoutLines(QStringLiteral("short"), font, 300, 2, Qt::ElideRight), QStringList {"short"});
}

TEST(CardContentTest, LongFileNamesAreShortenedInTheMiddle)
{
    const QString name = QStringLiteral("A very long name of a document that keeps going - final version.pdf");
    const QStringList shown = card::layoutLines(name, Theme::bodyFont(), 150, 1, Qt::ElideMiddle);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("A ")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(shown[0].contains(QChar(0x2026)));
}

TEST(CardContentTest, ButtonsFollowLockAndPinAndTheTextThatCanBeTransformed)
{
    test::KeychainScope keyring;
    ClipboardItem pinned = entry(Kind::text);
    pinned.pinned = true;
    const struct {
        const char *name = nullptr;
        ClipboardItem item;
        bool transformMenu = false;
        bool shareDisabled = false;
        const char *lock = nullptr;
        const char *lockTip = nullptr;
        const char *pin = nullptr;
        const char *pinTip = nullptr;
    } cases[] = {
        {"text", entry(Kind::text), true, false, "lock.open", "action.lock", "pin", "action.pin"},
        {"pinned text", pinned, true, false, "lock.open", "action.lock", "pin.fill", "action.unpin"},
        {"locked text", test::lockedText(QStringLiteral("secret")), false, true, "lock.fill", "action.unlock", "pin",
            "action.pin"},
        {"text without text", entry(Kind::text, std::nullopt), false, false, "lock.open", "action.lock", "pin",
            "action.pin"},
        {"code", entry(Kind::code), true, false, "lock.open", "action.lock", "pin", "action.pin"},
        {"image", ClipboardItem::makeImage(test::encodedImage({2, 2})), false, false, "lock.open", "action.lock", "pin",
            "action.pin"},
        {"file", ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/tmp/x"))), false, false, "lock.open",
            "action.lock", "pin", "action.pin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const card::ActionRow row = card::actionRowFor(c.item);
        EXPECT_EQ(row.transformMenu, c.transformMenu);
        EXPECT_EQ(row.shareDisabled, c.shareDisabled);
        EXPECT_STREQ(row.lockSymbol.name(), c.lock);
        EXPECT_EQ(row.lockTooltipKey, QLatin1String(c.lockTip));
        EXPECT_STREQ(row.pinSymbol.name(), c.pin);
        EXPECT_EQ(row.pinTooltipKey, QLatin1String(c.pinTip));
    }
}

TEST(CardContentTest, TransformableTextIsReadThroughTheLockAndOnlyForTextKinds)
{
    test::KeychainScope keyring;
    EXPECT_EQ(card::transformableText(entry(Kind::link)), QStringLiteral("hello"));
    EXPECT_EQ(card::transformableText(test::lockedText(QStringLiteral("sealed"))), QStringLiteral("sealed"));
    EXPECT_EQ(card::transformableText(entry(Kind::text, std::nullopt)), std::nullopt);
    EXPECT_EQ(card::transformableText(ClipboardItem::makeImage(test::encodedImage({2, 2}))), std::nullopt);
    EXPECT_EQ(card::transformableText(entry(Kind::all)), std::nullopt);
}

} // namespace
} // namespace korvalt
