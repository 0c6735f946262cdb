#include "integration/PasteboardWatcher.h"

#include "core/DetachedThreads.h"
#include "core/MainQueue.h"
#include "history/ClipboardItem.h"
#include "history/Store.h"
#include "integration/ExclusionSettings.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

#include <QBuffer>
#include <QHashFunctions>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <system_error>
#include <vector>

namespace korvalt {

Q_LOGGING_CATEGORY(lcCapture, KORVALT_APP_ID ".Capture")

namespace {

QPointer<PasteboardWatcher> currentWatcher;

// The kind word, then the content. Seeded per run: hashes are compared within the process only.
template<typename Content> quint64 contentHash(ClipboardItem::Kind kind, const Content &content)
{
    const size_t seed = qHash(rawValue(kind), QHashSeed::globalSeed());
    return quint64(qHash(content, seed));
}

// Captured entries carry the watcher's clock, so tests see the moment they set.
ClipboardItem dated(ClipboardItem item, const QDateTime &date)
{
    item.date = date;
    return item;
}

// http and https only, with the scheme exactly as written: an upper-case scheme is no link.
bool isWebLink(const QString &text)
{
    if (!text.startsWith(QLatin1String("http:")) && !text.startsWith(QLatin1String("https:")))
        return false;
    return QUrl(text, QUrl::StrictMode).isValid();
}

// Decodes only what the bytes show to be a raster format, whatever type they were offered as.
std::optional<QByteArray> pngFromRasterImage(const QByteArray &bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&source);
    if (!platform::rasterImageFormats.contains(format))
        return std::nullopt;
    QImageReader reader(&source, format);
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

// The code heuristic's probes: each a case-sensitive substring that counts at most once.
// Some probes end in a blank, which is part of the probe.
constexpr std::array<QLatin1StringView, 35> keywordProbes {
    QLatin1StringView("func "),
    QLatin1StringView("def "),
    QLatin1StringView("function "),
    QLatin1StringView("class "),
    QLatin1StringView("struct "),
    QLatin1StringView("enum "),
    QLatin1StringView("import "),
    QLatin1StringView("require "),
    QLatin1StringView("include "),
    QLatin1StringView("#include"),
    QLatin1StringView("package "),
    QLatin1StringView("public "),
    QLatin1StringView("private "),
    QLatin1StringView("protected "),
    QLatin1StringView("static "),
    QLatin1StringView("return "),
    QLatin1StringView("if "),
    QLatin1StringView("else "),
    QLatin1StringView("for "),
    QLatin1StringView("while "),
    QLatin1StringView("switch "),
    QLatin1StringView("let "),
    QLatin1StringView("var "),
    QLatin1StringView("const "),
    QLatin1StringView("final "),
    QLatin1StringView("async "),
    QLatin1StringView("await "),
    QLatin1StringView("try "),
    QLatin1StringView("catch "),
    QLatin1StringView("throw "),
    QLatin1StringView("=> "),
    QLatin1StringView("-> "),
    QLatin1StringView("::"),
    QLatin1StringView("self."),
    QLatin1StringView("this."),
};
// "];" stands twice: it scores two symbol hits.
constexpr std::array<QLatin1StringView, 16> symbolProbes {
    QLatin1StringView("();"),
    QLatin1StringView("() {"),
    QLatin1StringView("= {"),
    QLatin1StringView(": {"),
    QLatin1StringView("];"),
    QLatin1StringView("];"),
    QLatin1StringView("});"),
    QLatin1StringView("// "),
    QLatin1StringView("/* "),
    QLatin1StringView("# "),
    QLatin1StringView("!="),
    QLatin1StringView("=="),
    QLatin1StringView("<="),
    QLatin1StringView(">="),
    QLatin1StringView("&&"),
    QLatin1StringView("||"),
};

struct CodeProbe {
    QLatin1StringView text;
    int keywordHits = 0;
    int symbolHits = 0;
};

// The low seven bits of two (three) characters: every probe starts with an ASCII pair. Other
// characters may share a key; comparing the whole probe tells them apart.
constexpr unsigned pairKeys = 1U << 14;
constexpr unsigned tripleKeys = pairKeys << 7;
unsigned pairKey(QChar first, QChar second)
{
    return ((first.unicode() & 0x7fU) << 7) | (second.unicode() & 0x7fU);
}
unsigned tripleKey(unsigned pair, QChar third)
{
    return (pair << 7) | (third.unicode() & 0x7fU);
}

// The probes once each (a probe that stands twice scores twice); per pair key the set of probes
// that start with that pair; and the triples a probe can start with (every third character after
// the pair of a two-character probe).
struct CodeProbes {
    std::vector<CodeProbe> list;
    std::array<quint64, pairKeys> startingWith {};
    std::bitset<pairKeys> anyStartingWith;
    std::bitset<tripleKeys> anyStartingWithTriple;
};

const CodeProbes &codeProbes()
{
    // On the heap: the tables take about 400 KB.
    static const std::unique_ptr<const CodeProbes> probes = [] {
        auto table = std::make_unique<CodeProbes>();
        const auto add = [&table](QLatin1StringView text, int keywordHits, int symbolHits) {
            for (CodeProbe &probe : table->list) {
                if (probe.text == text) {
                    probe.keywordHits += keywordHits;
                    probe.symbolHits += symbolHits;
                    return;
                }
            }
            table->list.push_back({text, keywordHits, symbolHits});
        };
        for (QLatin1StringView keyword : keywordProbes)
            add(keyword, 1, 0);
        for (QLatin1StringView symbol : symbolProbes)
            add(symbol, 0, 1);
        Q_ASSERT(table->list.size() <= 64);
        for (size_t index = 0; index < table->list.size(); ++index) {
            const QLatin1StringView text = table->list[index].text;
            const unsigned key = pairKey(QLatin1Char(text[0]), QLatin1Char(text[1]));
            table->startingWith[key] |= quint64(1) << index;
            table->anyStartingWith[key] = true;
            if (text.size() == 2) {
                for (unsigned third = 0; third < 128; ++third)
                    table->anyStartingWithTriple[tripleKey(key, QChar(third))] = true;
            } else {
                table->anyStartingWithTriple[tripleKey(key, QLatin1Char(text[2]))] = true;
            }
        }
        return table;
    }();
    return *probes;
}

bool startsAt(QStringView chars, qsizetype at, QLatin1StringView probe)
{
    if (probe.size() > chars.size() - at)
        return false;
    for (qsizetype offset = 0; offset < probe.size(); ++offset) {
        if (chars[at + offset] != QLatin1Char(probe[offset]))
            return false;
    }
    return true;
}

// Invalidated, the poll on the desktop's change announcements ends.
class ChangeDrivenPoll final : public Scheduler::RepeatingTimer {
public:
    ~ChangeDrivenPoll() override { invalidate(); }
    void invalidate() override { *running = false; }

    std::shared_ptr<bool> running = std::make_shared<bool>(true);
};

bool isRunning(const std::weak_ptr<bool> &drive)
{
    const std::shared_ptr<bool> running = drive.lock();
    return running && *running;
}

} // namespace

PasteboardWatcher::PasteboardWatcher(Store &store, platform::Pasteboard &pasteboard, platform::Workspace &workspace,
    Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_changeCount(pasteboard.changeCount())
    , m_store(store)
    , m_suppressedUntil(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC))
    , m_workspace(workspace)
    , m_scheduler(scheduler)
{
    currentWatcher = this;
}

// A conversion still running is not waited for: its result finds no watcher and is dropped.
PasteboardWatcher::~PasteboardWatcher() = default;

PasteboardWatcher *PasteboardWatcher::current()
{
    return currentWatcher.data();
}

const QSet<QString> &PasteboardWatcher::ignoredMarkerTypes()
{
    static const QSet<QString> types {
        platform::PasteboardType::transient,
        platform::PasteboardType::concealed,
        platform::PasteboardType::autoGenerated,
    };
    return types;
}

void PasteboardWatcher::start()
{
    m_timer.reset();
    m_pollPending = false;
    if (!m_pasteboard.announcesChanges()) {
        m_timer = m_scheduler.runEvery(pollInterval, [watcher = QPointer<PasteboardWatcher>(this)] {
            if (watcher)
                watcher->check();
        });
        return;
    }
    auto drive = std::make_unique<ChangeDrivenPoll>();
    m_pasteboard.setChangeHandler([watcher = QPointer(this), running = std::weak_ptr(drive->running)] {
        if (watcher && isRunning(running))
            watcher->pollForChange(running);
    });
    m_timer = std::move(drive);
}

void PasteboardWatcher::pollForChange(const std::weak_ptr<bool> &drive)
{
    if (m_pollPending)
        return; // that poll sees this change too
    m_pollPending = true;
    const double sinceLast = m_lastPoll ? double(m_lastPoll->msecsTo(m_scheduler.now())) / 1000.0 : pollInterval;
    // Never inside the announcement: an own write announces itself before it sets the suppression.
    m_scheduler.runAfter(std::clamp(pollInterval - sinceLast, 0.0, pollInterval), [watcher = QPointer(this), drive] {
        if (!watcher || !isRunning(drive))
            return;
        watcher->m_pollPending = false;
        watcher->check();
    });
}

void PasteboardWatcher::check()
{
    m_lastPoll = m_scheduler.now();
    const qint64 changeCount = m_pasteboard.changeCount();
    if (changeCount == m_changeCount)
        return;
    m_changeCount = changeCount; // consumed, whatever follows

    if (m_scheduler.now() <= m_suppressedUntil)
        return;
    // Before anything is read, so an excluded application's content never reaches this process.
    if (isExcludedApplicationFrontmost())
        return;
    const auto late = [watcher = QPointer(this), changeCount](platform::PasteboardContent content) {
        // A newer change replaces this one; it is read on its own.
        if (watcher && watcher->m_changeCount == changeCount)
            watcher->capture(std::move(content));
    };
    if (std::optional<platform::PasteboardContent> content = m_pasteboard.readContent(ownerWait, late))
        capture(std::move(*content));
}

// Taken by value: a text is trimmed in place, not copied (it can be tens of megabytes).
void PasteboardWatcher::capture(platform::PasteboardContent content)
{
    for (const QString &type : content.types)
        if (ignoredMarkerTypes().contains(type))
            return;
    if (captureFile(content) || captureImage(content))
        return;
    captureText(std::move(content.string));
}

bool PasteboardWatcher::isExcludedApplicationFrontmost() const
{
    const auto application = m_workspace.frontmostApplication();
    return application && application->applicationId
        && ExclusionSettings::shared().excludedBundleIds().contains(*application->applicationId);
}

bool PasteboardWatcher::captureFile(const platform::PasteboardContent &content)
{
    if (content.fileURLs.isEmpty())
        return false;
    const QUrl &file = content.fileURLs.first();
    const QString path = file.toLocalFile();
    if (isRepeat(contentHash(ClipboardItem::Kind::file, path)))
        return true;
    addToStore(ClipboardItem::makeFile(file));
    return true;
}

bool PasteboardWatcher::captureImage(const platform::PasteboardContent &content)
{
    if (!content.imageData)
        return false;
    // Kept before the conversion: an image that fails to convert still counts as the previous capture.
    const quint64 hash = contentHash(ClipboardItem::Kind::image, *content.imageData);
    if (!isRepeat(hash))
        convertAndAddImage({*content.imageData, hash, content.string});
    return true;
}

void PasteboardWatcher::convertAndAddImage(ImageConversion conversion)
{
    conversion.serial = ++m_conversionSerial;
    m_waitingConversions.push_back(std::move(conversion));
    if (!m_runningConversion)
        startNextConversion();
}

void PasteboardWatcher::startNextConversion()
{
    m_runningConversion.reset();
    if (m_waitingConversions.empty())
        return;
    m_runningConversion = std::move(m_waitingConversions.front());
    m_waitingConversions.pop_front();
    const quint64 serial = m_runningConversion->serial;
    const auto converted = [imageBytes = m_runningConversion->imageBytes, serial, watcher = QPointer(this)] {
        std::optional<QByteArray> png = pngFromRasterImage(imageBytes);
        runOnMain([png = std::move(png), serial, watcher] {
            if (watcher)
                watcher->conversionFinished(serial, png);
        });
    };
    try {
        runDetached(converted);
    } catch (const std::system_error &error) {
        qCWarning(lcCapture, "Cannot start the conversion of a copied image (%s); it is not captured", error.what());
        startNextConversion();
        return;
    }
    m_scheduler.runAfter(imageConversionDeadline, [serial, watcher = QPointer(this)] {
        if (watcher)
            watcher->conversionOverdue(serial);
    });
}

void PasteboardWatcher::conversionFinished(quint64 serial, const std::optional<QByteArray> &png)
{
    if (!m_runningConversion || m_runningConversion->serial != serial)
        return; // given up at its deadline
    const ImageConversion finished = std::move(*m_runningConversion);
    startNextConversion();
    addConvertedImage(png, finished);
}

void PasteboardWatcher::conversionOverdue(quint64 serial)
{
    if (!m_runningConversion || m_runningConversion->serial != serial)
        return;
    qCWarning(lcCapture, "Converting a copied image took longer than %g s; that copy is not captured",
        imageConversionDeadline);
    startNextConversion();
}

void PasteboardWatcher::addConvertedImage(const std::optional<QByteArray> &png, const ImageConversion &conversion)
{
    if (png) {
        addToStore(ClipboardItem::makeImage(*png));
        return;
    }
    qCWarning(lcCapture, "A copied image cannot be decoded; %s",
        conversion.fallbackText ? "the text copied with it is captured instead" : "nothing is captured");
    const bool stillPrevious = m_lastHash == conversion.hash;
    captureText(conversion.fallbackText);
    // The same copy again is still a repeat, unless something else was captured meanwhile.
    if (stillPrevious)
        m_lastHash = conversion.hash;
}

void PasteboardWatcher::captureText(std::optional<QString> string)
{
    if (!string)
        return;
    const QString text = std::move(*string).trimmed();
    if (text.isEmpty())
        return;
    ClipboardItem::Kind kind = ClipboardItem::Kind::text;
    if (isWebLink(text))
        kind = ClipboardItem::Kind::link;
    else if (looksLikeCode(text))
        kind = ClipboardItem::Kind::code;
    if (isRepeat(contentHash(kind, text)))
        return;
    addToStore(ClipboardItem::makeText(text, kind));
}

void PasteboardWatcher::addToStore(ClipboardItem item)
{
    m_store.add(dated(std::move(item), m_scheduler.now()));
    qCDebug(lcCapture, "Captured a new entry");
}

bool PasteboardWatcher::isRepeat(quint64 hash)
{
    if (m_lastHash == hash)
        return true;
    m_lastHash = hash;
    return false;
}

bool PasteboardWatcher::looksLikeCode(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')))
        return false;
    // One pass: at each place only the probes not found yet that start with its two characters are
    // compared, and the pass ends as soon as the answer is known (hits only ever add up).
    const CodeProbes &probes = codeProbes();
    std::bitset<pairKeys> worthComparing = probes.anyStartingWith;
    quint64 found = 0;
    int keywordHits = 0;
    int symbolHits = 0;
    const QStringView chars(text);
    for (qsizetype at = 0; at + 1 < chars.size(); ++at) {
        const unsigned key = pairKey(chars[at], chars[at + 1]);
        if (!worthComparing[key])
            continue;
        if (at + 2 < chars.size() && !probes.anyStartingWithTriple[tripleKey(key, chars[at + 2])])
            continue;
        for (quint64 left = probes.startingWith[key] & ~found; left != 0; left &= left - 1) {
            const int index = std::countr_zero(left);
            const CodeProbe &probe = probes.list[size_t(index)];
            if (!startsAt(chars, at, probe.text))
                continue;
            found |= quint64(1) << index;
            keywordHits += probe.keywordHits;
            symbolHits += probe.symbolHits;
            if (keywordHits >= 2 || (keywordHits == 1 && symbolHits >= 2))
                return true;
        }
        if ((probes.startingWith[key] & ~found) == 0)
            worthComparing[key] = false;
    }
    return false;
}

} // namespace korvalt
