#include "platform/fake/FakePasteboard.h"
#include "platform/x11/QtPasteboard.h"

#include "support/EventLoop.h"
#include "support/ExternalClipboard.h"
#include "support/Images.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvalt::platform;
using korvalt::test::processEventsUntil;

namespace {

struct Backend {
    const char *name;
    std::function<std::unique_ptr<Pasteboard>()> make;
};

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

TEST_P(PasteboardContract, StringReadsBackAsTheStringType)
{
    writeAndSettle([&] { pasteboard->setString(QStringLiteral("grüße\nline two")); });
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::string));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("grüße\nline two"));
    EXPECT_TRUE(pasteboard->fileURLs().isEmpty());
    EXPECT_FALSE(pasteboard->imageData());
}

TEST_P(PasteboardContract, ImageReadsBackDecodable)
{
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(Qt::red);
    writeAndSettle([&] { pasteboard->writeImage(image); });
    const auto bytes = pasteboard->imageData();
    ASSERT_TRUE(bytes);
    const QImage decoded = QImage::fromData(*bytes);
    EXPECT_EQ(decoded.size(), QSize(7, 5));
    EXPECT_EQ(decoded.pixelColor(3, 3), QColor(Qt::red));
}

TEST_P(PasteboardContract, FileURLReadsBackAsAFile)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/report 1.pdf"));
    writeAndSettle([&] { pasteboard->writeFileURL(file); });
    EXPECT_TRUE(pasteboard->types().contains(PasteboardType::fileURL));
    EXPECT_EQ(pasteboard->fileURLs(), QList<QUrl> {file});
}

TEST_P(PasteboardContract, ClearLeavesNothing)
{
    writeAndSettle([&] { pasteboard->setString(QStringLiteral("soon gone")); });
    writeAndSettle([&] { pasteboard->clearContents(); });
    EXPECT_FALSE(pasteboard->string().value_or(QString()).contains(QStringLiteral("soon gone")));
    EXPECT_TRUE(pasteboard->fileURLs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PasteboardContract,
    ::testing::Values(Backend {"fake", [] { return std::make_unique<FakePasteboard>(); }},
        Backend {"x11", [] { return std::make_unique<x11::QtPasteboard>(); }}),
    [](const auto &info) { return std::string(info.param.name); });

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
    EXPECT_EQ(pasteboard.string(), QStringLiteral("second"));
}

TEST_F(QtPasteboardFromOthers, ReadsWhatXclipOffers)
{
    struct Case {
        const char *type;
        QByteArray bytes;
        std::function<void(x11::QtPasteboard &)> check;
    };
    const QByteArray png = korvalt::test::encodedImage({4, 3}, Qt::blue);
    const Case cases[] = {
        {"UTF8_STRING", "plain text", [](auto &p) { EXPECT_EQ(p.string(), QStringLiteral("plain text")); }},
        {"text/plain;charset=utf-8", "caf\xc3\xa9", [](auto &p) { EXPECT_EQ(p.string(), QStringLiteral("café")); }},
        {"text/plain;charset=utf-8", "bad \xff\xfe bytes", [](auto &p) { EXPECT_FALSE(p.string()); }},
        {"text/uri-list", "# comment\r\nfile:///etc/hosts\r\nhttps://example.org/\r\n",
            [](auto &p) { EXPECT_EQ(p.fileURLs(), QList<QUrl> {QUrl("file:///etc/hosts")}); }},
        {"text/uri-list", "https://example.org/\n", [](auto &p) { EXPECT_TRUE(p.fileURLs().isEmpty()); }},
        {"image/png", png,
            [](auto &p) {
                const auto bytes = p.imageData();
                ASSERT_TRUE(bytes);
                EXPECT_EQ(QImage::fromData(*bytes).size(), QSize(4, 3));
            }},
        {"image/png", "not an image at all",
            [](auto &p) { EXPECT_TRUE(QImage::fromData(p.imageData().value_or(QByteArray())).isNull()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.bytes.left(20).toStdString());
        ASSERT_TRUE(others.putWithXclip(QString::fromLatin1(c.type), c.bytes));
        c.check(pasteboard);
    }
}

TEST(QtPasteboardLimits, TextAboveTheLimitIsNotRead)
{
    x11::QtPasteboard pasteboard(16);
    korvalt::test::ExternalClipboard others {[&] { return pasteboard.changeCount(); }};
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "exactly 16 bytes"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("exactly 16 bytes"));
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "seventeen bytes!!"));
    EXPECT_FALSE(pasteboard.string());
}

TEST_F(QtPasteboardFromOthers, PasswordManagerHintReadsAsConcealed)
{
    ASSERT_TRUE(others.startOwner({"serve", "text/plain", "hunter2", "x-kde-passwordManagerHint", "secret"}));
    EXPECT_TRUE(pasteboard.types().contains(PasteboardType::concealed));

    ASSERT_TRUE(others.startOwner({"serve", "text/plain", "note", "x-kde-passwordManagerHint", "no"}));
    EXPECT_FALSE(pasteboard.types().contains(PasteboardType::concealed));
}

TEST_F(QtPasteboardFromOthers, SilentOwnerCostsOneTimeoutAndReadsAsNothing)
{
    ASSERT_TRUE(others.startOwner({"silent"}));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(pasteboard.types().isEmpty());
    EXPECT_FALSE(pasteboard.string());
    EXPECT_TRUE(pasteboard.fileURLs().isEmpty());
    EXPECT_FALSE(pasteboard.imageData());
    // Only the first read waits for the owner; the rest of the change answers at once.
    EXPECT_LT(elapsed.elapsed(), 2 * 6000);
}

} // namespace
