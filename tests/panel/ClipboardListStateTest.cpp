#include "panel/ClipboardListState.h"

#include "PanelTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvalt {
namespace {

using Kind = ClipboardItem::Kind;
using Key = ClipboardListState::Key;

// One entry of every kind, and a locked text, newest first.
QList<ClipboardItem> everyKind()
{
    return {
        ClipboardItem::makeText(QStringLiteral("Hello World")),
        ClipboardItem::makeText(QStringLiteral("let x = 1;"), Kind::code),
        ClipboardItem::makeText(QStringLiteral("https://example.org/Page"), Kind::link),
        ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/tmp/reports/Report-Final.pdf"))),
        ClipboardItem::makeImage(QByteArrayLiteral("\x89PNG not really")),
        test::lockedText(QStringLiteral("the secret ingredient")),
        ClipboardItem::makeText(QStringLiteral("Caf\u00e9 au lait")),
    };
}

QStringList namesOf(const QList<ClipboardItem> &items)
{
    QStringList names;
    for (const ClipboardItem &item : items)
        names.append(item.kind == Kind::image ? QStringLiteral("<image>") : item.text().value_or(QString()));
    return names;
}

struct FilterCase {
    const char *name;
    Kind category;
    QString query;
    QStringList expected;
};

void PrintTo(const FilterCase &c, std::ostream *out)
{
    *out << c.name;
}

class FilteredItemsTest : public ::testing::TestWithParam<FilterCase> { };

TEST_P(FilteredItemsTest, KeepsTheStoreOrderOfMatchingEntriesOfTheKind)
{
    test::KeychainScope keyring;
    const FilterCase &c = GetParam();
    EXPECT_EQ(namesOf(filteredItems(everyKind(), c.category, c.query)), c.expected);
}

TEST(SearchTest, OpensNoLockedEntry)
{
    test::KeychainScope keyring;
    QList<ClipboardItem> items = {test::lockedText(QStringLiteral("hunter2")),
        ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/tmp/passwords.kdbx")))};
    items[1].locked = true;
    items[1].encryptContents();
    const int readsBefore = keyring.keychain.backing.copyCalls;
    for (const QString &query : {QStringLiteral("h"), QStringLiteral("hunter2"), QStringLiteral("passwords")})
        EXPECT_TRUE(filteredItems(items, Kind::all, query).isEmpty()) << query.toStdString();
    EXPECT_EQ(keyring.keychain.backing.copyCalls, readsBefore);
    EXPECT_EQ(filteredItems(items, Kind::all, {}).size(), 2);
}

const QString tenThousand(10000, QLatin1Char('e'));

INSTANTIATE_TEST_SUITE_P(SearchRules, FilteredItemsTest,
    ::testing::Values(FilterCase {"everything", Kind::all, {},
                          {"Hello World", "let x = 1;", "https://example.org/Page", "Report-Final.pdf", "<image>",
                              "the secret ingredient", "Caf\u00e9 au lait"}},
        FilterCase {"kindAlone", Kind::text, {}, {"Hello World", "the secret ingredient", "Caf\u00e9 au lait"}},
        FilterCase {"imagesOnlyForTheEmptySearch", Kind::image, {}, {"<image>"}},
        FilterCase {"imageNeverMatchesAText", Kind::image, QStringLiteral("png"), {}},
        FilterCase {"caseIgnored", Kind::all, QStringLiteral("hELLO"), {"Hello World"}},
        FilterCase {"accentsCount", Kind::all, QStringLiteral("cafe"), {}},
        FilterCase {"accentedQuery", Kind::all, QStringLiteral("CAF\u00c9"), {"Caf\u00e9 au lait"}},
        FilterCase {"fileByItsName", Kind::all, QStringLiteral("report-final"), {"Report-Final.pdf"}},
        FilterCase {"fileNotByItsFolder", Kind::file, QStringLiteral("reports/"), {}},
        FilterCase {"lockedNotByItsContent", Kind::all, QStringLiteral("ingredient"), {}},
        FilterCase {"lockedNotEvenByALetter", Kind::text, QStringLiteral("e"), {"Hello World"}},
        FilterCase {"linkLikeAnyText", Kind::link, QStringLiteral("example.org"), {"https://example.org/Page"}},
        FilterCase {"kindAndSearchTogether", Kind::code, QStringLiteral("e"), {"let x = 1;"}},
        FilterCase {"spacesAreSearchedAsTyped", Kind::all, QStringLiteral("  "), {}},
        FilterCase {"oneSpace", Kind::all, QStringLiteral(" "), {"Hello World", "let x = 1;", "Caf\u00e9 au lait"}},
        FilterCase {"hugeQuery", Kind::all, tenThousand, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EmptyStateTest, DependsOnlyOnWhetherASearchIsTyped)
{
    const EmptyState history = emptyStateFor({});
    EXPECT_STREQ(history.symbol.name(), "clipboard");
    EXPECT_EQ(history.titleKey, "empty.noItems");
    EXPECT_EQ(history.subtitleKey, "empty.getStarted");
    const EmptyState search = emptyStateFor(QStringLiteral(" "));
    EXPECT_STREQ(search.symbol.name(), "magnifyingglass");
    EXPECT_EQ(search.titleKey, "empty.noResults");
    EXPECT_EQ(search.subtitleKey, "empty.tryDifferent");
}

class ClipboardListStateTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.setHistory(test::texts({"one", "two", "three", "four", "five"})); }

    QStringList shown() const { return namesOf(state.filteredItems()); }

    test::StoreFixture fixture;
    Store &store = *fixture.store;
    ClipboardListState state {store};
    QAbstractItemModelTester tester {&state.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy scrolls {&state, &ClipboardListState::scrollRequested};
};

TEST_F(ClipboardListStateTest, SelectionMovesWithinTheRowsWithoutWrapping)
{
    EXPECT_EQ(state.selectedIndex(), 0);
    EXPECT_TRUE(state.handleKey(Key::up));
    EXPECT_EQ(state.selectedIndex(), 0);
    EXPECT_EQ(scrolls.count(), 0);

    EXPECT_TRUE(state.handleKey(Key::down));
    EXPECT_EQ(state.selectedIndex(), 1);
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toUuid(), store.items().at(1).id);
    EXPECT_EQ(scrolls.at(0).at(1).value<ClipboardListState::ScrollAnchor>(), ClipboardListState::ScrollAnchor::center);
    EXPECT_EQ(scrolls.at(0).at(2).toInt(), 150);

    for (int press = 0; press < 10; ++press)
        EXPECT_TRUE(state.handleKey(Key::down));
    EXPECT_EQ(state.selectedIndex(), 4);
}

TEST_F(ClipboardListStateTest, ActionKeysActOnTheSelectedEntryOnly)
{
    QSignalSpy pastes(&state, &ClipboardListState::pasteRequested);
    QSignalSpy copies(&state, &ClipboardListState::copyRequested);
    QSignalSpy deletions(&state, &ClipboardListState::deleteRequested);
    state.moveSelection(+1);
    state.handleKey(Key::enter);
    state.handleKey(Key::space);
    state.handleKey(Key::backspace);
    ASSERT_EQ(pastes.count(), 1);
    EXPECT_EQ(pastes.at(0).at(0).value<ClipboardItem>().text(), "two");
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).value<ClipboardItem>().text(), "two");
    ASSERT_EQ(deletions.count(), 1);
    EXPECT_EQ(store.items().size(), 5); // the Delete key only asks

    // A selection left beyond the rows (the history emptied under it) acts on nothing.
    fixture.setHistory({});
    EXPECT_TRUE(state.handleKey(Key::enter));
    EXPECT_TRUE(state.handleKey(Key::space));
    EXPECT_TRUE(state.handleKey(Key::backspace));
    EXPECT_EQ(pastes.count() + copies.count() + deletions.count(), 3);
}

TEST_F(ClipboardListStateTest, ANewCaptureScrollsTheNewestRowUpAndTheHighlightKeepsItsPlace)
{
    state.moveSelection(+1);
    scrolls.clear();
    const ClipboardItem captured = ClipboardItem::makeText(QStringLiteral("six"));
    store.add(captured);
    ASSERT_GE(scrolls.count(), 1);
    EXPECT_EQ(scrolls.last().at(0).toUuid(), captured.id);
    EXPECT_EQ(scrolls.last().at(1).value<ClipboardListState::ScrollAnchor>(), ClipboardListState::ScrollAnchor::top);
    EXPECT_EQ(scrolls.last().at(2).toInt(), 180);
    EXPECT_EQ(state.selectedIndex(), 1);
    EXPECT_EQ(state.selectedItem()->text(), "one");
}

TEST_F(ClipboardListStateTest, ANewEntryHiddenByTheSearchScrollsNothing)
{
    state.setQuery(QStringLiteral("o"));
    store.add(ClipboardItem::makeText(QStringLiteral("six")));
    EXPECT_EQ(scrolls.count(), 0);
    EXPECT_EQ(shown(), QStringList({"one", "two", "four"}));
}

TEST_F(ClipboardListStateTest, NarrowingTheSearchBringsTheSelectionBackToTheLastRow)
{
    for (int step = 0; step < 4; ++step)
        state.moveSelection(+1);
    ASSERT_EQ(state.selectedIndex(), 4);
    state.setQuery(QStringLiteral("t"));
    EXPECT_EQ(shown(), QStringList({"two", "three"}));
    EXPECT_EQ(state.selectedIndex(), 1);
}

TEST_F(ClipboardListStateTest, RemovingTheSelectedLastRowSelectsTheNewLastRow)
{
    for (int step = 0; step < 4; ++step)
        state.moveSelection(+1);
    store.remove(store.items().at(4));
    EXPECT_EQ(state.selectedIndex(), 3);
}

TEST_F(ClipboardListStateTest, TheEmptyStateHasNoHandlersAndTheListReturnsWithItsOldSelection)
{
    state.moveSelection(+1);
    state.moveSelection(+1);
    state.setQuery(QStringLiteral("nothing like it"));
    EXPECT_TRUE(state.filteredItems().isEmpty());
    store.add(ClipboardItem::makeText(QStringLiteral("seven")));
    EXPECT_EQ(scrolls.count(), 2); // only the two moves
    state.setQuery({});
    EXPECT_EQ(state.selectedIndex(), 2);

    // Deleting the only entry shows the empty state; the next capture brings the first row back.
    fixture.setHistory(test::texts({"only"}));
    store.remove(store.items().at(0));
    store.add(ClipboardItem::makeText(QStringLiteral("again")));
    EXPECT_EQ(state.selectedIndex(), 0);
    EXPECT_EQ(state.selectedItem()->text(), "again");
}

TEST_F(ClipboardListStateTest, AKindWithoutEntriesShowsTheEmptyHistoryState)
{
    state.setCategory(Kind::image);
    EXPECT_TRUE(state.filteredItems().isEmpty());
    EXPECT_EQ(emptyStateFor(state.query()).titleKey, "empty.noItems");
}

} // namespace
} // namespace korvalt
