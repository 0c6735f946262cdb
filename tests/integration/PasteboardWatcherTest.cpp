#include "integration/PasteboardWatcher.h"
#include "core/DetachedThreads.h"
#include "history/ClipboardItem.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "integration/ExclusionSettings.h"
#include "integration/PasteRoutine.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"

#include "history/HistoryTestSupport.h"
#include "support/EventLoop.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvalt;
using platform::FakePasteboard;
namespace PasteboardType = platform::PasteboardType;
using Kind = ClipboardItem::Kind;
using Content = FakePasteboard::Content;

namespace {

Content text(const QString &string)
{
    return {.types = {PasteboardType::string}, .string = string};
}

class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ExclusionSettings::shared().setExcludedBundleIds({});
        watcher = std::make_unique<PasteboardWatcher>(store, pasteboard, workspace, scheduler);
    }
    void TearDown() override
    {
        ExclusionSettings::shared().setExcludedBundleIds({});
        // A conversion given up at its deadline runs on; the process must not end under it.
        EXPECT_TRUE(test::processEventsUntil([] { return detachedThreadsRunning() == 0; }));
    }

    // Another application copies; the watcher polls once.
    void copy(Content content)
    {
        pasteboard.putContent(std::move(content));
        watcher->check();
    }

    std::optional<ClipboardItem> newest()
    {
        return store.items().isEmpty() ? std::nullopt : std::optional(store.items().first());
    }

    test::KeychainScope keys; // before the store, which opens its history file at once
    QTemporaryDir folder;
    test::ManualScheduler scheduler;
    FakePasteboard pasteboard;
    platform::FakeWorkspace workspace;
    Store store {folder.filePath("history.json")};
    std::unique_ptr<PasteboardWatcher> watcher;
};

struct KindCase {
    const char *name;
    Content content;
    std::optional<Kind> kind; // none: no entry
    QString text = {};
    std::optional<QUrl> fileURL = {};
};

class CapturedKind : public WatcherTest, public ::testing::WithParamInterface<KindCase> { };

TEST_P(CapturedKind, ClassifiesTheCopy)
{
    const KindCase &c = GetParam();
    copy(c.content);
    if (!c.kind) {
        EXPECT_TRUE(store.items().isEmpty());
        return;
    }
    ASSERT_EQ(store.items().size(), 1);
    const ClipboardItem item = store.items().first();
    EXPECT_EQ(item.kind, *c.kind);
    EXPECT_EQ(item._text, c.text);
    EXPECT_EQ(item._fileURL, c.fileURL);
    EXPECT_FALSE(item._imageData);
    EXPECT_FALSE(item.pinned);
    EXPECT_FALSE(item.locked);
    EXPECT_FALSE(item.isEncrypted);
    EXPECT_EQ(item.date, scheduler.now());
}

const QUrl report = QUrl::fromLocalFile(QStringLiteral("/home/user/Documents/report 2.pdf"));
const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/user/Music/"));

INSTANTIATE_TEST_SUITE_P(Kinds, CapturedKind,
    ::testing::Values(KindCase {"plain", text("hello world"), Kind::text, "hello world"},
        KindCase {"trimmed", text("  \n padded text \t\n"), Kind::text, "padded text"},
        KindCase {"blank", text(" \n\t "), std::nullopt}, KindCase {"empty", text(""), std::nullopt},
        KindCase {"noString", {.types = {"application/x-other"}}, std::nullopt},
        KindCase {"https", text("https://example.org/a?b=1"), Kind::link, "https://example.org/a?b=1"},
        KindCase {"http", text(" http://example.org "), Kind::link, "http://example.org"},
        KindCase {"upperScheme", text("HTTPS://example.org"), Kind::text, "HTTPS://example.org"},
        KindCase {"otherScheme", text("ftp://example.org"), Kind::text, "ftp://example.org"},
        KindCase {"notAURL", text("http://exa mple.org"), Kind::text, "http://exa mple.org"},
        KindCase {"code", text("func main() {\n    return 1\n}"), Kind::code, "func main() {\n    return 1\n}"},
        KindCase {"oneLineNeverCode", text("if a == b { return c } else { let d = e; }"), Kind::text,
            "if a == b { return c } else { let d = e; }"},
        KindCase {
            "file", {.types = {PasteboardType::fileURL}, .fileURLs = {report}}, Kind::file, "report 2.pdf", report},
        KindCase {"fileOverString",
            {.types = {PasteboardType::fileURL, PasteboardType::string},
                .fileURLs = {report},
                .string = "report 2.pdf"},
            Kind::file, "report 2.pdf", report},
        KindCase {"firstOfSeveralFiles", {.types = {PasteboardType::fileURL}, .fileURLs = {folder, report}}, Kind::file,
            "Music", folder}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LooksLikeCode, CountsEachProbeOnce)
{
    struct Case {
        const char *text;
        bool code;
    };
    const Case cases[] = {
        {"return a + b", false}, // one line
        {"return a\nb == c", false}, // one keyword, one symbol
        {"return a[0];\nb == c", true},
        {"return a[0];\nb", true}, // "];" alone scores two symbol hits
        {"let x\na && b || c", true}, // one keyword, two symbols
        {"let x\na && b && c", false}, // a probe counts once however often it occurs
        {"return x\nreturn y", false},
        {"a();\nb == c && d || e", false}, // symbols alone never make code
        {"#include <stdio.h>\nint main", true}, // "include " and "#include"
        {"#include<stdio.h>\nint main", false},
        {"Class notes\nIf it rains", false}, // probes are case-sensitive
        {"self.view\nthis.view", true},
        {"std::vector<int> v\nx -> y", true},
        {"const a = {\n}", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PasteboardWatcher::looksLikeCode(QString::fromUtf8(c.text)), c.code) << c.text;
}

// The heuristic as first written: every probe searched for over the whole text.
bool looksLikeCodeByEveryProbe(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')))
        return false;
    const char *const keywords[] = {"func ", "def ", "function ", "class ", "struct ", "enum ", "import ", "require ",
        "include ", "#include", "package ", "public ", "private ", "protected ", "static ", "return ", "if ", "else ",
        "for ", "while ", "switch ", "let ", "var ", "const ", "final ", "async ", "await ", "try ", "catch ", "throw ",
        "=> ", "-> ", "::", "self.", "this."};
    const char *const symbols[]
        = {"();", "() {", "= {", ": {", "];", "];", "});", "// ", "/* ", "# ", "!=", "==", "<=", ">=", "&&", "||"};
    const auto hits = [&text](const auto &probes) {
        return int(std::count_if(std::begin(probes), std::end(probes),
            [&text](const char *probe) { return text.contains(QLatin1StringView(probe)); }));
    };
    const int keywordHits = hits(keywords);
    return keywordHits >= 2 || (keywordHits == 1 && hits(symbols) >= 2);
}

TEST(LooksLikeCode, AnswersAsEveryProbeSearchedOverTheWholeText)
{
    // Texts made of probe pieces, near misses and characters whose low bits look like a probe's.
    const QStringList pieces {"func", "def ", "if", " ", "\n", "#include", "include", "::", ":", "self", ".", "this.",
        "();", "(", ")", " {", "=", "];", "]", ";", "})", "//", "/*", "# ", "!", "<", ">", "&", "|", "-", "=>",
        "return ", "x", "\u00e9", "\u4e00", QString(QChar(0x80 | '(')), QString(QChar(0x100 | ';')),
        QString(QChar(0x2800 | 'f')), "unc ", "le", "t ", "th", "row "};
    QRandomGenerator random(1234);
    QStringList texts {"", "\n", "if \n", "x\nif for ", "return a[0];\nb", "\u4e28\u4e3b\n\u4e29\u4e3b"};
    for (int i = 0; i < 50000; ++i) {
        QString text;
        for (int count = int(random.bounded(1, 16)); count > 0; --count)
            text += pieces[random.bounded(int(pieces.size()))];
        texts.append(text);
    }
    int codeTexts = 0;
    for (const QString &text : texts) {
        const bool expected = looksLikeCodeByEveryProbe(text);
        codeTexts += expected ? 1 : 0;
        ASSERT_EQ(PasteboardWatcher::looksLikeCode(text), expected) << qPrintable(text);
    }
    // Both answers come up often enough for the comparison to mean something.
    EXPECT_GT(codeTexts, 1000);
    EXPECT_LT(codeTexts, int(texts.size()) - 1000);
}

TEST_F(WatcherTest, ContentPresentAtCreationIsNeverCaptured)
{
    pasteboard.putContent(text("before"));
    PasteboardWatcher late(store, pasteboard, workspace, scheduler);
    late.check();
    EXPECT_TRUE(store.items().isEmpty());
    pasteboard.putContent(text("after"));
    late.check();
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().first()._text, "after");
}

TEST_F(WatcherTest, UnchangedCountReadsNothing)
{
    copy(text("once"));
    const int reads = pasteboard.reads;
    for (int i = 0; i < 10; ++i)
        watcher->check();
    EXPECT_EQ(pasteboard.reads, reads);
}

TEST_F(WatcherTest, MarkedCopiesAreSkippedAndConsumed)
{
    for (const QString &marker :
        {PasteboardType::transient, PasteboardType::concealed, PasteboardType::autoGenerated}) {
        copy({.types = {PasteboardType::string, marker}, .string = "secret"});
        EXPECT_TRUE(store.items().isEmpty()) << qPrintable(marker);
        EXPECT_EQ(watcher->changeCount(), pasteboard.changeCount());
    }
    copy({.types = {PasteboardType::string, "org.nspasteboard.source"}, .string = "fine"});
    EXPECT_EQ(store.items().size(), 1);
}

TEST_F(WatcherTest, OwnWriteSuppressesChangesForSixTenths)
{
    ClipboardItem own;
    own.id = QUuid::createUuid();
    own.kind = Kind::text;
    own._text = QStringLiteral("own");
    copyToPasteboard(own, platform::Pasteboard::Offer::plain, pasteboard, scheduler);
    EXPECT_EQ(watcher->suppressedUntil(), scheduler.now().addMSecs(600));

    scheduler.advance(0.3);
    copy(text("another app, inside the window"));
    scheduler.advance(0.3); // exactly at the window's end: still inside
    copy(text("at the edge"));
    EXPECT_TRUE(store.items().isEmpty());
    scheduler.advance(0.5);
    watcher->check(); // the suppressed change stays consumed
    EXPECT_TRUE(store.items().isEmpty());
    scheduler.advance(0.001);
    copy(text("later"));
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(store.items().first()._text, "later");
}

TEST_F(WatcherTest, ExcludedFrontmostApplicationIsSkipped)
{
    ExclusionSettings::shared().setExcludedBundleIds({QStringLiteral("org.keepassxc.KeePassXC")});
    struct Case {
        std::optional<platform::RunningApplication> frontmost;
        bool captured = false;
    };
    const Case cases[] = {
        {platform::RunningApplication {QStringLiteral("org.keepassxc.KeePassXC"), 42, 1}, false},
        {platform::RunningApplication {QStringLiteral("org.KeePassXC.KeePassXC"), 42, 1}, true}, // case-sensitive
        {platform::RunningApplication {std::nullopt, 42, 1}, true},
        {std::nullopt, true},
    };
    int captures = 0;
    for (const Case &c : cases) {
        workspace.frontmost = c.frontmost;
        const int reads = pasteboard.reads;
        copy(text(QStringLiteral("copy %1").arg(++captures)));
        EXPECT_EQ(newest() && newest()->_text == QStringLiteral("copy %1").arg(captures), c.captured) << captures;
        EXPECT_EQ(watcher->changeCount(), pasteboard.changeCount());
        // An excluded application's content is not even read.
        EXPECT_EQ(pasteboard.reads > reads, c.captured) << captures;
    }
}

TEST_F(WatcherTest, ImmediateRepeatIsDropped)
{
    copy(text("same"));
    const QUuid first = newest()->id;
    copy(text("  same\n")); // equal once trimmed
    EXPECT_EQ(newest()->id, first);

    QList<QUuid> captured {first};
    for (const QString &next : {QStringLiteral("other"), QStringLiteral("same")}) {
        copy(text(next));
        captured.append(newest()->id);
    }
    EXPECT_EQ(QSet<QUuid>(captured.cbegin(), captured.cend()).size(), 3);
    EXPECT_EQ(newest()->_text, "same");
}

TEST_F(WatcherTest, FileWhosePathEqualsThePreviousTextIsNoRepeat)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"));
    copy(text(file.toLocalFile()));
    copy({.types = {PasteboardType::fileURL}, .fileURLs = {file}});
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(newest()->kind, Kind::file);
}

TEST_F(WatcherTest, ImageIsConvertedToPngOffTheMainThreadAndAddedOnIt)
{
    QList<QThread *> addingThreads;
    QObject::connect(&store, &Store::rowsChanged, [&] { addingThreads.append(QThread::currentThread()); });
    copy({.types = {"image/bmp", PasteboardType::string},
        .imageData = test::encodedImage({5, 4}, Qt::green, "BMP"),
        .string = "caption"});
    EXPECT_TRUE(store.items().isEmpty()); // the conversion has not come back yet
    ASSERT_TRUE(test::processEventsUntil([&] { return !store.items().isEmpty(); }));

    const ClipboardItem item = store.items().first();
    EXPECT_EQ(item.kind, Kind::image);
    EXPECT_FALSE(item._text);
    ASSERT_TRUE(item._imageData);
    EXPECT_TRUE(item._imageData->startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(*item._imageData).size(), QSize(5, 4));
    ASSERT_FALSE(addingThreads.isEmpty());
    EXPECT_EQ(addingThreads.first(), QCoreApplication::instance()->thread());
}

// Conversions run one after another, so an image that comes back marks every earlier one done.
TEST_F(WatcherTest, UndecodableImageFallsBackToTheTextOfferedWithIt)
{
    const QByteArray broken("not an image");
    struct Case {
        const char *name = "";
        Content content;
        std::optional<Kind> kind; // none: no entry
    };
    const Case cases[] = {
        {"withText", {.types = {"image/png", PasteboardType::string}, .imageData = broken, .string = " caption "},
            Kind::text},
        {"withLink", {.types = {"image/png"}, .imageData = broken + "2", .string = "https://example.org/a.png"},
            Kind::link},
        {"withoutText", {.types = {"image/png"}, .imageData = broken + "3"}, std::nullopt},
        {"blankText", {.types = {"image/png"}, .imageData = broken + "4", .string = "  "}, std::nullopt},
    };
    int sentinel = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = store.items().size();
        copy(c.content);
        const QSize mark(++sentinel, 1);
        copy({.types = {"image/png"}, .imageData = test::encodedImage(mark)});
        ASSERT_TRUE(test::processEventsUntil([&] {
            return store.items().size() > before && newest()->_imageData
                && QImage::fromData(*newest()->_imageData).size() == mark;
        }));
        ASSERT_EQ(store.items().size(), before + (c.kind ? 2 : 1));
        if (c.kind) {
            EXPECT_EQ(store.items()[1].kind, *c.kind);
            EXPECT_EQ(store.items()[1]._text, c.content.string->trimmed());
        }
    }
}

TEST_F(WatcherTest, UndecodableImageCopiedAgainIsARepeat)
{
    const Content broken {.types = {"image/png"}, .imageData = QByteArray("not an image"), .string = "caption"};
    copy(broken);
    ASSERT_TRUE(test::processEventsUntil([&] { return !store.items().isEmpty(); }));
    const QUuid first = newest()->id;
    copy(broken);
    copy({.types = {"image/png"}, .imageData = test::encodedImage({2, 2})});
    ASSERT_TRUE(test::processEventsUntil([&] { return newest()->kind == Kind::image; }));
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.items()[1].id, first);
}

// Ends a decoder that opened the FIFO and waits there for a writer, so a failing test ends too.
class Fifo {
public:
    explicit Fifo(QString path)
        : m_path(std::move(path))
    {
        ::mkfifo(QFile::encodeName(m_path).constData(), 0600);
    }
    ~Fifo() { releaseWaitingReader(); }
    Fifo(const Fifo &) = delete;
    Fifo &operator=(const Fifo &) = delete;

    const QString &path() const { return m_path; }
    // Opens the writing end: true when a reader was waiting on the FIFO, which then reads its end.
    bool releaseWaitingReader() const
    {
        const int descriptor = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
        if (descriptor < 0)
            return false;
        ::close(descriptor);
        return true;
    }

private:
    QString m_path;
};

QByteArray svgNaming(const QString &path)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"16\" height=\"16\"><image x=\"0\" y=\"0\" width=\"16\" height=\"16\" "
                          "xlink:href=\"%1\"/></svg>")
        .arg(path)
        .toUtf8();
}

TEST_F(WatcherTest, OnlyRasterImagesAreDecodedSoNoCopyOpensOtherFiles)
{
    const QString picture = folder.filePath(QStringLiteral("private.png"));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::encodedImage({16, 16}, Qt::red));
    }
    const Fifo fifo(folder.filePath(QStringLiteral("fifo")));
    struct Case {
        const char *name;
        QString type;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"svgNamingAPicture", QStringLiteral("image/svg+xml"), svgNaming(picture)},
        {"svgNamingAFifo", QStringLiteral("image/svg+xml"), svgNaming(fifo.path())},
        {"svgOfferedAsPng", QStringLiteral("image/png"), svgNaming(picture)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString caption = QStringLiteral("caption of ") + QLatin1String(c.name);
        copy({.types = {c.type, PasteboardType::string}, .imageData = c.bytes, .string = caption});
        // The image is given up for the text offered with it.
        EXPECT_TRUE(test::processEventsUntil([&] { return newest() && newest()->_text == caption; }));
        EXPECT_FALSE(fifo.releaseWaitingReader()) << "the FIFO was opened";
    }
    copy({.types = {PasteboardType::png}, .imageData = test::encodedImage({3, 2})});
    ASSERT_TRUE(test::processEventsUntil([&] { return newest() && newest()->kind == Kind::image; }));
    EXPECT_EQ(QImage::fromData(*newest()->_imageData).size(), QSize(3, 2));
    EXPECT_EQ(store.items().size(), 4);
}

TEST_F(WatcherTest, ConversionPastItsDeadlineIsGivenUpAndTheNextOneRuns)
{
    const test::LogCapture log(KORVALT_APP_ID ".Capture");
    const auto warnings = [&log] {
        QStringList messages;
        for (const test::LogCapture::Line &line : log.lines())
            if (line.type == QtWarningMsg)
                messages.append(line.message);
        return messages;
    };
    copy({.types = {PasteboardType::png}, .imageData = test::encodedImage({5, 5})});
    // The result comes back through the event loop, which has not run yet: the deadline is first.
    scheduler.advance(PasteboardWatcher::imageConversionDeadline);
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings().first().contains(QLatin1String("not captured")));

    copy({.types = {PasteboardType::png}, .imageData = test::encodedImage({7, 7})});
    ASSERT_TRUE(test::processEventsUntil([&] { return !store.items().isEmpty(); }));
    EXPECT_EQ(QImage::fromData(*newest()->_imageData).size(), QSize(7, 7));
    test::drainMainQueue();
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(warnings().size(), 1);
}

TEST_F(WatcherTest, ImagesAreConvertedOneAtATimeInCopyOrder)
{
    // A large image first: converted side by side, the small ones would overtake it.
    const QList<QSize> sizes {{2400, 2400}, {2, 2}, {3, 3}};
    for (const QSize &size : sizes)
        copy({.types = {"image/bmp"}, .imageData = test::encodedImage(size, Qt::darkRed, "BMP")});
    ASSERT_TRUE(test::processEventsUntil([&] { return store.items().size() == 3; }, 30000));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QImage::fromData(*store.items()[2 - i]._imageData).size(), sizes[i]) << i;
}

TEST_F(WatcherTest, SlowOwnerCostsThePollItsWaitAndIsCapturedWhenItAnswers)
{
    pasteboard.setAnswerDelay(std::chrono::milliseconds(1900));
    copy(text("slow"));
    EXPECT_EQ(pasteboard.lastWait, PasteboardWatcher::ownerWait);
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_EQ(watcher->changeCount(), pasteboard.changeCount()); // consumed all the same
    ASSERT_TRUE(pasteboard.deliverPendingRead());
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(newest()->_text, "slow");
    EXPECT_EQ(newest()->date, scheduler.now());

    pasteboard.setAnswerDelay(PasteboardWatcher::ownerWait);
    copy(text("just in time"));
    EXPECT_EQ(newest()->_text, "just in time");
}

TEST_F(WatcherTest, OwnerThatNeverAnswersHoldsUpNothing)
{
    pasteboard.setAnswerDelay(std::nullopt);
    copy(text("never delivered"));
    EXPECT_TRUE(store.items().isEmpty());
    const int reads = pasteboard.reads;
    watcher->check(); // the hung change is not asked again
    EXPECT_EQ(pasteboard.reads, reads);

    pasteboard.setAnswerDelay(std::chrono::milliseconds(0));
    copy(text("next owner"));
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(newest()->_text, "next owner");
    EXPECT_FALSE(pasteboard.deliverPendingRead()); // the newer read abandoned the hung one
}

TEST_F(WatcherTest, AnOwnSecretWriteIsNotRecordedEvenWhenSeenAfterTheWindow)
{
    const ClipboardItem plain = ClipboardItem::makeText(QStringLiteral("plain"));
    const ClipboardItem secret = ClipboardItem::makeText(QStringLiteral("hunter2"));
    for (const ClipboardItem &own : {plain, secret}) {
        copyToPasteboard(own,
            own.id == secret.id ? platform::Pasteboard::Offer::secret : platform::Pasteboard::Offer::plain, pasteboard,
            scheduler);
        scheduler.advance(0.3);
        watcher->check(); // inside the window: consumed
        EXPECT_TRUE(store.items().isEmpty());
    }
    // The announcement of a change can come late: past the window the marker keeps a secret out.
    copyToPasteboard(secret, platform::Pasteboard::Offer::secret, pasteboard, scheduler);
    scheduler.advance(0.7);
    watcher->check();
    EXPECT_TRUE(store.items().isEmpty());
}

TEST_F(WatcherTest, ContentArrivingAfterTheChangeWasReplacedIsNotCaptured)
{
    pasteboard.setAnswerDelay(std::chrono::seconds(1));
    copy(text("stale"));
    ASSERT_TRUE(pasteboard.hasPendingRead());
    copyToPasteboard(ClipboardItem::makeText(QStringLiteral("own write"), Kind::text),
        platform::Pasteboard::Offer::plain, pasteboard, scheduler);
    watcher->check(); // the own write is consumed inside its suppression window
    ASSERT_TRUE(pasteboard.deliverPendingRead());
    EXPECT_TRUE(store.items().isEmpty());
}

TEST_F(WatcherTest, WithoutAnnouncementsTheTimerPollsEveryQuarterSecond)
{
    pasteboard.announces = false;
    watcher->start();
    watcher->start(); // a restart replaces the timer
    pasteboard.putContent(text("polled"));
    scheduler.advance(0.249);
    EXPECT_TRUE(store.items().isEmpty());
    scheduler.advance(0.001);
    EXPECT_EQ(store.items().size(), 1);

    const int reads = pasteboard.reads;
    scheduler.advance(10); // idle: forty polls, no read
    EXPECT_EQ(pasteboard.reads, reads);

    watcher->timer()->invalidate();
    pasteboard.putContent(text("after the end"));
    scheduler.advance(1);
    EXPECT_EQ(store.items().size(), 1);
}

TEST_F(WatcherTest, AnnouncedChangeIsPolledAtOnceAndIdleRunsNoTimer)
{
    watcher->start();
    watcher->start(); // a restart replaces the drive
    EXPECT_EQ(scheduler.pendingTasks(), 0U);
    pasteboard.putContent(text("announced"));
    EXPECT_TRUE(store.items().isEmpty()); // never inside the announcement itself
    scheduler.advance(0);
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(pasteboard.reads, 1);
    EXPECT_EQ(scheduler.pendingTasks(), 0U);

    scheduler.advance(10);
    pasteboard.putContent(text("after a long while"));
    scheduler.advance(0);
    EXPECT_EQ(newest()->_text, "after a long while");
    EXPECT_EQ(pasteboard.reads, 2);
}

// The polls a burst of copies gets are those of the quarter-second timer: never two within 0.25 s.
TEST_F(WatcherTest, AnnouncedBurstIsPolledAtMostOnceAQuarterSecond)
{
    struct Copy {
        double at;
        const char *text;
    };
    const Copy copies[] = {{0.0, "a"}, {0.1, "b"}, {0.2, "c"}, {0.6, "d"}, {0.7, "e"}, {0.72, "f"}, {2.0, "g"}};
    // (time, what the poll found): a poll at once after a quiet quarter second, else when it is up.
    const QList<QPair<int, QString>> expectedPolls {{0, "a"}, {250, "c"}, {600, "d"}, {850, "f"}, {2000, "g"}};

    const QDateTime start = scheduler.now();
    QList<QPair<int, QString>> polls;
    QObject::connect(&store, &Store::rowsChanged, &store, [&] {
        if (store.items().isEmpty())
            return;
        const QPair<int, QString> poll {int(start.msecsTo(scheduler.now())), *store.items().first()._text};
        if (polls.isEmpty() || polls.last().second != poll.second)
            polls.append(poll);
    });
    watcher->start();
    double now = 0;
    for (const Copy &copy : copies) {
        scheduler.advance(copy.at - now);
        now = copy.at;
        pasteboard.putContent(text(QString::fromLatin1(copy.text)));
    }
    scheduler.advance(5);
    EXPECT_EQ(polls, expectedPolls);
    EXPECT_EQ(pasteboard.reads, expectedPolls.size());
}

TEST_F(WatcherTest, InvalidatedDriveEndsTheAnnouncedPoll)
{
    watcher->start();
    copy(text("polled by hand"));
    pasteboard.putContent(text("pending"));
    watcher->timer()->invalidate();
    scheduler.advance(1);
    pasteboard.putContent(text("after the end"));
    scheduler.advance(1);
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(newest()->_text, "polled by hand");
}

TEST_F(WatcherTest, OwnWriteAnnouncedDuringTheWriteIsNotCaptured)
{
    watcher->start();
    copyToPasteboard(ClipboardItem::makeText(QStringLiteral("own write"), Kind::text),
        platform::Pasteboard::Offer::plain, pasteboard, scheduler);
    scheduler.advance(0);
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_EQ(watcher->changeCount(), pasteboard.changeCount());
    scheduler.advance(0.7);
    pasteboard.putContent(text("another app"));
    scheduler.advance(0);
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(newest()->_text, "another app");
}

TEST_F(WatcherTest, CurrentIsTheNewestLivingWatcher)
{
    EXPECT_EQ(PasteboardWatcher::current(), watcher.get());
    {
        PasteboardWatcher newer(store, pasteboard, workspace, scheduler);
        EXPECT_EQ(PasteboardWatcher::current(), &newer);
    }
    EXPECT_EQ(PasteboardWatcher::current(), nullptr);
}

} // namespace
