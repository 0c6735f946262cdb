#include "panel/TextTransform.h"

#include "history/ClipboardItem.h"
#include "history/ClipboardItemJson.h"
#include "theme/LanguageManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace korvalt {

namespace {

struct TransformInfo {
    const char *raw;
    Symbol symbol;
};

constexpr std::array<TransformInfo, allTextTransforms.size()> infos {{
    {"uppercase", "textformat.size.larger"},
    {"lowercase", "textformat.size.smaller"},
    {"titleCase", "textformat"},
    {"trim", "scissors"},
    {"jsonFormat", "curlybraces"},
    {"urlEncode", "link"},
    {"urlDecode", "link.badge.plus"},
    {"base64Encode", "lock.shield"},
    {"base64Decode", "lock.open"},
    {"removeDiacritics", "character"},
}};

const TransformInfo &infoOf(TextTransform transform)
{
    return infos.at(static_cast<std::size_t>(transform));
}

// A text with a lone surrogate has no UTF-8 form; encoding it would smuggle in replacement characters.
bool isWellFormed(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            return false;
    }
    return true;
}

bool isTrimmed(QChar c)
{
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return c == u'\t' || (c >= u'\n' && c <= u'\r') || c == QChar(0x85);
    }
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool isCasedLetter(QChar c)
{
    return c.isLetter() && (c.isLower() || c.isUpper() || c.isTitleCase());
}

// Lower case of text[begin, end), with the one contextual rule of the default mapping: a capital
// sigma that ends a word (a cased letter before it, none after it) becomes the final sigma. The
// context reaches past the range, so a word's tail is mapped as part of its word.
QString lowerCased(const QString &text, qsizetype begin, qsizetype end)
{
    constexpr char16_t capitalSigma = 0x03a3;
    QString result;
    qsizetype chunk = begin;
    for (qsizetype i = begin; i < end; ++i) {
        if (text.at(i) != QChar(capitalSigma))
            continue;
        result.append(text.mid(chunk, i - chunk).toLower());
        qsizetype before = i - 1;
        while (before >= 0 && text.at(before).category() == QChar::Mark_NonSpacing)
            --before;
        qsizetype after = i + 1;
        while (after < text.size() && text.at(after).category() == QChar::Mark_NonSpacing)
            ++after;
        const bool final
            = before >= 0 && isCasedLetter(text.at(before)) && !(after < text.size() && isCasedLetter(text.at(after)));
        result.append(QChar(final ? char16_t(0x03c2) : char16_t(0x03c3)));
        chunk = i + 1;
    }
    result.append(text.mid(chunk, end - chunk).toLower());
    return result;
}

// The first character of each word (a run between blanks, tabs and line breaks) in title case, the
// rest of the word in lower case.
QString titleCased(const QString &text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result.append(text.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate();
        const qsizetype firstLength = pair ? 2 : 1;
        const char32_t first = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        result.append(QString::fromUcs4(std::array {QChar::toTitleCase(first)}.data(), 1));
        result.append(lowerCased(text, i + firstLength, end));
        i = end;
    }
    return result;
}

bool isQueryAllowed(char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
        return true;
    static constexpr std::string_view allowed = "!$&'()*+,-./:;=?@_~";
    return allowed.find(byte) != std::string_view::npos;
}

std::optional<QString> urlEncoded(const QString &text)
{
    if (!isWellFormed(text))
        return std::nullopt;
    static constexpr char hex[] = "0123456789ABCDEF";
    QString result;
    for (const char byte : text.toUtf8()) {
        if (isQueryAllowed(byte)) {
            result.append(QLatin1Char(byte));
        } else {
            const auto value = static_cast<unsigned char>(byte);
            result.append(u'%');
            result.append(QLatin1Char(hex[value >> 4]));
            result.append(QLatin1Char(hex[value & 0xf]));
        }
    }
    return result;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<QString> urlDecoded(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%') {
            decoded.append(bytes.at(i));
            continue;
        }
        const int high = i + 1 < bytes.size() ? hexValue(bytes.at(i + 1)) : -1;
        const int low = i + 2 < bytes.size() ? hexValue(bytes.at(i + 2)) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded.append(static_cast<char>((high << 4) | low));
        i += 2;
    }
    return decodeUtf8(decoded);
}

std::optional<QString> base64Encoded(const QString &text)
{
    if (!isWellFormed(text))
        return std::nullopt;
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Standard alphabet, padded to a multiple of four, padding only at the end: anything else is refused.
bool isStrictBase64(QStringView text)
{
    if (text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    while (padding < 2 && padding < text.size() && text.at(text.size() - 1 - padding) == u'=')
        ++padding;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool inAlphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'+' || c == u'/';
        if (!inAlphabet)
            return false;
    }
    return true;
}

std::optional<QString> base64Decoded(const QString &text)
{
    if (!isStrictBase64(text))
        return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return decodeUtf8(*result);
}

// Marks of the combining-diacritics blocks; other scripts' combining signs (Indic vowel signs, ...)
// carry letters, not accents, and stay.
bool isDiacritic(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036f) || (c >= 0x1ab0 && c <= 0x1aff) || (c >= 0x1dc0 && c <= 0x1dff)
        || (c >= 0x20d0 && c <= 0x20ff) || (c >= 0xfe20 && c <= 0xfe2f);
}

QString withoutDiacritics(const QString &text)
{
    const QList<uint> decomposed = text.normalized(QString::NormalizationForm_D).toUcs4();
    QList<char32_t> kept;
    kept.reserve(decomposed.size());
    for (const uint c : decomposed) {
        if (!isDiacritic(c))
            kept.append(c);
    }
    return QString::fromUcs4(kept.constData(), kept.size()).normalized(QString::NormalizationForm_C);
}

// The history codec's string literal, with slashes escaped as well.
void writeJSONString(const QString &text, QByteArray &out)
{
    QByteArray literal;
    appendJsonString(literal, text);
    out.append(literal.replace('/', "\\/"));
}

void writeJSONNumber(double number, QByteArray &out)
{
    // Whole numbers that a double holds exactly keep their integer form.
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) <= exactLimit)
        out.append(QByteArray::number(static_cast<qint64>(number)));
    else
        out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
}

void writeJSONValue(const QJsonValue &value, int depth, QByteArray &out);

void indent(int depth, QByteArray &out)
{
    out.append(qsizetype(depth) * 2, ' ');
}

void writeJSONArray(const QJsonArray &array, int depth, QByteArray &out)
{
    if (array.isEmpty()) {
        out.append("[]");
        return;
    }
    out.append("[\n");
    for (qsizetype i = 0; i < array.size(); ++i) {
        indent(depth + 1, out);
        writeJSONValue(array.at(i), depth + 1, out);
        out.append(i + 1 < array.size() ? ",\n" : "\n");
    }
    indent(depth, out);
    out.append(']');
}

void writeJSONObject(const QJsonObject &object, int depth, QByteArray &out)
{
    if (object.isEmpty()) {
        out.append("{}");
        return;
    }
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end()); // code-unit order
    out.append("{\n");
    for (qsizetype i = 0; i < keys.size(); ++i) {
        indent(depth + 1, out);
        writeJSONString(keys.at(i), out);
        out.append(" : ");
        writeJSONValue(object.value(keys.at(i)), depth + 1, out);
        out.append(i + 1 < keys.size() ? ",\n" : "\n");
    }
    indent(depth, out);
    out.append('}');
}

void writeJSONValue(const QJsonValue &value, int depth, QByteArray &out)
{
    switch (value.type()) {
    case QJsonValue::Object:
        writeJSONObject(value.toObject(), depth, out);
        break;
    case QJsonValue::Array:
        writeJSONArray(value.toArray(), depth, out);
        break;
    case QJsonValue::String:
        writeJSONString(value.toString(), out);
        break;
    case QJsonValue::Double:
        writeJSONNumber(value.toDouble(), out);
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    }
}

} // namespace

QString rawValue(TextTransform transform)
{
    return QString::fromLatin1(infoOf(transform).raw);
}

std::optional<TextTransform> textTransformFromRaw(QStringView raw)
{
    for (const TextTransform transform : allTextTransforms) {
        if (raw == QLatin1String(infoOf(transform).raw))
            return transform;
    }
    return std::nullopt;
}

QString title(TextTransform transform)
{
    const QString key = QStringLiteral("transform.") + rawValue(transform);
    return localized(key);
}

Symbol icon(TextTransform transform)
{
    return infoOf(transform).symbol;
}

std::optional<QString> formatJSON(const QString &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QByteArray out;
    if (document.isObject())
        writeJSONObject(document.object(), 0, out);
    else if (document.isArray())
        writeJSONArray(document.array(), 0, out);
    else
        return std::nullopt;
    return QString::fromUtf8(out);
}

std::optional<QString> apply(TextTransform transform, const QString &text)
{
    switch (transform) {
    case TextTransform::uppercase:
        return text.toUpper();
    case TextTransform::lowercase:
        return lowerCased(text, 0, text.size());
    case TextTransform::titleCase:
        return titleCased(text);
    case TextTransform::trim:
        return trimmed(text);
    case TextTransform::jsonFormat:
        return formatJSON(text);
    case TextTransform::urlEncode:
        return urlEncoded(text);
    case TextTransform::urlDecode:
        return urlDecoded(text);
    case TextTransform::base64Encode:
        return base64Encoded(text);
    case TextTransform::base64Decode:
        return base64Decoded(text);
    case TextTransform::removeDiacritics:
        return withoutDiacritics(text);
    }
    return std::nullopt;
}

} // namespace korvalt
