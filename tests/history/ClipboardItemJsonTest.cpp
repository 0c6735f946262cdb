#include "history/ClipboardItemJson.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

using namespace korvalt;
using Kind = ClipboardItem::Kind;

namespace {

const QUuid fixtureId = QUuid::fromString(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
// 787873800.5 s after the reference date.
const QDateTime fixtureDate = QDateTime::fromString(QStringLiteral("2025-12-19T21:50:00.500Z"), Qt::ISODateWithMs);

ClipboardItem fixtureEntry(Kind kind = Kind::text)
{
    ClipboardItem item;
    item.id = fixtureId;
    item.date = fixtureDate;
    item.kind = kind;
    return item;
}

QByteArray head(const char *kind, const char *flags = R"("pinned":false,"locked":false)")
{
    return QByteArray(R"({"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","date":787873800.5,"kind":")") + kind + "\","
        + flags;
}

struct EncodeCase {
    const char *name;
    std::function<ClipboardItem()> make;
    QByteArray json;
    friend void PrintTo(const EncodeCase &c, std::ostream *out) { *out << c.name; }
};

class EntryEncoding : public ::testing::TestWithParam<EncodeCase> { };

} // namespace

TEST_P(EntryEncoding, WritesTheFixtureAndReadsItBack)
{
    const ClipboardItem item = GetParam().make();
    EXPECT_EQ(encodeItem(item), GetParam().json);
    QString error;
    EXPECT_EQ(decodeItem(GetParam().json, &error), item) << qPrintable(error);
}

// Clipboard text can hold a lone surrogate; the file gets valid UTF-8 with the replacement character.
TEST(EntryEncodingOfBrokenText, LoneSurrogatesBecomeReplacementCharacters)
{
    ClipboardItem item = fixtureEntry();
    item._text = QString(QChar(0xD800)) + QStringLiteral("a\"") + QChar(0xDC00);
    EXPECT_EQ(encodeItem(item), head("text") + R"(,"text":"�a\"�","isEncrypted":false})");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EntryEncoding,
    ::testing::Values(EncodeCase {"PlainTextLeavesSealedFieldsOut",
                          [] {
                              ClipboardItem item = fixtureEntry();
                              item._text = QStringLiteral("say \"hi\"\\\n\t\u0001 caf\u00e9 \U0001F600 a/b");
                              return item;
                          },
                          head("text") + R"(,"text":"say \"hi\"\\\n\t\u0001 café 😀 a/b","isEncrypted":false})"},
        EncodeCase {"FileEntryCarriesNameAndURL",
            [] {
                ClipboardItem item = fixtureEntry(Kind::file);
                item.pinned = true;
                item._text = QStringLiteral("report 1.pdf");
                item._fileURL = QUrl(QStringLiteral("file:///home/ana/report%201.pdf"));
                return item;
            },
            head("file", R"("pinned":true,"locked":false)")
                + R"(,"text":"report 1.pdf","fileURL":"file:///home/ana/report%201.pdf","isEncrypted":false})"},
        EncodeCase {"ImageBytesInStandardBase64",
            [] {
                ClipboardItem item = fixtureEntry(Kind::image);
                item._imageData = QByteArray("\xfb\xff\xbf\x00\x01", 5);
                return item;
            },
            head("image") + R"(,"imageData":"+/+/AAE=","isEncrypted":false})"},
        EncodeCase {"SealedEntryWritesOnlyTheSealedFields",
            [] {
                ClipboardItem item = fixtureEntry(Kind::all);
                item.locked = true;
                item.isEncrypted = true;
                item.encryptedText = QByteArray("a");
                item.encryptedImageData = QByteArray("ab");
                item.encryptedFileURL = QByteArray("");
                return item;
            },
            head("all", R"("pinned":false,"locked":true)")
                + R"(,"encryptedText":"YQ==","encryptedImageData":"YWI=","encryptedFileURL":"","isEncrypted":true})"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EntryDecoding, AcceptsAnyKeyOrderLowerCaseIdsNullsEscapesAndUnknownKeys)
{
    const QByteArray json = R"( [ { "isEncrypted" : false , "extra" : {"a":[1,2,{"b":null}],"c":"\u00e9"},
        "kind":"link", "text":"caf\u00e9 \ud83d\ude00 \/x", "imageData": null, "fileURL": null,
        "locked":false, "pinned":true, "date": 787873800.5, "id":"6ba7b810-9dad-11d1-80b4-00c04fd430c8" } ] )";
    const DecodedItems decoded = decodeItems(json);
    ASSERT_TRUE(decoded.items) << qPrintable(decoded.error);
    ASSERT_EQ(decoded.items->size(), 1);
    const ClipboardItem &item = decoded.items->front();
    EXPECT_EQ(item.id, fixtureId);
    EXPECT_EQ(item.date, fixtureDate);
    EXPECT_EQ(item.kind, Kind::link);
    EXPECT_TRUE(item.pinned);
    EXPECT_EQ(item._text, QStringLiteral("caf\u00e9 \U0001F600 /x"));
    EXPECT_FALSE(item._imageData);
    EXPECT_FALSE(item._fileURL);
    EXPECT_TRUE(encodeItem(item)->startsWith(R"({"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8")"));
}

TEST(EntryDecoding, DatesKeepMillisecondsAcrossARoundTrip)
{
    ClipboardItem item = fixtureEntry();
    for (const char *iso : {"2001-01-01T00:00:00.000Z", "1999-12-31T23:59:59.999Z", "2026-12-18T22:30:00.123Z"}) {
        item.date = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
        EXPECT_EQ(decodeItem(*encodeItem(item))->date, item.date) << iso;
    }
    EXPECT_EQ(decodeItem(head("text") + R"(,"isEncrypted":false,"date":0})")->date,
        QDateTime::fromString(QStringLiteral("2001-01-01T00:00:00Z"), Qt::ISODate));
}

TEST(ArrayEncoding, IsCompactInListOrder)
{
    EXPECT_EQ(encodeItems({}), QByteArray("[]"));
    ClipboardItem second = fixtureEntry();
    second.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000AB"));
    const QByteArray json = *encodeItems({fixtureEntry(), second});
    EXPECT_TRUE(json.startsWith("[{\"id\":\"6BA7B810"));
    EXPECT_TRUE(json.contains("},{\"id\":\"00000000-0000-0000-0000-0000000000AB\""));
    EXPECT_TRUE(json.endsWith("}]"));
    EXPECT_FALSE(json.contains(' '));
    EXPECT_EQ(decodeItems(json).items, (QList<ClipboardItem> {fixtureEntry(), second}));
}

TEST(ArrayEncoding, AnEntryWithoutAValidDateCannotBeWritten)
{
    ClipboardItem item = fixtureEntry();
    item.date = QDateTime();
    EXPECT_FALSE(encodeItems({fixtureEntry(), item}));
}

namespace {

struct DecodeFailure {
    const char *name;
    QByteArray json;
    const char *reason; // part of the error description
    friend void PrintTo(const DecodeFailure &c, std::ostream *out) { *out << c.name; }
};

class ArrayDecodingFailure : public ::testing::TestWithParam<DecodeFailure> { };

QByteArray valid = head("text") + R"(,"isEncrypted":false})";

QByteArray entryWith(const char *members)
{
    return "[" + valid + "," + head("text") + "," + members + "}]";
}

// An image value long enough to be decoded after the parse, with `flaw` written at `at` (no flaw: "").
QByteArray largeImageEntry(const char *flaw = "", qsizetype at = 0)
{
    QByteArray base64 = QByteArray(300001, 'x').toBase64(); // ends in "=="
    base64.replace(at, qsizetype(std::strlen(flaw)), flaw);
    return entryWith(QByteArray(R"("isEncrypted":false,"imageData":")" + base64 + '"').constData());
}

QByteArray deepNesting(int depth)
{
    return "[" + head("text") + R"(,"isEncrypted":false,"x":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}]";
}

// A copy of the bytes that ends where an inaccessible page begins: reading past the end crashes.
class GuardedBytes {
public:
    explicit GuardedBytes(const QByteArray &bytes)
    {
        const auto page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = std::size_t(bytes.size()) / page + 1;
        m_mapped = (dataPages + 1) * page;
        m_base
            = static_cast<char *>(mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (m_base == MAP_FAILED)
            std::abort();
        char *const guard = m_base + dataPages * page;
        mprotect(guard, page, PROT_NONE);
        m_view = QByteArrayView(guard - bytes.size(), bytes.size());
        std::memcpy(guard - bytes.size(), bytes.constData(), std::size_t(bytes.size()));
    }
    ~GuardedBytes() { munmap(m_base, m_mapped); }
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;

    QByteArrayView view() const { return m_view; }

private:
    char *m_base = nullptr;
    std::size_t m_mapped = 0;
    QByteArrayView m_view;
};

} // namespace

TEST_P(ArrayDecodingFailure, FailsTheWholeArrayWithADescription)
{
    const GuardedBytes input(GetParam().json);
    const DecodedItems decoded = decodeItems(input.view());
    EXPECT_FALSE(decoded.items);
    EXPECT_TRUE(decoded.error.contains(QLatin1String(GetParam().reason))) << qPrintable(decoded.error);
}

INSTANTIATE_TEST_SUITE_P(BadInput, ArrayDecodingFailure,
    ::testing::Values(
        DecodeFailure {"MissingIsEncrypted", "[" + valid + "," + head("text") + "}]", "\"isEncrypted\" is missing"},
        DecodeFailure {"MissingId", R"([{"date":1,"kind":"text","pinned":false,"locked":false,"isEncrypted":false}])",
            "\"id\" is missing"},
        DecodeFailure {
            "KindInWrongCase", "[" + head("Text") + R"(,"isEncrypted":false}])", "\"kind\" is not a known kind"},
        DecodeFailure {
            "UnknownKind", "[" + head("picture") + R"(,"isEncrypted":false}])", "\"kind\" is not a known kind"},
        DecodeFailure {"RequiredNull", entryWith(R"("isEncrypted":null)"), "\"isEncrypted\" is not a Boolean"},
        DecodeFailure {"BoolAsNumber", entryWith(R"("isEncrypted":0)"), "\"isEncrypted\" is not a Boolean"},
        DecodeFailure {"BoolAsString", entryWith(R"("isEncrypted":"false")"), "\"isEncrypted\" is not a Boolean"},
        DecodeFailure {"DateAsString",
            R"([{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","date":"2025","kind":"text","pinned":false,"locked":false,"isEncrypted":false}])",
            "\"date\" is not a number"},
        DecodeFailure {"HugeDate", entryWith(R"("isEncrypted":false,"date":1e300)"), "\"date\" is out of range"},
        DecodeFailure {"OverflowingNumber", entryWith(R"("isEncrypted":false,"date":1e400)"), "number out of range"},
        DecodeFailure {
            "MalformedNumber", entryWith(R"("isEncrypted":false,"date":01)"), "expected ',' or '}' in an entry"},
        DecodeFailure {"InvalidUuid", entryWith(R"("isEncrypted":false,"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430CX")"),
            "\"id\" is not a UUID"},
        DecodeFailure {"UuidWithBraces",
            entryWith(R"("isEncrypted":false,"id":"{6BA7B810-9DAD-11D1-80B4-00C04FD430C}")"), "\"id\" is not a UUID"},
        DecodeFailure {"UuidAsNumber", entryWith(R"("isEncrypted":false,"id":5)"), "\"id\" is not a string"},
        DecodeFailure {"TextAsNumber", entryWith(R"("isEncrypted":false,"text":5)"), "\"text\" is not a string"},
        DecodeFailure {"Base64WithoutPadding", entryWith(R"("isEncrypted":false,"imageData":"YQ")"),
            "\"imageData\" is not valid Base64"},
        DecodeFailure {"Base64OutsideAlphabet", entryWith(R"("isEncrypted":false,"encryptedText":"YQ-_")"),
            "\"encryptedText\" is not valid Base64"},
        DecodeFailure {"Base64OutsideAlphabetFirstInAnEarlierQuad",
            entryWith(R"("isEncrypted":false,"imageData":"-WJjYWJj")"), "\"imageData\" is not valid Base64"},
        DecodeFailure {"Base64OutsideAlphabetLastInAnEarlierQuad",
            entryWith(R"("isEncrypted":false,"imageData":"YWJ.YWJj")"), "\"imageData\" is not valid Base64"},
        DecodeFailure {"Base64PaddingInside", entryWith(R"("isEncrypted":false,"imageData":"Y=Q=")"),
            "\"imageData\" is not valid Base64"},
        DecodeFailure {"Base64WithLineBreak", entryWith(R"("isEncrypted":false,"imageData":"YWJj\nYWJj")"),
            "\"imageData\" is not valid Base64"},
        DecodeFailure {
            "LargeBase64OutsideAlphabet", largeImageEntry("-", 250001), "entry 1: \"imageData\" is not valid Base64"},
        DecodeFailure {"LargeBase64WithoutPadding", largeImageEntry("", 0).replace("==\"", "\""),
            "entry 1: \"imageData\" is not valid Base64"},
        DecodeFailure {"EmptyURL", entryWith(R"("isEncrypted":false,"fileURL":"")"), "\"fileURL\" is not a URL"},
        DecodeFailure {
            "UnparsableURL", entryWith(R"("isEncrypted":false,"fileURL":"http://[::1")"), "\"fileURL\" is not a URL"},
        DecodeFailure {"UnescapedControlCharacter", entryWith("\"isEncrypted\":false,\"text\":\"a\tb\""),
            "control character in a string"},
        DecodeFailure {
            "InvalidUtf8", entryWith("\"isEncrypted\":false,\"text\":\"\xc3\x28\""), "invalid UTF-8 in a string"},
        DecodeFailure {
            "LoneSurrogate", entryWith(R"("isEncrypted":false,"text":"\ud800x")"), "unpaired surrogate in a string"},
        DecodeFailure {"BadEscape", entryWith(R"("isEncrypted":false,"text":"\q")"), "invalid escape in a string"},
        DecodeFailure {"TopLevelObject", valid, "expected an array of entries"},
        DecodeFailure {"ArrayOfArrays", "[[" + valid + "]]", "is not an object"},
        DecodeFailure {"Truncated", "[" + valid.left(valid.size() - 9), "unterminated string"},
        DecodeFailure {"EndsAfterBackslashInText", entryWith(R"("isEncrypted":false,"text":"a\"b\)").chopped(2),
            "unterminated string"},
        DecodeFailure {"EndsAfterBackslashInKey", "[" + head("text") + R"(,"is\"\)", "unterminated string"},
        DecodeFailure {
            "EndsAfterBackslashInSkippedValue", entryWith(R"("x":[["\"\)").chopped(2), "unterminated string"},
        DecodeFailure {"TrailingComma", "[" + valid + ",]", "is not an object"},
        DecodeFailure {"TrailingGarbage", "[" + valid + "]x", "unexpected data after the array"},
        DecodeFailure {"Empty", "", "expected an array of entries"},
        DecodeFailure {"DeepNesting", deepNesting(100000), "nesting too deep"}),
    [](const auto &info) { return std::string(info.param.name); });

// Large values are decoded apart from the rest of their entry; each must land in its own entry and field.
TEST(ArrayDecoding, LargeValuesComeBackInTheirOwnEntriesAndFields)
{
    QList<ClipboardItem> items;
    for (int i = 0; i < 9; ++i) {
        const qsizetype size = i % 3 == 0 ? 100 : 200000 + 1000 * i;
        ClipboardItem item = ClipboardItem::makeImage(QByteArray(size, char('a' + i)));
        if (i % 4 == 1)
            item.encryptedImageData = QByteArray(size + 7, char('A' + i));
        items.append(item);
    }
    items.insert(4, ClipboardItem::makeText(QStringLiteral("between")));
    const DecodedItems decoded = decodeItems(*encodeItems(items));
    ASSERT_TRUE(decoded.items) << qPrintable(decoded.error);
    EXPECT_EQ(*decoded.items, items);
}

// A key given twice keeps its last value, however large the first one was.
TEST(ArrayDecoding, ALaterValueOfTheSameKeyWinsOverALargeEarlierOne)
{
    const QByteArray large = *encodeItems({ClipboardItem::makeImage(QByteArray(300000, 'x'))});
    for (const QByteArray &later : {QByteArray("null"), QByteArray(R"("YQ==")")}) {
        QByteArray json = large;
        json.insert(json.lastIndexOf('}'), ",\"imageData\":" + later);
        const DecodedItems decoded = decodeItems(json);
        ASSERT_TRUE(decoded.items) << qPrintable(decoded.error);
        const std::optional<QByteArray> expected = later == "null" ? std::nullopt : std::optional(QByteArray("a"));
        EXPECT_EQ(decoded.items->front()._imageData, expected) << later.constData();
    }
}

TEST(ArrayDecoding, ModerateNestingInUnknownMembersIsSkipped)
{
    const DecodedItems decoded = decodeItems(deepNesting(64));
    EXPECT_TRUE(decoded.items) << qPrintable(decoded.error);
}
