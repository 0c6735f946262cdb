#include "panel/ClipboardCard.h"

#include "panel/ActionButton.h"
#include "panel/CopyActionButton.h"
#include "panel/FileIconBox.h"
#include "panel/PanelTestSupport.h"
#include "panel/ThumbnailLoader.h"
#include "platform/fake/FakeFileIcons.h"
#include "platform/fake/FakeSharePicker.h"
#include "platform/linux/ThemeFileIcons.h"
#include "support/EventLoop.h"
#include "support/Images.h"
#include "support/ManualScheduler.h"
#include "theme/LanguageManager.h"
#include "theme/Theme.h"
#include "theme/ThemeManager.h"

#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace korvalt {
namespace {

using Kind = ClipboardItem::Kind;
using platform::ShareAction;
using platform::ShareObject;

// One row with recording callbacks and fake desktop services.
class CardTest : public ::testing::Test {
protected:
    std::unique_ptr<ClipboardCard> makeCard(const ClipboardItem &item, bool selected = false)
    {
        ClipboardCard::Callbacks callbacks;
        callbacks.onPaste = [this] { calls.append(QStringLiteral("paste")); };
        callbacks.onCopy = [this] { calls.append(QStringLiteral("copy")); };
        callbacks.onDelete = [this] { calls.append(QStringLiteral("delete")); };
        callbacks.onPin = [this] { calls.append(QStringLiteral("pin")); };
        callbacks.onLock = [this] { calls.append(QStringLiteral("lock")); };
        callbacks.onShareItems = [this] {
            calls.append(QStringLiteral("shareItems"));
            return shared;
        };
        callbacks.onTransform = [this](TextTransform transform, const QString &text) {
            calls.append(QStringLiteral("transform %1 %2").arg(rawValue(transform), text));
        };
        auto card = std::make_unique<ClipboardCard>(
            item, selected, callbacks, ClipboardCard::Services {&scheduler, &sharePicker, &fileIcons, &thumbnails});
        card->resize(420, card->heightForWidth(420));
        return card;
    }

    // The buttons of the action row, in screen order.
    static QList<QWidget *> buttons(const ClipboardCard &card)
    {
        QList<QWidget *> found;
        QLayout *layout = card.actionRow()->layout();
        for (int i = 0; i < layout->count(); ++i)
            found.append(layout->itemAt(i)->widget());
        return found;
    }

    static QPoint centreOf(const QWidget *widget, const QWidget *in)
    {
        return widget->mapTo(in, widget->rect().center());
    }

    test::KeychainScope keyring;
    test::ManualScheduler scheduler;
    platform::FakeSharePicker sharePicker;
    platform::FakeFileIcons fileIcons;
    ThumbnailLoader thumbnails;
    QStringList calls;
    QList<ShareObject> shared;
};

TEST_F(CardTest, PreviewPastesTheBodyExpandsAndEachButtonRunsOnlyItsAction)
{
    auto card = makeCard(ClipboardItem::makeText(QStringLiteral("hello")));
    card->show();
    QSignalSpy expansions(card.get(), &ClipboardCard::expandedChanged);

    QTest::mouseClick(card->previewBox(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList {"paste"});
    EXPECT_FALSE(card->isExpanded());

    calls.clear();
    QTest::mouseClick(card.get(), Qt::LeftButton, {}, centreOf(card->contentText(), card.get()));
    EXPECT_TRUE(card->isExpanded());
    QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(card->previewBox()->geometry().right() + 6, 4));
    EXPECT_FALSE(card->isExpanded());
    EXPECT_EQ(expansions.count(), 2);
    EXPECT_TRUE(calls.isEmpty());

    const QList<QWidget *> row = buttons(*card);
    ASSERT_EQ(row.size(), 6);
    const std::pair<int, const char *> presses[] = {{0, "copy"}, {3, "lock"}, {4, "pin"}, {5, "delete"}};
    for (const auto &[index, expected] : presses) {
        calls.clear();
        QWidget *button = row.at(index);
        auto *target
            = qobject_cast<ShareActionButton *>(button) ? static_cast<ShareActionButton *>(button)->button() : button;
        QTest::mouseClick(target, Qt::LeftButton);
        EXPECT_EQ(calls, QStringList {QString::fromLatin1(expected)}) << index;
    }
    EXPECT_FALSE(card->isExpanded()) << "a button click reached the row";
}

TEST_F(CardTest, ButtonsArePresentByTheEntrysStateWithTheirSymbolsAndTooltips)
{
    ClipboardItem locked = test::lockedText(QStringLiteral("secret"));
    locked.kind = Kind::link;
    auto card = makeCard(locked);
    QList<QWidget *> row = buttons(*card);
    ASSERT_EQ(row.size(), 5) << "no transform menu for a locked entry";
    EXPECT_TRUE(qobject_cast<CopyActionButton *>(row[0]));
    EXPECT_EQ(row[0]->toolTip(), localized(QStringLiteral("action.copy")));
    ASSERT_TRUE(qobject_cast<ShareActionButton *>(row[1]));
    EXPECT_TRUE(card->shareLooksDisabled());
    EXPECT_EQ(row[1]->toolTip(), localized(QStringLiteral("action.share")));
    const auto *lock = qobject_cast<ActionButton *>(row[2]);
    ASSERT_TRUE(lock);
    EXPECT_STREQ(lock->symbol().name(), "lock.fill");
    EXPECT_EQ(lock->toolTip(), localized(QStringLiteral("action.unlock")));
    EXPECT_STREQ(card->preview().symbol.name(), "lock.fill");
    EXPECT_EQ(card->content().kind, card::Content::Kind::locked);

    // Unlocked and pinned, the same row gains the menu and changes its symbols in place.
    ClipboardItem open = ClipboardItem::makeText(QStringLiteral("https://example.org"), Kind::link);
    open.id = locked.id;
    open.pinned = true;
    card->setItem(open);
    row = buttons(*card);
    ASSERT_EQ(row.size(), 6);
    EXPECT_TRUE(qobject_cast<TransformMenuButton *>(row[1]));
    EXPECT_EQ(row[1]->toolTip(), localized(QStringLiteral("transform.menu")));
    EXPECT_FALSE(card->shareLooksDisabled());
    EXPECT_STREQ(static_cast<ActionButton *>(row[3])->symbol().name(), "lock.open");
    EXPECT_EQ(row[3]->toolTip(), localized(QStringLiteral("action.lock")));
    EXPECT_STREQ(static_cast<ActionButton *>(row[4])->symbol().name(), "pin.fill");
    EXPECT_EQ(row[4]->toolTip(), localized(QStringLiteral("action.unpin")));
    EXPECT_STREQ(static_cast<ActionButton *>(row[5])->symbol().name(), "trash");
    EXPECT_EQ(row[5]->toolTip(), localized(QStringLiteral("delete")));
}

TEST_F(CardTest, CheckMarkShowsForOneSecondAfterThePressThatBroughtIt)
{
    CopyActionButton button(
        QStringLiteral("Copy"), [this] { calls.append(QStringLiteral("copy")); }, scheduler);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.showSuccess());
    scheduler.advance(0.5);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(calls.size(), 2);
    scheduler.advance(0.49);
    EXPECT_TRUE(button.showSuccess());
    scheduler.advance(0.01);
    EXPECT_FALSE(button.showSuccess()) << "the first press's reset clears the mark";
    scheduler.advance(0.5);
    EXPECT_FALSE(button.showSuccess());
    EXPECT_EQ(scheduler.pendingTasks(), 0U);
}

TEST_F(CardTest, TransformMenuListsTheTenTransformsAndHandsTheChosenOneTheTextReadAgain)
{
    auto card = makeCard(ClipboardItem::makeText(QStringLiteral("hello wORLD")));
    card->show();
    auto *menuButton = qobject_cast<TransformMenuButton *>(buttons(*card).at(1));
    ASSERT_TRUE(menuButton);
    QTest::mouseClick(menuButton, Qt::LeftButton);
    ASSERT_TRUE(menuButton->menu());
    const QList<QAction *> items = menuButton->menu()->actions();
    ASSERT_EQ(items.size(), qsizetype(allTextTransforms.size()));
    for (std::size_t i = 0; i < allTextTransforms.size(); ++i) {
        EXPECT_EQ(items.at(qsizetype(i))->text(), title(allTextTransforms.at(i)));
        EXPECT_FALSE(items.at(qsizetype(i))->icon().isNull());
    }
    items.at(2)->trigger();
    EXPECT_EQ(calls, QStringList {"transform titleCase hello wORLD"});
    menuButton->menu()->close();
}

TEST_F(CardTest, ShareOpensTheDesktopsActionsForTheItemsAndNothingForNone)
{
    auto card = makeCard(ClipboardItem::makeText(QStringLiteral("https://example.org"), Kind::link));
    card->show();
    SharingServiceButton *share = qobject_cast<ShareActionButton *>(buttons(*card).at(2))->button();

    QTest::mouseClick(share, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList {"shareItems"});
    EXPECT_FALSE(share->menu()) << "an empty list opens nothing";
    EXPECT_TRUE(sharePicker.asked.isEmpty());

    calls.clear();
    shared = {ShareObject::fromUrl(QUrl(QStringLiteral("https://example.org")))};
    sharePicker.offered = {ShareAction::openLink, ShareAction::composeEmail};
    QTest::mouseClick(share, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList {"shareItems"}) << "items are asked for at each click";
    ASSERT_TRUE(share->menu());
    const QList<QAction *> items = share->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), localized(QStringLiteral("share.openLink")));
    EXPECT_EQ(items[1]->text(), localized(QStringLiteral("share.composeEmail")));
    items[0]->trigger();
    ASSERT_EQ(sharePicker.performed.size(), 1);
    EXPECT_EQ(sharePicker.performed[0].first, ShareAction::openLink);
    EXPECT_EQ(sharePicker.performed[0].second.url, QUrl(QStringLiteral("https://example.org")));
    share->menu()->close();

    // A desktop that offers nothing for the object shows no menu either.
    test::drainMainQueue();
    sharePicker.offered.clear();
    QTest::mouseClick(share, Qt::LeftButton);
    test::drainMainQueue();
    EXPECT_FALSE(share->menu() && share->menu()->isVisible());
}

TEST_F(CardTest, ImagesShowTheirThumbnailWhenMadeAndTheKindsSymbolWhenTheyDoNotDecode)
{
    const ClipboardItem image = ClipboardItem::makeImage(test::encodedImage({1200, 600}));
    auto card = makeCard(image);
    EXPECT_STREQ(card->preview().symbol.name(), "photo") << "the symbol stands in while the thumbnail is made";
    ASSERT_TRUE(test::processEventsUntil([&] { return card->preview().kind == card::Preview::Kind::image; }));
    EXPECT_EQ(card->content().text, QStringLiteral("1200 \u00d7 600 px"));
    const auto thumbnail = thumbnails.thumbnail(image.idString());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->image.size(), QSize(240, 120)) << "rows hold thumbnails, never the full image";
    QTest::mouseClick(card.get(), Qt::LeftButton, {}, centreOf(card->contentText(), card.get()));
    EXPECT_EQ(card->content().kind, card::Content::Kind::image);
    EXPECT_GT(card->heightForWidth(420), 100);

    ClipboardItem broken = ClipboardItem::makeImage(QByteArray("not an image at all"));
    auto brokenCard = makeCard(broken);
    ASSERT_TRUE(test::processEventsUntil([&] {
        return thumbnails.request(broken.idString(), *broken._imageData) == ThumbnailLoader::State::undecodable;
    }));
    test::drainMainQueue();
    for (const bool expanded : {false, true}) {
        brokenCard->setExpanded(expanded);
        EXPECT_STREQ(brokenCard->preview().symbol.name(), "photo");
        EXPECT_EQ(brokenCard->content().text, localized(QStringLiteral("category.image")));
    }
}

TEST_F(CardTest, FileEntriesShowTheDesktopsIconAndTheNameEvenWhenTheFileIsGone)
{
    const QString path = QStringLiteral("/no/such/folder/Quarterly report.ods");
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    fileIcons.icons.insert(path, QIcon(pixmap));
    auto card = makeCard(ClipboardItem::makeFile(QUrl::fromLocalFile(path)));
    EXPECT_EQ(fileIcons.requests, QStringList {path});
    const auto *box = card->previewBox()->findChild<FileIconBox *>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->icon().isNull());
    EXPECT_EQ(card->content().text, QStringLiteral("Quarterly report.ods"));

    card->setItem(card->item());
    EXPECT_EQ(fileIcons.requests.size(), 2) << "each rebuild asks the desktop again";
}

// Pixels of the box that stand out from its tile: far enough from the tile's grey to be seen.
int visiblePixels(FileIconBox &box)
{
    const QImage picture = box.grab().toImage();
    const double tile = Theme::cardFillColor().lightnessF();
    int visible = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            visible += std::abs(picture.pixelColor(x, y).lightnessF() - tile) > 0.2 ? 1 : 0;
    return visible;
}

TEST_F(CardTest, EveryFileRowShowsAVisibleIconOnTheTileOfEitherTheme)
{
    QPixmap paper(32, 32); // white paper with a faint edge, as icon themes draw a plain file
    paper.fill(Qt::transparent);
    {
        QPainter painter(&paper);
        painter.setPen(QColor::fromRgbF(0.9F, 0.9F, 0.9F));
        painter.setBrush(QColor::fromRgbF(0.98F, 0.98F, 0.98F));
        painter.drawRect(6, 2, 20, 27);
    }
    QPixmap blank(32, 32); // a theme entry whose image draws nothing
    blank.fill(Qt::transparent);
    QTemporaryDir dir;
    platform::FakeFileIcons fakes;
    fakes.icons.insert(dir.filePath(QStringLiteral("pale.txt")), QIcon(paper));
    fakes.icons.insert(dir.filePath(QStringLiteral("blank.xyz")), QIcon(blank));
    platform::ThemeFileIcons themeIcons;
    const struct {
        const char *name;
        platform::FileIcons *icons;
    } cases[] = {
        {"pale.txt", &fakes}, {"blank.xyz", &fakes}, {"none.bin", &fakes}, {"notes.txt", &themeIcons},
        {"report.pdf", &themeIcons}, {"photo.png", &themeIcons}, {"archive.zip", &themeIcons},
        {"no-extension", &themeIcons}, {"", &themeIcons}, // the folder itself
    };
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        ThemeManager::shared().setCurrentTheme(mode);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == ThemeMode::dark ? " (dark)" : " (light)"));
            FileIconBox box(QUrl::fromLocalFile(dir.filePath(QString::fromUtf8(c.name))), c.icons);
            box.resize(44, 44);
            EXPECT_GT(visiblePixels(box), 40);
        }
    }
    ThemeManager::shared().setCurrentTheme(ThemeMode::light);
}

TEST_F(CardTest, RowGrowsWhenExpandedAndKeepsItsMinimumHeight)
{
    auto card = makeCard(ClipboardItem::makeText(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven")));
    const int collapsed = card->heightForWidth(420);
    EXPECT_GE(collapsed, ClipboardCard::minimumRowHeight);
    card->setExpanded(true);
    EXPECT_GT(card->heightForWidth(420), collapsed + 4 * QFontMetrics(Theme::bodyFont()).lineSpacing());
    EXPECT_GE(makeCard(ClipboardItem::makeText(QString()))->heightForWidth(420), ClipboardCard::minimumRowHeight);
}

TEST_F(CardTest, SelectionFillWinsOverHover)
{
    auto idle = makeCard(ClipboardItem::makeText(QStringLiteral("x")));
    auto selected = makeCard(ClipboardItem::makeText(QStringLiteral("x")), true);
    const QPoint inside(idle->width() / 2, 3);
    EXPECT_EQ(idle->grab().toImage().pixelColor(inside).rgb(), Theme::surfaceColor().rgb());
    EXPECT_EQ(selected->grab().toImage().pixelColor(inside).rgb(), Theme::selectedFillColor().rgb());
    EXPECT_EQ(selected->grab().toImage().pixelColor(QPoint(0, selected->height() / 2)).rgb(),
        blend(Theme::selectedFillColor(), Theme::accentColor(), 1).rgb());
}

} // namespace
} // namespace korvalt

namespace korvalt {
namespace {

// The colours a control is drawn in: its fill (a pixel inside the rounding), its symbol (the
// centre pixel most opaque and farthest from the fill: a glyph's fully covered core) and the
// opacity of its most opaque pixel.
struct Drawn {
    QColor fill;
    QColor symbol;
    int maximumAlpha = 0;
};

Drawn drawnColours(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    Drawn drawn;
    drawn.fill = image.pixelColor(3, image.height() / 2);
    const auto distance = [&](const QColor &c) {
        return std::abs(c.red() - drawn.fill.red()) + std::abs(c.green() - drawn.fill.green())
            + std::abs(c.blue() - drawn.fill.blue());
    };
    int best = -1;
    const QRect centre(image.width() / 2 - 6, image.height() / 2 - 6, 12, 12);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            drawn.maximumAlpha = std::max(drawn.maximumAlpha, pixel.alpha());
            const int score = pixel.alpha() * 1000 + distance(pixel);
            if (centre.contains(x, y) && score > best) {
                best = score;
                drawn.symbol = pixel;
            }
        }
    }
    return drawn;
}

// Thin glyph strokes are blended with the fill at small sizes: name the token colour nearest.
QString nearestToken(const QColor &color)
{
    const std::pair<const char *, QColor> tokens[] = {{"secondary", Theme::secondaryTextColor()},
        {"primary", Theme::primaryTextColor()}, {"danger", Theme::dangerColor()}};
    const auto distance = [&](const QColor &c) {
        return std::abs(c.red() - color.red()) + std::abs(c.green() - color.green())
            + std::abs(c.blue() - color.blue());
    };
    const auto nearest = std::min_element(std::begin(tokens), std::end(tokens),
        [&](const auto &a, const auto &b) { return distance(a.second) < distance(b.second); });
    return QString::fromLatin1(nearest->first);
}

void hover(QWidget &widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&widget, &enter);
}

TEST(ActionButtonLookTest, SymbolsAndFillsFollowHoverDestructionAndTheDisabledLook)
{
    const auto opaque = [](QColor color) { return color.rgb(); };
    {
        ActionButton remove("trash", QStringLiteral("Delete"), true, {});
        Drawn idle = drawnColours(remove);
        EXPECT_EQ(idle.fill.alpha(), 0);
        EXPECT_EQ(nearestToken(idle.symbol), QStringLiteral("secondary"));
        hover(remove);
        Drawn hovered = drawnColours(remove);
        EXPECT_EQ(opaque(hovered.fill), opaque(Theme::cardFillColor()));
        EXPECT_EQ(nearestToken(hovered.symbol), QStringLiteral("danger"));
    }
    {
        ActionButton pin("pin", QStringLiteral("Pin"), false, {});
        hover(pin);
        EXPECT_EQ(nearestToken(drawnColours(pin).symbol), QStringLiteral("primary"));
    }
    {
        platform::FakeSharePicker picker;
        ShareActionButton share(QStringLiteral("Share"), true, {}, &picker);
        hover(*share.button());
        const Drawn drawn = drawnColours(share);
        EXPECT_LE(drawn.maximumAlpha, qRound(0.35 * 255) + 1);
        EXPECT_EQ(drawn.fill.alpha(), 0) << "no hover fill while disabled";
        EXPECT_EQ(nearestToken(drawn.symbol), QStringLiteral("secondary"));
        share.setDisabledLook(false);
        EXPECT_EQ(opaque(drawnColours(share).fill), opaque(Theme::cardFillColor()));
    }
}

} // namespace
} // namespace korvalt
