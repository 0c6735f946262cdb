#include "panel/TextTransform.h"

#include "support/IsolatedSettings.h"
#include "theme/LanguageManager.h"

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

using Result = std::optional<QString>;

struct Case {
    TextTransform transform;
    QString input;
    Result expected;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << qPrintable(rawValue(c.transform)) << "(\"" << qPrintable(c.input) << "\")";
}

class TransformCases : public ::testing::TestWithParam<Case> { };

const Result none = std::nullopt;

} // namespace

TEST_P(TransformCases, GivesTheExpectedResult)
{
    EXPECT_EQ(apply(GetParam().transform, GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CaseChanges, TransformCases,
    ::testing::Values(Case {TextTransform::uppercase, QStringLiteral("straße"), QStringLiteral("STRASSE")},
        Case {TextTransform::uppercase, QStringLiteral("ﬁx ǆ"), QStringLiteral("FIX Ǆ")},
        Case {TextTransform::lowercase, QStringLiteral("ÀÉÎ"), QStringLiteral("àéî")},
        Case {TextTransform::lowercase, QStringLiteral("ΣΑΣ ΟΔΟΣ. Σ Dİ"), QStringLiteral("σας οδος. σ di̇")},
        Case {TextTransform::titleCase, QStringLiteral("hello wORLD"), QStringLiteral("Hello World")},
        Case {TextTransform::titleCase, QStringLiteral(" één\tTWEE\ndrie  "), QStringLiteral(" Één\tTwee\nDrie  ")},
        Case {TextTransform::titleCase, QStringLiteral("ǆungla 𐐨𐐨"), QStringLiteral("ǅungla 𐐀𐐨")},
        Case {TextTransform::titleCase, QStringLiteral("ΣΑΣ"), QStringLiteral("Σας")},
        Case {TextTransform::uppercase, QString(), QString()}, Case {TextTransform::lowercase, QString(), QString()},
        Case {TextTransform::titleCase, QString(), QString()}));

INSTANTIATE_TEST_SUITE_P(Trim, TransformCases,
    ::testing::Values(
        Case {TextTransform::trim, QStringLiteral(" \t\n inner  text \r\n\t "), QStringLiteral("inner  text")},
        Case {TextTransform::trim, QStringLiteral("\u00a0\u2028\u2029\u0085\u000b\u000c\u3000x\u2003"),
            QStringLiteral("x")},
        Case {TextTransform::trim, QStringLiteral(" \t\n "), QString()},
        Case {TextTransform::trim, QStringLiteral("\u200bx\u200b"), QStringLiteral("\u200bx\u200b")},
        Case {TextTransform::trim, QString(), QString()}));

INSTANTIATE_TEST_SUITE_P(Json, TransformCases,
    ::testing::Values(Case {TextTransform::jsonFormat, QStringLiteral(R"({"b":1,"a":[1,2]})"),
                          QStringLiteral("{\n  \"a\" : [\n    1,\n    2\n  ],\n  \"b\" : 1\n}")},
        Case {TextTransform::jsonFormat, QStringLiteral(R"({"url":"https://x.org/a"})"),
            QStringLiteral("{\n  \"url\" : \"https:\\/\\/x.org\\/a\"\n}")},
        Case {TextTransform::jsonFormat, QStringLiteral(R"([{"z":{"y":null,"x":true}},"é\n\"q\"",-2.5,1e3])"),
            QStringLiteral("[\n  {\n    \"z\" : {\n      \"x\" : true,\n      \"y\" : null\n    }\n  },\n"
                           "  \"é\\n\\\"q\\\"\",\n  -2.5,\n  1000\n]")},
        Case {TextTransform::jsonFormat, QStringLiteral(R"(["\u0001\\/\ud83d\ude00"])"),
            QStringLiteral("[\n  \"\\u0001\\\\\\/\U0001F600\"\n]")},
        Case {TextTransform::jsonFormat, QStringLiteral("[]"), QStringLiteral("[]")},
        Case {TextTransform::jsonFormat, QStringLiteral(" {} "), QStringLiteral("{}")},
        Case {TextTransform::jsonFormat, QStringLiteral("42"), none},
        Case {TextTransform::jsonFormat, QStringLiteral("\"quoted\""), none},
        Case {TextTransform::jsonFormat, QStringLiteral("null"), none},
        Case {TextTransform::jsonFormat, QStringLiteral("This is a plain sentence."), none},
        Case {TextTransform::jsonFormat, QStringLiteral(R"({"a":1} trailing)"), none},
        Case {TextTransform::jsonFormat, QString(), none}));

INSTANTIATE_TEST_SUITE_P(Url, TransformCases,
    ::testing::Values(Case {TextTransform::urlEncode, QStringLiteral("a b&c=d/é"), QStringLiteral("a%20b&c=d/%C3%A9")},
        Case {TextTransform::urlEncode, QStringLiteral("!$&'()*+,-./:;=?@_~"), QStringLiteral("!$&'()*+,-./:;=?@_~")},
        Case {TextTransform::urlEncode, QStringLiteral("#%[]\"<>^`{|}\\\n😀"),
            QStringLiteral("%23%25%5B%5D%22%3C%3E%5E%60%7B%7C%7D%5C%0A%F0%9F%98%80")},
        Case {TextTransform::urlEncode, QString(), QString()},
        Case {TextTransform::urlEncode, QString(QChar(0xd800)), none},
        Case {TextTransform::urlDecode, QStringLiteral("a%20b&c=d/%C3%A9"), QStringLiteral("a b&c=d/é")},
        Case {TextTransform::urlDecode, QStringLiteral("1+1%3d2 é"), QStringLiteral("1+1=2 é")},
        Case {TextTransform::urlDecode, QStringLiteral("100%"), none},
        Case {TextTransform::urlDecode, QStringLiteral("%4"), none},
        Case {TextTransform::urlDecode, QStringLiteral("%zz"), none},
        Case {TextTransform::urlDecode, QStringLiteral("%C3"), none},
        Case {TextTransform::urlDecode, QStringLiteral("%FF%FE"), none},
        Case {TextTransform::urlDecode, QString(), QString()}));

INSTANTIATE_TEST_SUITE_P(Base64, TransformCases,
    ::testing::Values(Case {TextTransform::base64Encode, QStringLiteral("héllo"), QStringLiteral("aMOpbGxv")},
        Case {TextTransform::base64Encode, QStringLiteral("a"), QStringLiteral("YQ==")},
        Case {TextTransform::base64Encode, QString(1000, u'x').left(58),
            QString::fromLatin1(QByteArray(58, 'x').toBase64())},
        Case {TextTransform::base64Encode, QString(), QString()},
        Case {TextTransform::base64Encode, QString(QChar(0xdc00)), none},
        Case {TextTransform::base64Decode, QStringLiteral("aMOpbGxv"), QStringLiteral("héllo")},
        Case {TextTransform::base64Decode, QStringLiteral("YQ=="), QStringLiteral("a")},
        Case {TextTransform::base64Decode, QStringLiteral("YQ"), none},
        Case {TextTransform::base64Decode, QStringLiteral("YQ="), none},
        Case {TextTransform::base64Decode, QStringLiteral("aMOp bGxv"), none},
        Case {TextTransform::base64Decode, QStringLiteral("aMOp\nbGxv"), none},
        Case {TextTransform::base64Decode, QStringLiteral("aM=pbGxv"), none},
        Case {TextTransform::base64Decode, QStringLiteral("a-_b"), none},
        Case {TextTransform::base64Decode, QStringLiteral("/w=="), none}, // the byte 0xFF is not UTF-8
        Case {TextTransform::base64Decode, QStringLiteral("not base64!"), none},
        Case {TextTransform::base64Decode, QString(), QString()}));

INSTANTIATE_TEST_SUITE_P(Diacritics, TransformCases,
    ::testing::Values(
        Case {TextTransform::removeDiacritics, QStringLiteral("crème brûlée"), QStringLiteral("creme brulee")},
        Case {TextTransform::removeDiacritics, QStringLiteral("Ñandú ÅNGSTRÖM"), QStringLiteral("Nandu ANGSTROM")},
        Case {TextTransform::removeDiacritics, QStringLiteral("e\u0301 1+1 ø ß"), QStringLiteral("e 1+1 ø ß")},
        Case {TextTransform::removeDiacritics, QStringLiteral("한국어 नमस्ते"), QStringLiteral("한국어 नमस्ते")},
        Case {TextTransform::removeDiacritics, QString(), QString()}));

TEST(TextTransformTest, CasesComeInMenuOrderWithTheirNamesSymbolsAndTitles)
{
    test::IsolatedSettings settings;
    LanguageManager::shared().setCurrentLanguage(AppLanguage::en);
    const struct {
        const char *raw = nullptr;
        const char *symbol = nullptr;
        const char *title = nullptr;
    } table[] = {
        {"uppercase", "textformat.size.larger", "UPPERCASE"},
        {"lowercase", "textformat.size.smaller", "lowercase"},
        {"titleCase", "textformat", "Title Case"},
        {"trim", "scissors", "Trim Whitespace"},
        {"jsonFormat", "curlybraces", "Format JSON"},
        {"urlEncode", "link", "Encode URL"},
        {"urlDecode", "link.badge.plus", "Decode URL"},
        {"base64Encode", "lock.shield", "Encode Base64"},
        {"base64Decode", "lock.open", "Decode Base64"},
        {"removeDiacritics", "character", "Remove Accents"},
    };
    ASSERT_EQ(std::size(table), allTextTransforms.size());
    for (std::size_t i = 0; i < allTextTransforms.size(); ++i) {
        const TextTransform transform = allTextTransforms.at(i);
        EXPECT_EQ(rawValue(transform), QLatin1String(table[i].raw));
        EXPECT_STREQ(icon(transform).name(), table[i].symbol);
        EXPECT_EQ(title(transform), QString::fromUtf8(table[i].title));
        EXPECT_EQ(textTransformFromRaw(rawValue(transform)), transform);
    }
    LanguageManager::shared().setCurrentLanguage(AppLanguage::es);
    EXPECT_NE(title(TextTransform::trim), QStringLiteral("Trim Whitespace"));
    LanguageManager::shared().setCurrentLanguage(AppLanguage::system);
}

TEST(TextTransformTest, OnlyExactCaseNamesMakeAValue)
{
    for (const char *raw : {"Uppercase", "uppercase ", "", "json", "base64decode"})
        EXPECT_EQ(textTransformFromRaw(QString::fromLatin1(raw)), std::nullopt) << raw;
}

TEST(TextTransformTest, Base64AndUrlRoundTripAnyText)
{
    const QString texts[]
        = {QString(), QStringLiteral("plain"), QStringLiteral("😀 ünï €\n\t%+/="), QString(4096, QChar(0x4e2d))};
    for (const QString &text : texts) {
        const Result encoded = apply(TextTransform::base64Encode, text);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(apply(TextTransform::base64Decode, *encoded), text);
        const Result escaped = apply(TextTransform::urlEncode, text);
        ASSERT_TRUE(escaped.has_value());
        EXPECT_EQ(apply(TextTransform::urlDecode, *escaped), text);
    }
}
