#include "app/Appcast.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <utility>
#include <vector>

namespace korvalt {

namespace {

constexpr auto versionName = QLatin1String("version");
constexpr auto shortVersionName = QLatin1String("shortVersionString");

// A page is only worth offering when a browser can show it; other schemes could start any handler.
QUrl webPage(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

struct ItemFields {
    QString version;
    QString shortVersion;
    QString link;
};

// Reads one <item> up to its end tag. The version may be an element or an attribute of the
// enclosure, in whatever namespace the feed declares.
ItemFields readItem(QXmlStreamReader &reader)
{
    ItemFields fields;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == QLatin1String("enclosure")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.name() == versionName && fields.version.isEmpty())
                    fields.version = attribute.value().toString().trimmed();
                else if (attribute.name() == shortVersionName && fields.shortVersion.isEmpty())
                    fields.shortVersion = attribute.value().toString().trimmed();
            }
            reader.skipCurrentElement();
        } else if (name == versionName) {
            fields.version = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == shortVersionName) {
            fields.shortVersion = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("link") && reader.namespaceUri().isEmpty()) {
            fields.link = reader.readElementText(QXmlStreamReader::SkipChildElements);
        } else {
            reader.skipCurrentElement();
        }
    }
    return fields;
}

// Splits "1.10b2" into "1", "10", "b", "2": digit runs and letter runs; everything else separates.
std::vector<QString> versionSegments(const QString &version)
{
    std::vector<QString> segments;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty())
            segments.push_back(std::exchange(current, QString()));
    };
    for (const QChar c : version) {
        if (!c.isLetterOrNumber()) {
            flush();
            continue;
        }
        if (!current.isEmpty() && current.back().isDigit() != c.isDigit())
            flush();
        current += c;
    }
    flush();
    return segments;
}

bool isNumber(const QString &segment)
{
    return !segment.isEmpty() && segment.front().isDigit();
}

int compareNumbers(QString left, QString right)
{
    // Compared as text without leading zeros, so any length of digits works.
    while (left.size() > 1 && left.front() == QLatin1Char('0'))
        left.remove(0, 1);
    while (right.size() > 1 && right.front() == QLatin1Char('0'))
        right.remove(0, 1);
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

// How a version that has run out of segments compares with the rest of the longer one.
int compareWithRemainder(const std::vector<QString> &longer, size_t from)
{
    for (size_t i = from; i < longer.size(); ++i) {
        if (!isNumber(longer[i]))
            return -1; // a pre-release of the shorter version
        if (compareNumbers(longer[i], QStringLiteral("0")) != 0)
            return 1;
    }
    return 0;
}

} // namespace

int compareVersions(const QString &left, const QString &right)
{
    const std::vector<QString> a = versionSegments(left);
    const std::vector<QString> b = versionSegments(right);
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const bool aNumber = isNumber(a[i]);
        const bool bNumber = isNumber(b[i]);
        int order = 0;
        if (aNumber && bNumber)
            order = compareNumbers(a[i], b[i]);
        else if (aNumber != bNumber)
            order = aNumber ? 1 : -1;
        else
            order = a[i].compare(b[i], Qt::CaseInsensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    if (a.size() > common)
        return compareWithRemainder(a, common);
    if (b.size() > common)
        return -compareWithRemainder(b, common);
    return 0;
}

std::optional<AppcastItem> newestAppcastItem(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("rss"))
        return std::nullopt;

    std::optional<AppcastItem> newest;
    QString channelLink;
    std::vector<ItemFields> items;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("channel")) {
            reader.skipCurrentElement();
            continue;
        }
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("item"))
                items.push_back(readItem(reader));
            else if (reader.name() == QLatin1String("link") && reader.namespaceUri().isEmpty())
                channelLink = reader.readElementText(QXmlStreamReader::SkipChildElements);
            else
                reader.skipCurrentElement();
        }
    }
    if (reader.hasError())
        return std::nullopt;

    for (const ItemFields &fields : items) {
        if (fields.version.isEmpty())
            continue;
        if (newest && compareVersions(fields.version, newest->version) <= 0)
            continue;
        const QUrl page = webPage(fields.link);
        newest = AppcastItem {fields.version, fields.shortVersion.isEmpty() ? fields.version : fields.shortVersion,
            page.isEmpty() ? webPage(channelLink) : page};
    }
    return newest;
}

} // namespace korvalt
