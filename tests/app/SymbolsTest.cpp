#include "app/Symbols.h"

#include "support/LogCapture.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

// Every symbol the panel, the share menu, the settings screen and the tray name.
const char *const usedSymbols[] = {
    "arrow.triangle.2.circlepath",
    "arrow.uturn.backward",
    "character",
    "checkmark",
    "checkmark.circle.fill",
    "checkmark.seal.fill",
    "chevron.left.forwardslash.chevron.right",
    "chevron.up.chevron.down",
    "curlybraces",
    "doc",
    "doc.on.doc",
    "doc.text",
    "exclamationmark.triangle.fill",
    "gear",
    "gearshape",
    "hand.raised",
    "keyboard",
    "link",
    "link.badge.plus",
    "lock.fill",
    "lock.open",
    "lock.shield",
    "magnifyingglass",
    "moon.fill",
    "photo",
    "pin",
    "pin.fill",
    "plus",
    "power",
    "scissors",
    "square.and.arrow.down",
    "square.and.arrow.up",
    "square.grid.2x2",
    "sun.max.fill",
    "textformat",
    "textformat.size.larger",
    "textformat.size.smaller",
    "trash",
    "wand.and.stars",
    "xmark",
    "xmark.circle.fill",
};

struct Coverage {
    int covered = 0; // pixels with any ink
    bool onlyColor = true; // every inked pixel has the colour asked for
    bool touchesEdge = false; // the glyph reaches the square's edge on some side
};

Coverage coverageOf(const QPixmap &pixmap, const QColor &color)
{
    Coverage result;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++result.covered;
            if (pixel.alpha() == 255 && pixel.rgb() != color.rgb())
                result.onlyColor = false;
            if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1)
                result.touchesEdge = true;
        }
    }
    return result;
}

} // namespace

TEST(SymbolsTest, EveryUsedNameDrawsInkOfTheAskedColourFittedToTheSquare)
{
    const QColor color(200, 40, 90);
    for (const char *name : usedSymbols) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(hasSymbol(QString::fromLatin1(name)));
        const QPixmap pixmap = symbolPixmap(QString::fromLatin1(name), color, 24);
        ASSERT_EQ(pixmap.size(), QSize(24, 24));
        const Coverage coverage = coverageOf(pixmap, color);
        EXPECT_GT(coverage.covered, 24) << "blank glyph";
        EXPECT_TRUE(coverage.onlyColor);
        EXPECT_TRUE(coverage.touchesEdge) << "glyph not scaled to the square";
    }
}

TEST(SymbolsTest, PixmapsFollowTheScreensPixelRatioAndTheIconCarriesMenuSizes)
{
    const QPixmap sharp = symbolPixmap(QStringLiteral("lock.fill"), Qt::black, 11, 2.0);
    EXPECT_EQ(sharp.size(), QSize(22, 22));
    EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);

    const QIcon icon = symbolIcon(QStringLiteral("scissors"), Qt::white);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    EXPECT_EQ(icon.pixmap(QSize(64, 64)).size(), QSize(64, 64));
}

TEST(SymbolsTest, ColoursOfOneSymbolAreDrawnApart)
{
    const QPixmap red = symbolPixmap(QStringLiteral("trash"), Qt::red, 16);
    const QPixmap blue = symbolPixmap(QStringLiteral("trash"), Qt::blue, 16);
    EXPECT_TRUE(coverageOf(red, Qt::red).onlyColor);
    EXPECT_TRUE(coverageOf(blue, Qt::blue).onlyColor);
}

TEST(SymbolsTest, UnknownNameGivesNothingAndWarnsOnce)
{
    test::LogCapture log(KORVALT_APP_ID ".Symbols");
    const QString name = QStringLiteral("no.such.symbol");
    EXPECT_FALSE(hasSymbol(name));
    EXPECT_TRUE(symbolPixmap(name, Qt::black, 16).isNull());
    EXPECT_TRUE(symbolIcon(name, Qt::black).isNull());
    EXPECT_TRUE(symbolPixmap(QString(), Qt::black, 16).isNull());

    int warnings = 0;
    for (const auto &line : log.lines())
        warnings += line.type == QtWarningMsg && line.message.contains(name) ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}
