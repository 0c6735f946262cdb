#include "history/ClipboardItemJson.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <QStringEncoder>
#include <QtEndian>

namespace korvalt {

namespace {

// Seconds between the Unix epoch and the reference date 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateMSecs = 978307200000;
// About 300,000 years either way: beyond that a date is garbage, not a time.
constexpr double maximumDateSeconds = 1e13;
// Unknown members are skipped; their nesting is bounded so hostile input cannot exhaust the stack.
constexpr int maximumSkipDepth = 256;
// Byte values at least this long (images, mostly) are decoded after the parse, several at once.
constexpr qsizetype parallelDecodeSize = qsizetype(256) * 1024;
constexpr unsigned maximumDecodeThreads = 4;

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char hexDigits[] = "0123456789ABCDEF";

// ---- writing ----

qsizetype base64Size(qsizetype bytes)
{
    return (bytes + 2) / 3 * 4;
}

// Every 12-bit group maps to its two Base64 characters, so three input bytes take two lookups.
struct Base64PairTable {
    std::array<char, std::size_t {2} * 4096> pairs {};
    constexpr Base64PairTable()
    {
        for (std::size_t v = 0; v < 4096; ++v) {
            pairs[2 * v] = base64Alphabet[v >> 6];
            pairs[2 * v + 1] = base64Alphabet[v & 63];
        }
    }
};
constexpr Base64PairTable base64Pairs;

void appendBase64(QByteArray &out, const QByteArray &bytes)
{
    const qsizetype start = out.size();
    out.resize(start + base64Size(bytes.size()));
    char *dst = out.data() + start;
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.constData());
    const char *const pairs = base64Pairs.pairs.data();
    const qsizetype whole = bytes.size() / 3 * 3;
    for (qsizetype i = 0; i < whole; i += 3, dst += 4) {
        const unsigned v = unsigned(src[i]) << 16 | unsigned(src[i + 1]) << 8 | src[i + 2];
        std::memcpy(dst, pairs + std::size_t {2} * (v >> 12), 2);
        std::memcpy(dst + 2, pairs + std::size_t {2} * (v & 0xFFF), 2);
    }
    const qsizetype rest = bytes.size() - whole;
    if (rest == 0)
        return;
    const unsigned v = unsigned(src[whole]) << 16 | (rest == 2 ? unsigned(src[whole + 1]) << 8 : 0u);
    *dst++ = base64Alphabet[v >> 18];
    *dst++ = base64Alphabet[(v >> 12) & 63];
    *dst++ = rest == 2 ? base64Alphabet[(v >> 6) & 63] : '=';
    *dst = '=';
}

bool needsEscape(char16_t c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

char *writeEscape(char *dst, char16_t c)
{
    const auto twoCharacters = [&](char second) {
        *dst++ = '\\';
        *dst++ = second;
        return dst;
    };
    switch (c) {
    case '"':
        return twoCharacters('"');
    case '\\':
        return twoCharacters('\\');
    case '\b':
        return twoCharacters('b');
    case '\f':
        return twoCharacters('f');
    case '\n':
        return twoCharacters('n');
    case '\r':
        return twoCharacters('r');
    case '\t':
        return twoCharacters('t');
    default:
        dst[0] = '\\';
        dst[1] = 'u';
        dst[2] = '0';
        dst[3] = '0';
        dst[4] = hexDigits[c >> 4];
        dst[5] = hexDigits[c & 15];
        return dst + 6;
    }
}

} // namespace

// Converts straight from UTF-16 into the output, run by run between the characters that need an
// escape; those are ASCII, so a run never splits a surrogate pair.
void appendJsonString(QByteArray &out, QStringView text)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const auto escapes = std::count_if(begin, end, needsEscape);
    // UTF-8 takes at most three bytes per UTF-16 unit; an escape at most six instead of one.
    const qsizetype start = out.size();
    out.resize(start + 2 + 3 * text.size() + 5 * escapes);
    char *dst = out.data() + start;
    *dst++ = '"';
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const char16_t *run = begin;
    for (const char16_t *p = begin; escapes > 0 && p != end; ++p) {
        if (!needsEscape(*p))
            continue;
        dst = utf8.appendToBuffer(dst, QStringView(run, p));
        dst = writeEscape(dst, *p);
        run = p + 1;
    }
    dst = utf8.appendToBuffer(dst, QStringView(run, end));
    *dst++ = '"';
    out.truncate(dst - out.constData());
}

namespace {

template<std::size_t n> char *put(char *p, const char (&literal)[n])
{
    std::memcpy(p, literal, n - 1);
    return p + n - 1;
}

char *put(char *p, QByteArrayView bytes)
{
    std::memcpy(p, bytes.data(), std::size_t(bytes.size()));
    return p + bytes.size();
}

char *putHex(char *p, quint64 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        p[i] = hexDigits[value & 15];
    return p + digits;
}

// The 36-character upper-case form, bytes in RFC 4122 order.
char *putUuid(char *p, const QUuid &id)
{
    p = putHex(p, id.data1, 8);
    *p++ = '-';
    p = putHex(p, id.data2, 4);
    *p++ = '-';
    p = putHex(p, id.data3, 4);
    *p++ = '-';
    p = putHex(p, quint64(id.data4[0]) << 8 | id.data4[1], 4);
    *p++ = '-';
    for (int i = 2; i < 8; ++i)
        p = putHex(p, id.data4[i], 2);
    return p;
}

char *putDate(char *p, char *end, const QDateTime &date)
{
    const double seconds = double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
    return std::to_chars(p, end, seconds).ptr;
}

char *putBool(char *p, bool value)
{
    return value ? put(p, "true") : put(p, "false");
}

const QByteArray &kindValue(ClipboardItem::Kind kind)
{
    static const std::array<QByteArray, allKinds.size()> values = [] {
        std::array<QByteArray, allKinds.size()> names;
        for (const ClipboardItem::Kind each : allKinds)
            names[std::size_t(each)] = rawValue(each).toLatin1();
        return names;
    }();
    return values[std::size_t(kind)];
}

void appendBytes(QByteArray &out, const char *key, const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return;
    out += key;
    out += '"';
    appendBase64(out, *bytes);
    out += '"';
}

} // namespace

qsizetype estimatedJsonSize(const ClipboardItem &item)
{
    const auto bytes = [](const std::optional<QByteArray> &b) { return b ? base64Size(b->size()) + 24 : 0; };
    return 200 + (item._text ? item._text->size() + 16 : 0) + (item._fileURL ? 256 : 0) + bytes(item._imageData)
        + bytes(item.encryptedText) + bytes(item.encryptedImageData) + bytes(item.encryptedFileURL);
}

bool appendItem(QByteArray &out, const ClipboardItem &item)
{
    if (!item.date.isValid())
        return false;
    // The fixed members go through a small buffer: one append instead of a dozen.
    std::array<char, 160> head {};
    char *const end = head.data() + head.size();
    char *p = put(head.data(), "{\"id\":\"");
    p = putUuid(p, item.id);
    p = put(p, "\",\"date\":");
    p = putDate(p, end, item.date);
    p = put(p, ",\"kind\":\"");
    p = put(p, kindValue(item.kind));
    p = put(p, "\",\"pinned\":");
    p = putBool(p, item.pinned);
    p = put(p, ",\"locked\":");
    p = putBool(p, item.locked);
    out.append(head.data(), p - head.data());
    if (item._text) {
        out += ",\"text\":";
        appendJsonString(out, *item._text);
    }
    appendBytes(out, ",\"imageData\":", item._imageData);
    if (item._fileURL) {
        out += ",\"fileURL\":";
        appendJsonString(out, absoluteString(*item._fileURL));
    }
    appendBytes(out, ",\"encryptedText\":", item.encryptedText);
    appendBytes(out, ",\"encryptedImageData\":", item.encryptedImageData);
    appendBytes(out, ",\"encryptedFileURL\":", item.encryptedFileURL);
    out += item.isEncrypted ? ",\"isEncrypted\":true}" : ",\"isEncrypted\":false}";
    return true;
}

namespace {

// ---- reading ----

// One table per position in a quad, each holding the character's six bits already where they
// land in the quad's three output bytes when the word is stored as it is (no byte swap per quad);
// characters outside the alphabet carry a bit in the fourth byte, which a quad never fills.
constexpr std::uint32_t inOutputOrder(std::uint32_t quad)
{
    return qToBigEndian(quad << 8);
}
constexpr std::uint32_t base64Invalid = qToBigEndian(std::uint32_t {1});
struct Base64Tables {
    std::array<std::array<std::uint32_t, 256>, 4> shifted {};
    constexpr Base64Tables()
    {
        for (auto &table : shifted) {
            for (auto &v : table)
                v = base64Invalid;
        }
        for (unsigned i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(base64Alphabet[i]);
            for (unsigned position = 0; position < 4; ++position)
                shifted[position][c] = inOutputOrder(i << (18 - 6 * position));
        }
    }
};
constexpr Base64Tables base64Tables;

// Standard alphabet, "=" padding required, nothing else tolerated.
std::optional<QByteArray> decodeBase64(QByteArrayView in)
{
    const qsizetype n = in.size();
    if (n % 4 != 0)
        return std::nullopt;
    if (n == 0)
        return QByteArray("");
    const auto *src = reinterpret_cast<const unsigned char *>(in.data());
    const int padding = src[n - 1] == '=' ? (src[n - 2] == '=' ? 2 : 1) : 0;
    QByteArray out(n / 4 * 3 - padding, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    const auto &[t0, t1, t2, t3] = base64Tables.shifted;
    const qsizetype lastQuad = n - 4;
    std::uint32_t invalid = 0;
    // Every quad but the last is followed by at least one more output byte, so each may store
    // all four bytes of its word and let the next quad overwrite the fourth.
    for (qsizetype i = 0; i < lastQuad; i += 4, dst += 3) {
        const std::uint32_t v = t0[src[i]] | t1[src[i + 1]] | t2[src[i + 2]] | t3[src[i + 3]];
        invalid |= v;
        std::memcpy(dst, &v, 4);
    }
    const std::uint32_t v = t0[src[lastQuad]] | t1[src[lastQuad + 1]] | (padding == 2 ? 0 : t2[src[lastQuad + 2]])
        | (padding >= 1 ? 0 : t3[src[lastQuad + 3]]);
    if ((invalid | v) & base64Invalid)
        return std::nullopt;
    std::array<unsigned char, 4> last {};
    std::memcpy(last.data(), &v, 4);
    std::copy_n(last.begin(), 3 - padding, dst);
    return out;
}

std::optional<QUuid> parseUuid(QByteArrayView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QUuid::fromString(QLatin1StringView(text.data(), text.size()));
}

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A JSON string as it stands between its quotes; escapes are resolved only when present.
struct StringToken {
    QByteArrayView raw;
    bool escaped = false;
};

class Parser {
public:
    explicit Parser(QByteArrayView json)
        : m_begin(json.data())
        , m_p(json.data())
        , m_end(json.data() + json.size())
    {
    }

    DecodedItems items()
    {
        m_deferLargeBytes = true;
        QList<ClipboardItem> items;
        skipSpace();
        if (!consume('['))
            return failed(fail("expected an array of entries"));
        skipSpace();
        if (!consume(']')) {
            for (;;) {
                ClipboardItem item;
                if (!entry(item, items.size()))
                    return failed(false);
                items.append(std::move(item));
                skipSpace();
                if (consume(','))
                    continue;
                if (consume(']'))
                    break;
                return failed(fail("expected ',' or ']' after an entry"));
            }
        }
        if (!atEnd())
            return failed(fail("unexpected data after the array"));
        if (!decodeDeferred(items))
            return failed(false);
        return {std::move(items), {}};
    }

    std::optional<ClipboardItem> single(QString *error)
    {
        ClipboardItem item;
        const bool ok = entry(item, 0) && (atEnd() || fail("unexpected data after the entry"));
        if (error)
            *error = m_error;
        return ok ? std::optional(std::move(item)) : std::nullopt;
    }

private:
    enum Field { id, date, kind, pinned, locked, isEncrypted, requiredCount };
    static constexpr std::array<const char *, requiredCount> requiredNames
        = {"id", "date", "kind", "pinned", "locked", "isEncrypted"};

    using BytesField = std::optional<QByteArray> ClipboardItem::*;

    // A large Base64 value seen during the parse and decoded once the whole array has parsed.
    struct DeferredBytes {
        qsizetype entry;
        BytesField field;
        const char *key;
        QByteArrayView raw;
        const char *end; // where the parse stood, for the error
        std::optional<QByteArray> decoded;
    };

    DecodedItems failed(bool) { return {std::nullopt, m_error}; }

    // Decoding dominates a large history's load, and each value is independent of the others.
    bool decodeDeferred(QList<ClipboardItem> &items)
    {
        std::atomic<std::size_t> next = 0;
        const auto work = [&] {
            for (std::size_t job = next++; job < m_deferred.size(); job = next++)
                m_deferred[job].decoded = decodeBase64(m_deferred[job].raw);
        };
        const unsigned helpers
            = std::min<std::size_t>({m_deferred.size(), maximumDecodeThreads, std::thread::hardware_concurrency()});
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < helpers; ++i)
            threads.emplace_back(work);
        work();
        for (std::thread &thread : threads)
            thread.join();
        for (DeferredBytes &job : m_deferred) {
            if (!job.decoded) {
                m_entry = job.entry;
                m_p = job.end;
                return fail(QStringLiteral("\"%1\" is not valid Base64").arg(QLatin1String(job.key)));
            }
            items[job.entry].*job.field = std::move(job.decoded);
        }
        return true;
    }

    bool fail(const QString &message)
    {
        if (m_error.isEmpty()) {
            const QString where = m_entry >= 0 ? QStringLiteral("entry %1").arg(m_entry) : QStringLiteral("history");
            m_error = QStringLiteral("%1: %2 (offset %3)").arg(where, message).arg(m_p - m_begin);
        }
        return false;
    }
    bool fail(const char *message) { return fail(QString::fromLatin1(message)); }

    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool consume(char c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }

    bool consumeWord(const char *word)
    {
        const auto length = qsizetype(std::strlen(word));
        if (m_end - m_p < length || std::memcmp(m_p, word, length) != 0)
            return false;
        m_p += length;
        return true;
    }

    char peek() const { return m_p == m_end ? '\0' : *m_p; }

    bool string(StringToken &token)
    {
        if (!consume('"'))
            return fail("expected a string");
        const char *start = m_p;
        const auto *quote = static_cast<const char *>(std::memchr(m_p, '"', m_end - m_p));
        if (!quote)
            return fail("unterminated string");
        if (!std::memchr(start, '\\', quote - start)) {
            token = {QByteArrayView(start, quote - start), false};
            m_p = quote + 1;
            return true;
        }
        // A backslash takes the next byte with it, unless the input ends right after it.
        while (m_p != m_end && *m_p != '"')
            m_p += *m_p == '\\' && m_end - m_p >= 2 ? 2 : 1;
        if (m_p == m_end)
            return fail("unterminated string");
        token = {QByteArrayView(start, m_p - start), true};
        ++m_p;
        return true;
    }

    static bool hasControlCharacter(QByteArrayView bytes)
    {
        return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    }

    static std::optional<char32_t> hexQuad(const char *p)
    {
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p[i];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0)
                return std::nullopt;
            value = value << 4 | char32_t(digit);
        }
        return value;
    }

    // The string's bytes with escapes resolved, as UTF-8.
    bool unescape(const StringToken &token, QByteArray &out)
    {
        if (hasControlCharacter(token.raw))
            return fail("control character in a string");
        out.clear();
        out.reserve(token.raw.size());
        const char *p = token.raw.data();
        const char *const end = p + token.raw.size();
        while (p != end) {
            if (*p != '\\') {
                out += *p++;
                continue;
            }
            ++p; // the scanner guarantees a character after every backslash
            const char c = *p++;
            switch (c) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::optional<char32_t> unit = end - p >= 4 ? hexQuad(p) : std::nullopt;
                if (!unit)
                    return fail("invalid \\u escape");
                p += 4;
                char32_t cp = *unit;
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return fail("unpaired surrogate in a string");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    const std::optional<char32_t> low
                        = end - p >= 6 && p[0] == '\\' && p[1] == 'u' ? hexQuad(p + 2) : std::nullopt;
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return fail("unpaired surrogate in a string");
                    p += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return fail("invalid escape in a string");
            }
        }
        return true;
    }

    bool text(const StringToken &token, QString &out)
    {
        QByteArray unescaped;
        QByteArrayView bytes = token.raw;
        if (token.escaped) {
            if (!unescape(token, unescaped))
                return false;
            bytes = unescaped;
        } else if (hasControlCharacter(bytes)) {
            return fail("control character in a string");
        }
        std::optional<QString> decoded = decodeUtf8(bytes);
        if (!decoded)
            return fail("invalid UTF-8 in a string");
        out = std::move(*decoded);
        return true;
    }

    // Plain ASCII values (ids, kinds, Base64) are taken straight from the input when unescaped.
    bool rawBytes(const StringToken &token, QByteArray &storage, QByteArrayView &out)
    {
        if (!token.escaped) {
            out = token.raw;
            return true;
        }
        if (!unescape(token, storage))
            return false;
        out = storage;
        return true;
    }

    bool number(double &out)
    {
        const char *start = m_p;
        consume('-');
        if (!consume('0')) {
            if (peek() < '1' || peek() > '9')
                return fail("expected a number");
            while (peek() >= '0' && peek() <= '9')
                ++m_p;
        }
        if (consume('.')) {
            if (peek() < '0' || peek() > '9')
                return fail("invalid number");
            while (peek() >= '0' && peek() <= '9')
                ++m_p;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_p;
            if (peek() == '+' || peek() == '-')
                ++m_p;
            if (peek() < '0' || peek() > '9')
                return fail("invalid number");
            while (peek() >= '0' && peek() <= '9')
                ++m_p;
        }
        const auto result = std::from_chars(start, m_p, out);
        if (result.ec != std::errc() || result.ptr != m_p)
            return fail("number out of range");
        return true;
    }

    bool skipValue(int depth)
    {
        if (depth > maximumSkipDepth)
            return fail("nesting too deep");
        skipSpace();
        switch (peek()) {
        case '"': {
            StringToken token;
            QString ignored;
            return string(token) && text(token, ignored);
        }
        case '{':
        case '[': {
            const char close = *m_p++ == '{' ? '}' : ']';
            skipSpace();
            if (consume(close))
                return true;
            for (;;) {
                if (close == '}') {
                    StringToken key;
                    skipSpace();
                    if (!string(key))
                        return false;
                    skipSpace();
                    if (!consume(':'))
                        return fail("expected ':'");
                }
                if (!skipValue(depth + 1))
                    return false;
                skipSpace();
                if (consume(close))
                    return true;
                if (!consume(','))
                    return fail("expected ',' in a container");
            }
        }
        case 't':
            return consumeWord("true") || fail("invalid literal");
        case 'f':
            return consumeWord("false") || fail("invalid literal");
        case 'n':
            return consumeWord("null") || fail("invalid literal");
        default: {
            double ignored = 0;
            return number(ignored);
        }
        }
    }

    bool expectString(const char *key, StringToken &token)
    {
        if (peek() != '"')
            return fail(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
        return string(token);
    }

    bool boolean(const char *key, bool &out)
    {
        if (consumeWord("true"))
            out = true;
        else if (consumeWord("false"))
            out = false;
        else
            return fail(QStringLiteral("\"%1\" is not a Boolean").arg(QLatin1String(key)));
        return true;
    }

    // Optional members: null or absent leave the field empty.
    bool isNull() { return consumeWord("null"); }

    bool textMember(const char *key, std::optional<QString> &field)
    {
        if (isNull()) {
            field.reset();
            return true;
        }
        StringToken token;
        QString value;
        if (!expectString(key, token) || !text(token, value))
            return false;
        field = std::move(value);
        return true;
    }

    bool bytesMember(const char *key, ClipboardItem &item, BytesField member)
    {
        std::optional<QByteArray> &field = item.*member;
        // A key given twice keeps its last value: an earlier one waiting to be decoded is dropped.
        // This entry's waiting values are the last ones queued.
        for (auto job = m_deferred.rbegin(); job != m_deferred.rend() && job->entry == m_entry; ++job) {
            if (job->field == member) {
                m_deferred.erase(std::next(job).base());
                break;
            }
        }
        if (isNull()) {
            field.reset();
            return true;
        }
        StringToken token;
        QByteArray storage;
        QByteArrayView raw;
        if (!expectString(key, token) || !rawBytes(token, storage, raw))
            return false;
        if (m_deferLargeBytes && !token.escaped && raw.size() >= parallelDecodeSize) {
            field = QByteArray();
            m_deferred.push_back({m_entry, member, key, raw, m_p, std::nullopt});
            return true;
        }
        field = decodeBase64(raw);
        return field || fail(QStringLiteral("\"%1\" is not valid Base64").arg(QLatin1String(key)));
    }

    bool member(const QByteArray &key, ClipboardItem &item, std::array<bool, requiredCount> &seen)
    {
        StringToken token;
        QByteArray storage;
        QByteArrayView raw;
        if (key == "id") {
            if (!expectString("id", token) || !rawBytes(token, storage, raw))
                return false;
            const std::optional<QUuid> uuid = parseUuid(raw);
            if (!uuid)
                return fail("\"id\" is not a UUID");
            item.id = *uuid;
            seen[id] = true;
        } else if (key == "date") {
            double seconds = 0;
            if (peek() != '-' && (peek() < '0' || peek() > '9'))
                return fail("\"date\" is not a number");
            if (!number(seconds))
                return false;
            if (!(std::fabs(seconds) <= maximumDateSeconds))
                return fail("\"date\" is out of range");
            item.date
                = QDateTime::fromMSecsSinceEpoch(referenceDateMSecs + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
            seen[date] = true;
        } else if (key == "kind") {
            if (!expectString("kind", token) || !rawBytes(token, storage, raw))
                return false;
            const std::optional<ClipboardItem::Kind> parsed = kindFromRaw(QString::fromUtf8(raw));
            if (!parsed)
                return fail("\"kind\" is not a known kind");
            item.kind = *parsed;
            seen[kind] = true;
        } else if (key == "pinned") {
            seen[pinned] = boolean("pinned", item.pinned);
            return seen[pinned];
        } else if (key == "locked") {
            seen[locked] = boolean("locked", item.locked);
            return seen[locked];
        } else if (key == "isEncrypted") {
            seen[isEncrypted] = boolean("isEncrypted", item.isEncrypted);
            return seen[isEncrypted];
        } else if (key == "text") {
            return textMember("text", item._text);
        } else if (key == "fileURL") {
            std::optional<QString> value;
            if (!textMember("fileURL", value))
                return false;
            item._fileURL = value ? urlFromAbsoluteString(*value) : std::nullopt;
            if (value && !item._fileURL)
                return fail("\"fileURL\" is not a URL");
        } else if (key == "imageData") {
            return bytesMember("imageData", item, &ClipboardItem::_imageData);
        } else if (key == "encryptedText") {
            return bytesMember("encryptedText", item, &ClipboardItem::encryptedText);
        } else if (key == "encryptedImageData") {
            return bytesMember("encryptedImageData", item, &ClipboardItem::encryptedImageData);
        } else if (key == "encryptedFileURL") {
            return bytesMember("encryptedFileURL", item, &ClipboardItem::encryptedFileURL);
        } else {
            return skipValue(0);
        }
        return true;
    }

    bool entry(ClipboardItem &item, qsizetype index)
    {
        m_entry = index;
        skipSpace();
        if (!consume('{'))
            return fail("is not an object");
        std::array<bool, requiredCount> seen {};
        skipSpace();
        if (!consume('}')) {
            for (;;) {
                StringToken keyToken;
                QByteArray key;
                skipSpace();
                if (!string(keyToken) || !unescape(keyToken, key))
                    return false;
                skipSpace();
                if (!consume(':'))
                    return fail("expected ':' after a key");
                skipSpace();
                if (!member(key, item, seen))
                    return false;
                skipSpace();
                if (consume(','))
                    continue;
                if (consume('}'))
                    break;
                return fail("expected ',' or '}' in an entry");
            }
        }
        for (std::size_t field = 0; field < requiredCount; ++field) {
            if (!seen[field])
                return fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(requiredNames[field])));
        }
        m_entry = -1;
        return true;
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    qsizetype m_entry = -1;
    QString m_error;
    bool m_deferLargeBytes = false;
    std::vector<DeferredBytes> m_deferred;
};

} // namespace

std::optional<QByteArray> encodeItem(const ClipboardItem &item)
{
    QByteArray out;
    out.reserve(estimatedJsonSize(item));
    if (!appendItem(out, item))
        return std::nullopt;
    return out;
}

std::optional<QByteArray> encodeItems(const QList<ClipboardItem> &items)
{
    QByteArray out;
    if (!appendItems(items, out))
        return std::nullopt;
    return out;
}

bool appendItems(const QList<ClipboardItem> &items, QByteArray &out, qsizetype spare)
{
    qsizetype size = out.size() + 2 + spare;
    for (const ClipboardItem &item : items)
        size += estimatedJsonSize(item) + 1;
    out.reserve(size);
    out += '[';
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        if (!appendItem(out, items[i]))
            return false;
    }
    out += ']';
    return true;
}

DecodedItems decodeItems(QByteArrayView json)
{
    return Parser(json).items();
}

std::optional<ClipboardItem> decodeItem(QByteArrayView json, QString *error)
{
    return Parser(json).single(error);
}

} // namespace korvalt
