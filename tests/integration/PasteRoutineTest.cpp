#include "integration/PasteRoutine.h"
#include "core/NotificationCenter.h"
#include "history/ClipboardItem.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "integration/PasteboardWatcher.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeKeyboardSynthesizer.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"

#include "history/HistoryTestSupport.h"
#include "support/Images.h"
#include "support/ManualScheduler.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvalt;
using platform::FakePasteboard;
namespace PasteboardType = platform::PasteboardType;
using Kind = ClipboardItem::Kind;

namespace {

ClipboardItem entry(Kind kind)
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.kind = kind;
    return item;
}

ClipboardItem textEntry(const QString &text, Kind kind = Kind::text)
{
    ClipboardItem item = entry(kind);
    item._text = text;
    return item;
}

// A locked entry whose sealed text does not open (garbage where the box should be).
ClipboardItem sealedTextThatCannotBeOpened(Kind kind)
{
    ClipboardItem item = entry(kind);
    item.locked = true;
    item.isEncrypted = true;
    item.encryptedText = QByteArray(40, 'x');
    return item;
}

const FakePasteboard::Content previous {.types = {PasteboardType::string}, .string = "previous"};

class PasteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pasteboard.putContent(previous);
        watcher = std::make_unique<PasteboardWatcher>(store, pasteboard, workspace, scheduler);
    }

    test::KeychainScope keys; // before the store, which opens its history file at once
    QTemporaryDir folder;
    test::ManualScheduler scheduler;
    FakePasteboard pasteboard;
    platform::FakeWorkspace workspace;
    platform::FakeKeyboardSynthesizer keyboard;
    platform::FakeAccessibilityTrust trust;
    PasteEnvironment environment {pasteboard, workspace, keyboard, trust, scheduler};
    Store store {folder.filePath("history.json")};
    std::unique_ptr<PasteboardWatcher> watcher;
};

TEST_F(PasteTest, TextKindsWriteOnlyTheString)
{
    for (Kind kind : {Kind::text, Kind::link, Kind::code}) {
        copyToPasteboard(textEntry("content", kind), platform::Pasteboard::Offer::plain, pasteboard, scheduler);
        EXPECT_EQ(pasteboard.content().types, QStringList {PasteboardType::string});
        EXPECT_EQ(pasteboard.content().string, "content");
        EXPECT_EQ(watcher->suppressedUntil(), scheduler.now().addMSecs(600));
    }
}

TEST_F(PasteTest, ImageIsWrittenAsAnImage)
{
    ClipboardItem item = entry(Kind::image);
    item._imageData = test::encodedImage({6, 2});
    copyToPasteboard(item, platform::Pasteboard::Offer::plain, pasteboard, scheduler);
    ASSERT_TRUE(pasteboard.content().imageData);
    EXPECT_EQ(QImage::fromData(*pasteboard.content().imageData).size(), QSize(6, 2));
    EXPECT_FALSE(pasteboard.content().string);
}

TEST_F(PasteTest, FileIsWrittenAsItsURL)
{
    ClipboardItem item = entry(Kind::file);
    item._text = QStringLiteral("a.txt");
    item._fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    copyToPasteboard(item, platform::Pasteboard::Offer::plain, pasteboard, scheduler);
    EXPECT_EQ(pasteboard.content().fileURLs, QList<QUrl> {*item._fileURL});
}

TEST_F(PasteTest, NothingToWriteLeavesPasteboardAndWindowAlone)
{
    ClipboardItem undecodable = entry(Kind::image);
    undecodable._imageData = QByteArray("garbage");
    ClipboardItem lockedImage = entry(Kind::image);
    lockedImage.locked = true;
    lockedImage.isEncrypted = true;
    lockedImage.encryptedImageData = QByteArray(40, 'x');
    const ClipboardItem cases[] = {entry(Kind::all), entry(Kind::image), undecodable, lockedImage, entry(Kind::file),
        sealedTextThatCannotBeOpened(Kind::text), sealedTextThatCannotBeOpened(Kind::link),
        sealedTextThatCannotBeOpened(Kind::code)};
    const QDateTime window = watcher->suppressedUntil();
    for (const ClipboardItem &item : cases) {
        EXPECT_FALSE(copyToPasteboard(item, platform::Pasteboard::Offer::plain, pasteboard, scheduler));
        EXPECT_EQ(pasteboard.content().string, "previous");
        EXPECT_EQ(pasteboard.writes, 0);
        EXPECT_EQ(watcher->suppressedUntil(), window);
    }
}

TEST_F(PasteTest, FailedWriteSendsNoKeystrokeAndAnnouncesTheFailure)
{
    int failures = 0;
    auto &center = NotificationCenter::defaultCenter();
    const auto token = center.addObserver(Notifications::autoPasteFailed, [&](const QVariantMap &) { ++failures; });
    for (const auto &target : {std::optional(platform::RunningApplication {"org.example.Editor", 7, 70}),
             std::optional<platform::RunningApplication>()}) {
        pasteItem(sealedTextThatCannotBeOpened(Kind::text), platform::Pasteboard::Offer::secret, target, environment);
        scheduler.advance(2);
    }
    center.removeObserver(token);
    EXPECT_EQ(failures, 2);
    EXPECT_TRUE(keyboard.keystrokes.isEmpty());
    EXPECT_TRUE(workspace.activations.isEmpty());
    EXPECT_EQ(pasteboard.content().string, "previous");
}

TEST_F(PasteTest, WithoutTrustTheEntryStaysAndFailureIsAnnounced)
{
    trust.offersXTest = false;
    int failures = 0;
    auto &center = NotificationCenter::defaultCenter();
    const auto token = center.addObserver(Notifications::autoPasteFailed, [&](const QVariantMap &) { ++failures; });
    pasteItem(textEntry("entry"), platform::Pasteboard::Offer::plain,
        platform::RunningApplication {"org.example.Editor", 7, 70}, environment);
    scheduler.advance(2);
    center.removeObserver(token);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(trust.explanations, 1);
    EXPECT_TRUE(keyboard.keystrokes.isEmpty());
    EXPECT_TRUE(workspace.activations.isEmpty());
    EXPECT_EQ(pasteboard.content().string, "entry");
}

// When the keystroke comes, in milliseconds after the call, for a scripted target.
struct TimingCase {
    const char *name;
    bool hasTarget;
    bool activationBringsForward;
    int frontmostAfterMs; // the target turns frontmost by itself then; -1: never
    int keystrokeAtMs;
    qint64 processIdentifier = 7; // of the target; the window frontmost before has one of its own, or -1 likewise
};

class PasteKeystrokeTiming : public PasteTest, public ::testing::WithParamInterface<TimingCase> { };

TEST_P(PasteKeystrokeTiming, KeystrokeFollowsTheTarget)
{
    const TimingCase &c = GetParam();
    const platform::RunningApplication target {QStringLiteral("org.example.Editor"), c.processIdentifier, 70};
    workspace.frontmost
        = platform::RunningApplication {QStringLiteral("org.example.Other"), c.processIdentifier < 0 ? -1 : 1, 10};
    workspace.activationBringsForward = c.activationBringsForward;
    const QDateTime start = scheduler.now();
    std::optional<qint64> keystrokeAt;
    keyboard.onKeystroke = [&] { keystrokeAt = start.msecsTo(scheduler.now()); };
    if (c.frontmostAfterMs >= 0)
        scheduler.runAfter(c.frontmostAfterMs / 1000.0, [&] { workspace.frontmost = target; });

    pasteItem(textEntry("entry"), platform::Pasteboard::Offer::plain,
        c.hasTarget ? std::optional(target) : std::nullopt, environment);
    scheduler.advance(2);

    ASSERT_EQ(keyboard.keystrokes.size(), 1);
    EXPECT_EQ(keyboard.keystrokes.first(), (platform::FakeKeyboardSynthesizer::Keystroke {9, 0x100000}));
    EXPECT_EQ(keystrokeAt, c.keystrokeAtMs);
    EXPECT_EQ(workspace.activations.size(), c.hasTarget ? 1 : 0);
    EXPECT_EQ(pasteboard.content().string, "entry");
}

INSTANTIATE_TEST_SUITE_P(Steps, PasteKeystrokeTiming,
    ::testing::Values(TimingCase {"alreadyFrontmost", true, true, -1, 20},
        TimingCase {"frontmostLater", true, false, 101, 120}, TimingCase {"neverFrontmost", true, false, -1, 620},
        TimingCase {"noTarget", false, false, -1, 120},
        // Windows without a process id: only the target's own window counts as the target.
        TimingCase {"noProcessIdsOtherWindowFrontmost", true, false, -1, 620, -1},
        TimingCase {"noProcessIdsTargetWindowFrontmost", true, true, -1, 20, -1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
