#include "app/PanelGeometry.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalt;

namespace {

class PanelGeometryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings
        = std::make_unique<QSettings>(dir.filePath(QStringLiteral("panel.conf")), QSettings::IniFormat);

    PanelGeometry restored()
    {
        PanelGeometry geometry;
        geometry.restore(*settings);
        return geometry;
    }
};

struct SizeCase {
    const char *name;
    QVariant width;
    QVariant height;
    QSizeF expected;
};

void PrintTo(const SizeCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class RestoredSize : public PanelGeometryTest, public ::testing::WithParamInterface<SizeCase> { };

TEST_P(RestoredSize, IsLimitedToThePanelsRange)
{
    if (GetParam().width.isValid())
        settings->setValue(QStringLiteral("panelWidth"), GetParam().width);
    if (GetParam().height.isValid())
        settings->setValue(QStringLiteral("panelHeight"), GetParam().height);
    EXPECT_EQ(restored().currentSize(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PanelGeometry, RestoredSize,
    ::testing::Values(SizeCase {"nothingSaved", {}, {}, {420, 620}},
        SizeCase {"tooWideTooLow", 1200.0, 300.0, {800, 500}},
        SizeCase {"tooNarrowTooHigh", 100.0, 2000.0, {320, 1000}}, SizeCase {"withinRange", 512.5, 700.0, {512.5, 700}},
        SizeCase {"zeroWidthKeepsDefault", 0.0, 700.0, {420, 620}},
        SizeCase {"negativeHeightKeepsDefault", 500.0, -3.0, {420, 620}},
        SizeCase {"onlyWidthSaved", 500.0, {}, {420, 620}},
        SizeCase {"notANumber", QStringLiteral("wide"), 700.0, {420, 620}},
        SizeCase {"numbersStoredAsText", QStringLiteral("640"), QStringLiteral("800"), {640, 800}}),
    [](const auto &info) { return std::string(info.param.name); });

struct RelativeCase {
    const char *name;
    QVariant hasCustomPosition;
    QVariant x;
    QVariant y;
    std::optional<QPointF> expected;
};

void PrintTo(const RelativeCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class RestoredPosition : public PanelGeometryTest, public ::testing::WithParamInterface<RelativeCase> { };

TEST_P(RestoredPosition, IsTakenOnlyWhenFlaggedAndWithinTheUnitSquare)
{
    settings->setValue(QStringLiteral("hasCustomPosition"), GetParam().hasCustomPosition);
    settings->setValue(QStringLiteral("panelRelativeX"), GetParam().x);
    settings->setValue(QStringLiteral("panelRelativeY"), GetParam().y);
    EXPECT_EQ(restored().relativePosition(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PanelGeometry, RestoredPosition,
    ::testing::Values(RelativeCase {"inside", true, 0.25, 0.75, QPointF(0.25, 0.75)},
        RelativeCase {"endsIncluded", true, 0.0, 1.0, QPointF(0, 1)},
        RelativeCase {"notFlagged", false, 0.25, 0.75, std::nullopt},
        RelativeCase {"flagMissing", {}, 0.25, 0.75, std::nullopt},
        RelativeCase {"xAboveOne", true, 1.5, 0.5, std::nullopt},
        RelativeCase {"yBelowZero", true, 0.5, -0.1, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PanelGeometryTest, FirstLaunchOpensCentredAtTheDefaultSize)
{
    PanelGeometry geometry = restored();
    const QRectF visible(0, 25, 1440, 875);
    EXPECT_EQ(geometry.placeIn(visible), QPointF(720 - 210, 462.5 - 310));
    EXPECT_EQ(geometry.currentSize(), QSizeF(420, 620));
    EXPECT_FALSE(geometry.currentPosition()) << "centring does not count as a chosen place";
}

TEST_F(PanelGeometryTest, LowerLeftCornerSurvivesARelaunchOnALargerScreen)
{
    PanelGeometry before = restored();
    const QRectF small(0, 0, 1440, 900);
    before.moved(QPointF(0, 900 - 620));
    before.save(*settings, small);
    EXPECT_EQ(before.relativePosition(), QPointF(0, 0));

    PanelGeometry after = restored();
    const QRectF large(0, 0, 1920, 1080);
    EXPECT_EQ(after.placeIn(large), QPointF(0, 1080 - 620));
    EXPECT_EQ(after.currentPosition(), QPointF(0, 1080 - 620));
}

TEST_F(PanelGeometryTest, RelativePositionKeepsTheOffsetOfTheVisibleFrame)
{
    PanelGeometry geometry = restored();
    const QRectF rightScreen(1920, 30, 1280, 990);
    geometry.moved(QPointF(1920 + 430, 30 + 185));
    geometry.save(*settings, rightScreen);
    EXPECT_EQ(geometry.relativePosition(), QPointF(0.5, 0.5));
    EXPECT_EQ(restored().placeIn(rightScreen), QPointF(1920 + 430, 30 + 185));
}

TEST_F(PanelGeometryTest, ASpanWithNoRoomSavesOneHalf)
{
    PanelGeometry geometry = restored();
    geometry.resized(QSizeF(800, 500), QPointF(40, 0));
    geometry.save(*settings, QRectF(0, 0, 800, 900));
    EXPECT_EQ(geometry.relativePosition(), QPointF(0.5, 1));
}

TEST_F(PanelGeometryTest, APositionOffTheScreenIsLimitedToItsEdges)
{
    PanelGeometry geometry = restored();
    geometry.moved(QPointF(-300, 2000));
    geometry.save(*settings, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(geometry.relativePosition(), QPointF(0, 0));
    geometry.moved(QPointF(5000, -80));
    geometry.save(*settings, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(geometry.relativePosition(), QPointF(1, 1));
}

TEST_F(PanelGeometryTest, WithoutAScreenOnlyTheSizeIsSaved)
{
    PanelGeometry geometry = restored();
    geometry.resized(QSizeF(500, 700), QPointF(10, 10));
    geometry.save(*settings, std::nullopt);
    EXPECT_EQ(settings->value(QStringLiteral("panelWidth")).toDouble(), 500);
    EXPECT_EQ(settings->value(QStringLiteral("panelHeight")).toDouble(), 700);
    EXPECT_FALSE(settings->contains(QStringLiteral("hasCustomPosition")));
    EXPECT_FALSE(settings->contains(QStringLiteral("panelRelativeX")));
}

TEST_F(PanelGeometryTest, SavedValuesReadBackAfterTheFileIsReopened)
{
    PanelGeometry geometry = restored();
    geometry.resized(QSizeF(600, 800), QPointF(100, 200));
    geometry.save(*settings, QRectF(0, 0, 1920, 1080));
    settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("panel.conf")), QSettings::IniFormat);

    PanelGeometry reread = restored();
    EXPECT_EQ(reread.currentSize(), QSizeF(600, 800));
    ASSERT_TRUE(reread.relativePosition());
    EXPECT_DOUBLE_EQ(reread.relativePosition()->x(), 100.0 / 1320);
    EXPECT_DOUBLE_EQ(reread.relativePosition()->y(), 80.0 / 280);
}

struct DragCase {
    const char *name;
    Qt::Edges edges;
    QPoint delta;
    QRect expected;
};

void PrintTo(const DragCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class DraggedFrame : public ::testing::TestWithParam<DragCase> { };

// A frame of 420 x 620 at (100, 50), limited to 320 x 500 ... 800 x 1000.
TEST_P(DraggedFrame, MovesOrResizesWithinTheLimits)
{
    EXPECT_EQ(
        draggedFrame(QRect(100, 50, 420, 620), GetParam().edges, GetParam().delta, QSize(320, 500), QSize(800, 1000)),
        GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PanelGeometry, DraggedFrame,
    ::testing::Values(DragCase {"background", {}, {-60, 25}, {40, 75, 420, 620}},
        DragCase {"backgroundOffTheScreen", {}, {-400, -90}, {-300, -40, 420, 620}},
        DragCase {"rightEdge", Qt::RightEdge, {30, 99}, {100, 50, 450, 620}},
        DragCase {"bottomEdgeToTheMinimum", Qt::BottomEdge, {5, -500}, {100, 50, 420, 500}},
        DragCase {"leftEdgeKeepsTheRightOne", Qt::LeftEdge, {-50, 0}, {50, 50, 470, 620}},
        DragCase {"leftEdgeStopsAtTheMinimum", Qt::LeftEdge, {200, 0}, {200, 50, 320, 620}},
        DragCase {"topLeftCornerToTheMaximum", Qt::TopEdge | Qt::LeftEdge, {-900, -900}, {-280, -330, 800, 1000}},
        DragCase {"bottomRightCorner", Qt::BottomEdge | Qt::RightEdge, {60, 40}, {100, 50, 480, 660}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
