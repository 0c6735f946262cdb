#include "platform/fake/FakePasteboard.h"
#include "platform/x11/QtPasteboard.h"

#include "ContractBackend.h"
#include "support/EventLoop.h"
#include "support/ExternalClipboard.h"
#include "support/Images.h"
#include "support/LogCapture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvalt::platform;
using namespace std::chrono_literals;
using korvalt::test::processEventsUntil;

namespace {

// Content that comes late lands here, even after the test stopped waiting for it.
struct LateContent {
    std::shared_ptr<std::optional<PasteboardContent>> content = std::make_shared<std::optional<PasteboardContent>>();
    Pasteboard::LateContent deliver() const
    {
        return [content = content](const PasteboardContent &late) { *content = late; };
    }
    bool arrived() const { return content->has_value(); }
};

// Reads without waiting, then waits for what comes late; nothing when the read was given up.
std::optional<PasteboardContent> readFully(
    const std::function<std::optional<PasteboardContent>(Pasteboard::LateContent)> &read)
{
    LateContent late;
    if (std::optional<PasteboardContent> content = read(late.deliver()))
        return content;
    processEventsUntil([&] { return late.arrived(); });
    return *late.content;
}

std::optional<PasteboardContent> readFully(Pasteboard &pasteboard)
{
    return readFully([&](Pasteboard::LateContent late) { return pasteboard.readContent(0ms, std::move(late)); });
}

std::optional<PasteboardContent> readFully(x11::X11SelectionReader &reader)
{
    return readFully([&](Pasteboard::LateContent late) { return reader.read(0ms, std::move(late)); });
}

using Backend = korvalt::test::ContractBackend<Pasteboard>;

// Both backends must behave alike for what this application writes itself.
class PasteboardContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { pasteboard = GetParam().make(); }

    // Writes and waits until the pasteboard has announced the change.
    void writeAndSettle(const std::function<void()> &write)
    {
        const qint64 before = pasteboard->changeCount();
        write();
        ASSERT_TRUE(processEventsUntil([&] { return pasteboard->changeCount() > before; }));
    }

    std::unique_ptr<Pasteboard> pasteboard;
};

// What this process wrote itself is answered at once, without waiting on any owner.
PasteboardContent readOwn(Pasteboard &pasteboard)
{
    std::optional<PasteboardContent> content = pasteboard.readContent(0ms, [](const PasteboardContent &) { FAIL(); });
    EXPECT_TRUE(content);
    return content.value_or(PasteboardContent {});
}

TEST_P(PasteboardContract, StringReadsBackAsTheStringType)
{
    writeAndSettle([&] { pasteboard->setString(QStringLiteral("grüße\nline two"), Pasteboard::Offer::plain); });
    const PasteboardContent content = readOwn(*pasteboard);
    EXPECT_TRUE(content.types.contains(PasteboardType::string));
    EXPECT_EQ(content.string, QStringLiteral("grüße\nline two"));
    EXPECT_TRUE(content.fileURLs.isEmpty());
    EXPECT_FALSE(content.imageData);
}

TEST_P(PasteboardContract, ImageReadsBackDecodable)
{
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(Qt::red);
    writeAndSettle([&] { pasteboard->writeImage(image, Pasteboard::Offer::plain); });
    const auto bytes = readOwn(*pasteboard).imageData;
    ASSERT_TRUE(bytes);
    const QImage decoded = QImage::fromData(*bytes);
    EXPECT_EQ(decoded.size(), QSize(7, 5));
    EXPECT_EQ(decoded.pixelColor(3, 3), QColor(Qt::red));
}

TEST_P(PasteboardContract, FileURLReadsBackAsAFile)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/report 1.pdf"));
    writeAndSettle([&] { pasteboard->writeFileURL(file, Pasteboard::Offer::plain); });
    const PasteboardContent content = readOwn(*pasteboard);
    EXPECT_TRUE(content.types.contains(PasteboardType::fileURL));
    EXPECT_EQ(content.fileURLs, QList<QUrl> {file});
}

TEST_P(PasteboardContract, ClearLeavesNothing)
{
    writeAndSettle([&] { pasteboard->setString(QStringLiteral("soon gone"), Pasteboard::Offer::plain); });
    writeAndSettle([&] { pasteboard->clearContents(); });
    const std::optional<PasteboardContent> content = readFully(*pasteboard);
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->string.value_or(QString()).contains(QStringLiteral("soon gone")));
    EXPECT_TRUE(content->fileURLs.isEmpty());
}

// Each of the three writes, of one small content.
const std::function<void(Pasteboard &, Pasteboard::Offer)> everyWrite[] = {
    [](Pasteboard &pasteboard, Pasteboard::Offer offer) { pasteboard.setString(QStringLiteral("hunter2"), offer); },
    [](Pasteboard &pasteboard, Pasteboard::Offer offer) {
        pasteboard.writeImage(QImage(3, 2, QImage::Format_RGB32), offer);
    },
    [](Pasteboard &pasteboard, Pasteboard::Offer offer) {
        pasteboard.writeFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/passwords.kdbx")), offer);
    },
};

TEST_P(PasteboardContract, OnlyASecretCarriesThePasswordManagersHintAndTheConcealedType)
{
    for (const auto &write : everyWrite) {
        for (const Pasteboard::Offer offer : {Pasteboard::Offer::secret, Pasteboard::Offer::plain}) {
            writeAndSettle([&] { write(*pasteboard, offer); });
            const PasteboardContent content = readOwn(*pasteboard);
            const bool secret = offer == Pasteboard::Offer::secret;
            EXPECT_EQ(content.types.contains(PasteboardType::passwordManagerHint), secret)
                << content.types.join(' ').toStdString();
            EXPECT_EQ(content.types.contains(PasteboardType::concealed), secret);
            EXPECT_TRUE(content.string || content.imageData) << "the content itself is offered as ever";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PasteboardContract,
    ::testing::Values(Backend {"Fake", [] { return std::make_unique<FakePasteboard>(); }},
        Backend {"X11", [] { return std::make_unique<x11::QtPasteboard>(); }}),
    korvalt::test::backendName);

// What another program reads of this program's write: the types offered, or the bytes of one.
QByteArray readByAnotherProgram(const QString &type)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", type});
    // This process owns the selection and answers xclip from its own event loop.
    processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
    return xclip.readAllStandardOutput();
}

TEST(QtPasteboardToOthers, ASecretIsOfferedWithThePasswordManagersHintAndTheConcealedType)
{
    x11::QtPasteboard pasteboard;
    for (const auto &write : everyWrite) {
        for (const Pasteboard::Offer offer : {Pasteboard::Offer::secret, Pasteboard::Offer::plain}) {
            const qint64 before = pasteboard.changeCount();
            write(pasteboard, offer);
            ASSERT_TRUE(processEventsUntil([&] { return pasteboard.changeCount() > before; }));
            const QList<QByteArray> targets = readByAnotherProgram(QStringLiteral("TARGETS")).split('\n');
            const bool secret = offer == Pasteboard::Offer::secret;
            EXPECT_EQ(targets.contains(PasteboardType::passwordManagerHint.toUtf8()), secret)
                << targets.join(' ').constData();
            EXPECT_EQ(targets.contains(PasteboardType::concealed.toUtf8()), secret);
            if (secret) {
                EXPECT_EQ(readByAnotherProgram(PasteboardType::passwordManagerHint), "secret");
            }
        }
    }
}

// What other processes put on the X clipboard.
class QtPasteboardFromOthers : public ::testing::Test {
protected:
    x11::QtPasteboard pasteboard;
    korvalt::test::ExternalClipboard others {[this] { return pasteboard.changeCount(); }};
};

TEST_F(QtPasteboardFromOthers, EveryNewOwnerAdvancesTheChangeCount)
{
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "first"));
    const qint64 first = pasteboard.changeCount();
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "second"));
    EXPECT_GT(pasteboard.changeCount(), first);
    EXPECT_EQ(readFully(pasteboard).value_or(PasteboardContent {}).string, QStringLiteral("second"));
}

TEST_F(QtPasteboardFromOthers, ReadsWhatXclipOffers)
{
    struct Case {
        const char *type;
        QByteArray bytes;
        std::function<void(const PasteboardContent &)> check;
    };
    const QByteArray png = korvalt::test::encodedImage({4, 3}, Qt::blue);
    // Over the largest request the X server takes, so the owner hands it over in pieces.
    const QByteArray large = QByteArray(qsizetype {20} * 1024 * 1024, 'x') + "end";
    const Case cases[] = {
        {"UTF8_STRING", "plain text", [](auto &c) { EXPECT_EQ(c.string, QStringLiteral("plain text")); }},
        {"text/plain;charset=utf-8", "caf\xc3\xa9", [](auto &c) { EXPECT_EQ(c.string, QStringLiteral("café")); }},
        {"text/plain;charset=utf-8", "bad \xff\xfe bytes", [](auto &c) { EXPECT_FALSE(c.string); }},
        {"STRING", "caf\xe9", [](auto &c) { EXPECT_EQ(c.string, QStringLiteral("café")); }},
        {"UTF8_STRING", large, [&large](auto &c) { EXPECT_EQ(c.string, QString::fromLatin1(large)); }},
        {"text/uri-list", "# comment\r\nfile:///etc/hosts\r\nhttps://example.org/\r\n",
            [](auto &c) { EXPECT_EQ(c.fileURLs, QList<QUrl> {QUrl("file:///etc/hosts")}); }},
        {"text/uri-list", "https://example.org/\n", [](auto &c) { EXPECT_TRUE(c.fileURLs.isEmpty()); }},
        {"image/png", png,
            [](auto &c) {
                ASSERT_TRUE(c.imageData);
                EXPECT_EQ(QImage::fromData(*c.imageData).size(), QSize(4, 3));
            }},
        {"image/png", "not an image at all",
            [](auto &c) { EXPECT_TRUE(QImage::fromData(c.imageData.value_or(QByteArray())).isNull()); }},
        {"org.nspasteboard.ConcealedType", "x",
            [](auto &c) { EXPECT_TRUE(c.types.contains(PasteboardType::concealed)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.bytes.left(20).toStdString());
        ASSERT_TRUE(others.putWithXclip(QString::fromLatin1(c.type), c.bytes));
        const std::optional<PasteboardContent> content = readFully(pasteboard);
        ASSERT_TRUE(content);
        c.check(*content);
    }
}

TEST_F(QtPasteboardFromOthers, PromptOwnerIsAnsweredWithinTheWait)
{
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "prompt"));
    const std::optional<PasteboardContent> content
        = pasteboard.readContent(10s, [](const PasteboardContent &) { ADD_FAILURE() << "answered late"; });
    ASSERT_TRUE(content);
    EXPECT_EQ(content->string, QStringLiteral("prompt"));
    korvalt::test::drainMainQueue();
}

TEST_F(QtPasteboardFromOthers, PasswordManagerHintReadsAsConcealedWithoutTheText)
{
    ASSERT_TRUE(others.startOwner({"serve", "text/plain", "hunter2", "x-kde-passwordManagerHint", "secret"}));
    std::optional<PasteboardContent> content = readFully(pasteboard);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->types.contains(PasteboardType::concealed));
    EXPECT_FALSE(content->string);

    ASSERT_TRUE(others.startOwner({"serve", "text/plain", "note", "x-kde-passwordManagerHint", "no"}));
    content = readFully(pasteboard);
    ASSERT_TRUE(content);
    EXPECT_FALSE(content->types.contains(PasteboardType::concealed));
    EXPECT_EQ(content->string, QStringLiteral("note"));
}

// The reader on its own, with short limits, against owners that misbehave.
class SelectionReaderLimits : public ::testing::Test {
protected:
    static x11::X11SelectionReader::Limits limits(qsizetype text = qsizetype {1024} * 1024)
    {
        return {.maximumTextBytes = text,
            .maximumDataBytes = text,
            .maximumTargets = 64,
            .answerTimeout = 300ms,
            .readTimeout = 5s};
    }

    x11::QtPasteboard pasteboard; // for the change count the owners wait on
    korvalt::test::ExternalClipboard others {[this] { return pasteboard.changeCount(); }};
};

TEST_F(SelectionReaderLimits, TextAboveTheLimitIsNotRead)
{
    x11::X11SelectionReader reader(limits(16), {});
    for (const auto &[text, readable] :
        {std::pair {QByteArray("exactly 16 bytes"), true}, std::pair {QByteArray("seventeen bytes!!"), false},
            std::pair {QByteArray(qsizetype {3} * 1024 * 1024, 'y'), false}}) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(others.putWithXclip("UTF8_STRING", text));
        const std::optional<PasteboardContent> content = readFully(reader);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->string.has_value(), readable);
    }
}

TEST_F(SelectionReaderLimits, SlowOwnerIsReadLateAndOffTheCallersThread)
{
    x11::X11SelectionReader reader(limits(), {});
    ASSERT_TRUE(others.startOwner({"slow", "200", "0", "UTF8_STRING", "worth the wait"}));
    LateContent late;
    // Every answer takes longer than the caller waits.
    EXPECT_FALSE(reader.read(100ms, late.deliver()));
    ASSERT_TRUE(processEventsUntil([&] { return late.arrived(); }));
    EXPECT_EQ((*late.content)->string, QStringLiteral("worth the wait"));
}

TEST_F(SelectionReaderLimits, OwnerThatNeverAnswersIsGivenUpWithOneLine)
{
    korvalt::test::LogCapture log(x11::lcPasteboard().categoryName());
    x11::X11SelectionReader reader(limits(), {});
    ASSERT_TRUE(others.startOwner({"silent"}));
    LateContent late;
    EXPECT_FALSE(reader.read(0ms, late.deliver()));
    ASSERT_TRUE(processEventsUntil([&] { return !log.lines().isEmpty(); }));
    korvalt::test::drainMainQueue();
    EXPECT_FALSE(late.arrived());
    EXPECT_EQ(log.lines().size(), 1);

    // The reader is free for the next owner.
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "after the silence"));
    EXPECT_EQ(readFully(reader).value_or(PasteboardContent {}).string, QStringLiteral("after the silence"));
}

TEST_F(SelectionReaderLimits, NewerReadAbandonsOneStillWaiting)
{
    // So patient that only abandoning the first read can free the reader for the second in time.
    x11::X11SelectionReader::Limits patient = limits();
    patient.answerTimeout = 60s;
    patient.readTimeout = 60s;
    x11::X11SelectionReader reader(patient, {});
    ASSERT_TRUE(others.startOwner({"silent"}));
    LateContent abandoned;
    EXPECT_FALSE(reader.read(0ms, abandoned.deliver()));
    QProcess *silent = others.ownerProcess();
    ASSERT_TRUE(processEventsUntil([silent] { return silent->canReadLine(); })); // the read waits on it
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "new owner"));
    EXPECT_EQ(readFully(reader).value_or(PasteboardContent {}).string, QStringLiteral("new owner"));
    korvalt::test::drainMainQueue();
    EXPECT_FALSE(abandoned.arrived());
}

TEST_F(SelectionReaderLimits, OnlyTheFirstOfManyOfferedTypesAreLookedAt)
{
    x11::X11SelectionReader reader(limits(), {});
    ASSERT_TRUE(others.startOwner({"slow", "0", "20000", "UTF8_STRING", "one of twenty thousand"}));
    const std::optional<PasteboardContent> content = readFully(reader);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->string, QStringLiteral("one of twenty thousand"));
    EXPECT_EQ(content->types, QStringList {QStringLiteral("UTF8_STRING")});
}

} // namespace
