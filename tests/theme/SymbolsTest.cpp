#include "theme/Symbols.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace korvalt;

namespace {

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

// Share of the pixels, among those either symbol inks, that one inks and the other does not (or
// inks far less).
double differenceOf(Symbol first, Symbol second, int extent)
{
    const QImage a = symbolPixmap(first, Qt::black, extent).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage b = symbolPixmap(second, Qt::black, extent).toImage().convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    int differing = 0;
    for (int y = 0; y < extent; ++y) {
        for (int x = 0; x < extent; ++x) {
            const int alphaA = qAlpha(a.pixel(x, y));
            const int alphaB = qAlpha(b.pixel(x, y));
            if (alphaA == 0 && alphaB == 0)
                continue;
            ++inked;
            differing += std::abs(alphaA - alphaB) > 128 ? 1 : 0;
        }
    }
    return inked == 0 ? 0 : double(differing) / inked;
}

} // namespace

// A name the code uses must be in the table to compile at all (Symbol's constructor is checked
// then), so walking the table walks every symbol the interface names.
TEST(SymbolsTest, EverySymbolDrawsInkOfTheAskedColourFittedToTheSquare)
{
    const QColor color(200, 40, 90);
    for (const Symbol symbol : Symbol::all()) {
        SCOPED_TRACE(symbol.name());
        const QPixmap pixmap = symbolPixmap(symbol, color, 24);
        ASSERT_EQ(pixmap.size(), QSize(24, 24));
        const Coverage coverage = coverageOf(pixmap, color);
        EXPECT_GT(coverage.covered, 24) << "blank glyph";
        EXPECT_TRUE(coverage.onlyColor);
        EXPECT_TRUE(coverage.touchesEdge) << "glyph not scaled to the square";
    }
}

TEST(SymbolsTest, TheTwoSymbolsOfEveryStateAreToldApartAtTheSizesTheyAreDrawn)
{
    const struct {
        Symbol off;
        Symbol on;
        int extent;
    } pairs[] = {
        {"pin", "pin.fill", 11}, // a row's pin button
        {"lock.open", "lock.fill", 11}, // a row's lock button
        {"doc.on.doc", "checkmark", 11}, // the copy button and its confirmation
        {"xmark.circle.fill", "checkmark.circle.fill", 14}, // a permission refused or granted
        {"sun.max.fill", "moon.fill", 12}, // the two themes
        {"gearshape", "xmark", 14}, // the header's settings and close button
    };
    for (const auto &pair : pairs) {
        SCOPED_TRACE(std::string(pair.off.name()) + " / " + pair.on.name());
        for (const int extent : {pair.extent, 2 * pair.extent})
            EXPECT_GT(differenceOf(pair.off, pair.on, extent), 0.12) << "at " << extent << " px";
    }
}

TEST(SymbolsTest, PixmapsFollowTheScreensPixelRatioAndTheIconCarriesMenuSizes)
{
    const QPixmap sharp = symbolPixmap("lock.fill", Qt::black, 11, 2.0);
    EXPECT_EQ(sharp.size(), QSize(22, 22));
    EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);

    const QIcon icon = symbolIcon("scissors", Qt::white);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    EXPECT_EQ(icon.pixmap(QSize(64, 64)).size(), QSize(64, 64));
}

TEST(SymbolsTest, ColoursOfOneSymbolAreDrawnApart)
{
    const QPixmap red = symbolPixmap("trash", Qt::red, 16);
    const QPixmap blue = symbolPixmap("trash", Qt::blue, 16);
    EXPECT_TRUE(coverageOf(red, Qt::red).onlyColor);
    EXPECT_TRUE(coverageOf(blue, Qt::blue).onlyColor);
}
