// The history's hot paths with the in-memory keyring: a change and the save it schedules, a save
// written at once, loading the file and adding a capture to a full history.
#include "history/ClipboardItem.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/fake/FakeKeychain.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>
#include <random>

namespace korvalt {
namespace {

constexpr int entries = 200;
constexpr int images = 20;
constexpr qsizetype textSize = 1024;
constexpr qsizetype imageSize = qsizetype {1024} * 1024;

const QByteArray pngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

QString randomText(std::mt19937 &random, qsizetype size)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    QString text(size, Qt::Uninitialized);
    for (QChar &c : text)
        c = QChar(letter(random));
    return text;
}

// A PNG signature and then noise, so that nothing along the way can compress it.
QByteArray randomImage(std::mt19937 &random)
{
    QByteArray png(imageSize, Qt::Uninitialized);
    for (char &b : png)
        b = char(random());
    std::copy(pngSignature.begin(), pngSignature.end(), png.begin());
    return png;
}

enum class Mix { texts, textsAndImages, lockedTexts };

QList<ClipboardItem> history(Mix mix)
{
    std::mt19937 random(2026);
    QList<ClipboardItem> items;
    for (int i = 0; i < entries; ++i) {
        if (mix == Mix::textsAndImages && i % (entries / images) == 0) {
            items.append(ClipboardItem::makeImage(randomImage(random)));
            continue;
        }
        ClipboardItem item = ClipboardItem::makeText(randomText(random, textSize));
        if (mix == Mix::lockedTexts) {
            item.locked = true;
            item.encryptContents();
        }
        items.append(std::move(item));
    }
    return items;
}

// A keyring holding the key and a history file in a fresh folder, for one benchmark.
class Fixture {
public:
    Fixture() { EncryptionManager::shared().setKeychain(&m_keychain); }
    ~Fixture() { EncryptionManager::shared().setKeychain(nullptr); }
    QString path() const { return m_folder.filePath(QStringLiteral("history.json")); }

private:
    platform::FakeKeychain m_keychain;
    QTemporaryDir m_folder;
};

// What a change costs the main thread: the save it schedules is joined and sealed on the save thread.
void scheduleSave(benchmark::State &state, Mix mix)
{
    Fixture fixture;
    Store store(fixture.path());
    store.replaceAll(history(mix));
    for (auto _ : state)
        store.togglePin(store.items()[0]);
}

// A change written at once: the kept JSON of every other entry joined, sealed and written.
void saveNow(benchmark::State &state, Mix mix)
{
    Fixture fixture;
    Store store(fixture.path());
    store.replaceAll(history(mix));
    store.saveNow();
    for (auto _ : state) {
        store.togglePin(store.items()[0]);
        store.saveNow();
    }
}

void load(benchmark::State &state, Mix mix)
{
    Fixture fixture;
    {
        Store writer(fixture.path());
        writer.replaceAll(history(mix));
        writer.saveNow();
    }
    for (auto _ : state) {
        std::optional<Store> store(fixture.path());
        if (store->items().size() != entries)
            state.SkipWithError("the history did not load");
        // Freeing the entries is not part of loading them.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// One capture into a full history: the oldest entry leaves, so the history stays full. Locked
// captures keep a locked history locked.
void add(benchmark::State &state, Mix mix)
{
    Fixture fixture;
    Store store(fixture.path());
    store.replaceAll(history(mix));
    std::mt19937 random(7);
    for (auto _ : state) {
        state.PauseTiming();
        ClipboardItem capture = ClipboardItem::makeText(randomText(random, textSize));
        if (mix == Mix::lockedTexts) {
            capture.locked = true;
            capture.encryptContents();
        }
        state.ResumeTiming();
        store.add(capture);
    }
}

BENCHMARK_CAPTURE(scheduleSave, texts, Mix::texts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scheduleSave, textsAndImages, Mix::textsAndImages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveNow, texts, Mix::texts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(saveNow, textsAndImages, Mix::textsAndImages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, texts, Mix::texts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, textsAndImages, Mix::textsAndImages)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(add, unlockedTexts, Mix::texts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(add, lockedSealedTexts, Mix::lockedTexts)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvalt

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Failures are reported by the benchmarks themselves; the store's lines would only interleave.
    QLoggingCategory::setFilterRules(QStringLiteral(KORVALT_APP_ID ".*=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
