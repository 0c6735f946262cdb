#include "panel/ClipboardToolbar.h"

#include "panel/FilterChip.h"
#include "panel/SymbolButton.h"
#include "theme/LanguageManager.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace korvalt {
namespace {

using Kind = ClipboardItem::Kind;

TEST(ClipboardToolbarTest, ChipsComeInScreenOrderWithTheirSymbolsAndLocalisedLabels)
{
    ClipboardToolbar toolbar;
    const std::vector<std::tuple<Kind, QString, QString>> expected {
        {Kind::all, "square.grid.2x2", "category.all"},
        {Kind::text, "doc.text", "category.text"},
        {Kind::image, "photo", "category.image"},
        {Kind::link, "link", "category.link"},
        {Kind::file, "doc", "category.file"},
        {Kind::code, "chevron.left.forwardslash.chevron.right", "category.code"},
    };
    ASSERT_EQ(ClipboardToolbar::chips.size(), expected.size());
    int previousX = -1;
    toolbar.resize(420, 120);
    toolbar.show();
    for (std::size_t position = 0; position < expected.size(); ++position) {
        const auto &[kind, symbol, key] = expected[position];
        EXPECT_EQ(ClipboardToolbar::chips.at(position).kind, kind) << position;
        const FilterChip *chip = toolbar.chip(kind);
        ASSERT_TRUE(chip);
        EXPECT_EQ(QLatin1String(chip->icon().name()), symbol);
        EXPECT_EQ(chip->label(), localized(key));
        EXPECT_GT(chip->x(), previousX) << "chip " << position << " out of order on screen";
        previousX = chip->x();
    }
    EXPECT_EQ(toolbar.chip(Kind::all)->width(), toolbar.chip(Kind::code)->width());
}

TEST(ClipboardToolbarTest, ExactlyTheChipOfTheSelectedKindIsSelectedAndClicksWriteTheKind)
{
    ClipboardToolbar toolbar;
    QSignalSpy writes(&toolbar, &ClipboardToolbar::selectedFilterChanged);
    for (const ClipboardToolbar::Chip &spec : ClipboardToolbar::chips) {
        QTest::mouseClick(toolbar.chip(spec.kind), Qt::LeftButton);
        EXPECT_EQ(writes.last().at(0).value<Kind>(), spec.kind);
        for (const ClipboardToolbar::Chip &other : ClipboardToolbar::chips)
            EXPECT_EQ(toolbar.chip(other.kind)->isSelected(), other.kind == spec.kind);
    }
    // The selected chip writes its kind again.
    QTest::mouseClick(toolbar.chip(Kind::code), Qt::LeftButton);
    EXPECT_EQ(writes.count(), 7);
    EXPECT_TRUE(toolbar.chip(Kind::code)->isSelected());
}

TEST(ClipboardToolbarTest, TheClearTextButtonShowsOnlyWithASearchTextAndEmptiesIt)
{
    ClipboardToolbar toolbar;
    toolbar.show();
    QSignalSpy texts(&toolbar, &ClipboardToolbar::searchTextChanged);
    EXPECT_FALSE(toolbar.clearTextButton()->isVisible());
    EXPECT_EQ(toolbar.searchField()->placeholderText(), localized(QStringLiteral("action.search")));

    QTest::keyClicks(toolbar.searchField(), QStringLiteral("ab"));
    EXPECT_TRUE(toolbar.clearTextButton()->isVisible());
    EXPECT_EQ(texts.last().at(0).toString(), "ab");

    QTest::mouseClick(toolbar.clearTextButton(), Qt::LeftButton);
    EXPECT_EQ(toolbar.searchText(), "");
    EXPECT_EQ(texts.last().at(0).toString(), "");
    // It leaves with its transition and is gone once that has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toolbar.clearTextButton()->isVisible(); }));

    // Erasing the text by hand takes it away at once.
    QTest::keyClicks(toolbar.searchField(), QStringLiteral("x"));
    QTest::keyClick(toolbar.searchField(), Qt::Key_Backspace);
    EXPECT_FALSE(toolbar.clearTextButton()->isVisible());
}

TEST(ClipboardToolbarTest, ClearHistoryAsksNothingAndCarriesItsTooltip)
{
    ClipboardToolbar toolbar;
    QSignalSpy clears(&toolbar, &ClipboardToolbar::clearRequested);
    QTest::mouseClick(toolbar.clearHistoryButton(), Qt::LeftButton);
    EXPECT_EQ(clears.count(), 1);
    EXPECT_EQ(toolbar.clearHistoryButton()->toolTip(), localized(QStringLiteral("clear")));
}

TEST(ClipboardToolbarTest, SettingTheSearchTextFromTheListDoesNotEchoIdenticalText)
{
    ClipboardToolbar toolbar;
    QSignalSpy texts(&toolbar, &ClipboardToolbar::searchTextChanged);
    toolbar.setSearchText(QStringLiteral("abc"));
    toolbar.setSearchText(QStringLiteral("abc"));
    EXPECT_EQ(texts.count(), 1);
    EXPECT_EQ(toolbar.searchText(), "abc");
}

} // namespace
} // namespace korvalt
